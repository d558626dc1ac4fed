#include "features/diagnostics/outbox_queue_model.h"

#include "lib/erp/register_close_operation.h"
#include "lib/money.h"
#include "lib/money_format.h"

#include <QColor>
#include <QDateTime>

namespace tdx {

namespace {
using Column = RecordColumn<OutboxItem>;

std::vector<Column> columns()
{
    return {
        {.key = "kind", .header = QStringLiteral("Tipo"), .text = [](const OutboxItem &i) { return OutboxQueueModel::kindLabel(i.kind); }},
        {.key = "created_at",
         .header = QStringLiteral("Creado"),
         .text = [](const OutboxItem &i) {
             return QDateTime::fromMSecsSinceEpoch(i.createdAt).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
         }},
        {.key = "status",
         .header = QStringLiteral("Estado"),
         .text = [](const OutboxItem &i) { return OutboxQueueModel::statusLabel(i.status); },
         .data = [](const OutboxItem &i, int role) -> QVariant {
             if (role == Qt::ForegroundRole && i.status == OutboxStatus::Failed) return QColor(0xff, 0x8a, 0x80);
             return {};
         }},
        {.key = "attempts", .header = QStringLiteral("Intentos"), .align = ColumnAlign::Right,
         .text = [](const OutboxItem &i) { return QString::number(i.attempts); }},
        {.key = "error",
         .header = QStringLiteral("Último error"),
         .text = [](const OutboxItem &i) { return i.error && !i.error->isEmpty() ? *i.error : QStringLiteral("—"); },
         .data = [](const OutboxItem &i, int role) -> QVariant {
             if (role == Qt::ToolTipRole && i.error) return *i.error;
             return {};
         }},
    };
}
} // namespace

OutboxQueueModel::OutboxQueueModel(QObject *parent)
    : RecordTableModel<OutboxItem>(columns(), [](const OutboxItem &i) { return QVariant::fromValue(qint64(i.id)); }, parent)
{
}

void OutboxQueueModel::setItems(std::vector<OutboxItem> items)
{
    if (items.size() > std::size_t(kMaxRows)) items.erase(items.begin(), items.end() - kMaxRows);
    setRows(std::move(items));
}

QString OutboxQueueModel::kindLabel(const OutboxKind &kind)
{
    if (kind == kOutboxSell) return QStringLiteral("Venta");
    if (kind == kOutboxPayment) return QStringLiteral("Pago");
    if (kind == kOutboxRegisterClose) return QStringLiteral("Cierre de caja");
    return kind;
}

QString OutboxQueueModel::describe(const OutboxItem &item, const QString &currency)
{
    const auto number = [](const Json &v) { return v.is_number() ? v.get<double>() : 0.0; };
    if (item.kind == kOutboxSell && item.payload.is_object()) {
        const Json sells = item.payload.value("sells", Json::array());
        const Json sale = sells.is_array() && !sells.empty() ? sells.front() : Json::object();
        double total = 0;
        if (sale.is_object())
            for (const Json &line : sale.value("products", Json::array()))
                if (line.is_object())
                    total = addMoney(total, mulMoney(number(line.value("unit_price", Json())), number(line.value("quantity", Json()))));
        const QDateTime when = QDateTime::fromString(
            sale.is_object() ? jsonText(sale.value("transaction_date", Json())) : QString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString date = when.isValid() ? QStringLiteral(" del %1").arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))) : QString();
        return QStringLiteral("la venta #%1%2 por %3").arg(item.id).arg(date, fmtMoney(total, currency));
    }
    if (item.kind == kOutboxPayment && item.payload.is_object()) {
        const Json sale = item.meta.value("transactionId", Json());
        return QStringLiteral("el pago #%1 de %2 a la venta %3")
            .arg(item.id)
            .arg(fmtMoney(number(item.payload.value("amount", Json())), currency),
                 sale.is_number_integer() ? QString::number(sale.get<std::int64_t>()) : jsonText(sale));
    }
    if (item.kind == kOutboxRegisterClose && item.payload.is_object()) {
        const Json reg = item.meta.value("registerId", Json());
        return QStringLiteral("el cierre #%1 de la caja %2 con %3 contados")
            .arg(item.id)
            .arg(reg.is_number_integer() ? QString::number(reg.get<std::int64_t>()) : jsonText(reg),
                 fmtMoney(number(item.payload.value("closing_amount", Json())), currency));
    }
    return QStringLiteral("el elemento #%1 (%2)").arg(item.id).arg(item.kind);
}

QString OutboxQueueModel::statusLabel(OutboxStatus status)
{
    switch (status) {
    case OutboxStatus::Pending: return QStringLiteral("Pendiente");
    case OutboxStatus::Syncing: return QStringLiteral("Enviando");
    case OutboxStatus::Failed: return QStringLiteral("Falló");
    }
    return QStringLiteral("Pendiente");
}

} // namespace tdx
