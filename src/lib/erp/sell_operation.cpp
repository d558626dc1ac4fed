/*
 * Gives the outbox what is particular to a queued sale: the endpoint, the Spanish wording shown to
 * people and the reader of the server's answer. The description is rebuilt from the queued payload
 * alone, so it tolerates malformed members.
 */
#include "lib/erp/sell_operation.h"

#include "lib/money.h"
#include "lib/money_format.h"
#include "lib/sell_result.h"

#include <QDateTime>

namespace tdx {

QString SellOperation::path(const Json &) const { return QStringLiteral("connector/api/sell"); }

QString SellOperation::label() const { return QStringLiteral("Venta"); }

QString SellOperation::noun() const { return QStringLiteral("la venta"); }

QString SellOperation::describe(const OutboxItem &item, const QString &currency) const
{
    if (!item.payload.is_object()) return QStringLiteral("el elemento #%1 (%2)").arg(item.id).arg(item.kind);
    // A value that is not a JSON number counts as 0, so one bad line cannot stop the description.
    const auto number = [](const Json &v) { return v.is_number() ? v.get<double>() : 0.0; };
    const Json sells = item.payload.value("sells", Json::array());
    const Json sale = sells.is_array() && !sells.empty() ? sells.front() : Json::object();
    double total = 0;
    // Two units at 15.50 and one at 4.00 give 35.00.
    if (sale.is_object())
        for (const Json &line : sale.value("products", Json::array()))
            if (line.is_object())
                total = addMoney(total, mulMoney(number(line.value("unit_price", Json())), number(line.value("quantity", Json()))));
    const QDateTime when = QDateTime::fromString(sale.is_object() ? jsonText(sale.value("transaction_date", Json())) : QString(),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString date = when.isValid() ? QStringLiteral(" del %1").arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))) : QString();
    // The last two values go in through one arg call, so a percent sign in either is not taken for
    // a placeholder.
    return QStringLiteral("la venta #%1%2 por %3").arg(item.id).arg(date, fmtMoney(total, currency));
}

Json SellOperation::read(const Json &answer, Logger &logger) const { return parseSellResult(answer, logger); }

} // namespace tdx
