/*
 * Describes the outbox table as a list of columns, each with a function that words one field of an
 * item, and hands that list to the generic table model. The constructor fixes the columns and the
 * row key, the item id; setItems() then supplies the rows after cutting them to the limit.
 */
#include "features/diagnostics/outbox_queue_model.h"

#include <QColor>
#include <QDateTime>

namespace tdx {

namespace {
using Column = RecordColumn<OutboxItem>;

// The kind column keeps the `operations` pointer and calls it whenever a cell's text is asked for,
// so a non-null object must outlive the model.
std::vector<Column> outboxQueueColumns(const WriteOperations *operations)
{
    return {
        {.key = "kind",
         .header = QStringLiteral("Tipo"),
         .text = [operations](const OutboxItem &i) { return operations ? operations->label(i.kind) : i.kind; }},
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
             // The tooltip carries the stored error itself, without the dash that stands in for a
             // missing or empty one in the cell.
             if (role == Qt::ToolTipRole && i.error) return *i.error;
             return {};
         }},
    };
}
} // namespace

OutboxQueueModel::OutboxQueueModel(const WriteOperations *operations, QObject *parent)
    : RecordTableModel<OutboxItem>(outboxQueueColumns(operations), [](const OutboxItem &i) { return QVariant::fromValue(qint64(i.id)); }, parent)
{
}

void OutboxQueueModel::setItems(std::vector<OutboxItem> items)
{
    // Relies on oldest-first input: with 310 items the first 10 are erased. The size check also
    // keeps end() - kMaxRows from pointing before begin().
    if (items.size() > std::size_t(kMaxRows)) items.erase(items.begin(), items.end() - kMaxRows);
    setRows(std::move(items));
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
