/*
 * Supplies the request path, the wording and the answer check for a register close that may wait
 * in the outbox. The register id travels in the item's meta, apart from the body: meta() writes
 * it, and path() and describe() read it back, so all three must agree on the `registerId` key.
 * path() throws on an id it cannot use, while describe() still finds words for an incomplete item,
 * since it only has to name it.
 */
#include "lib/erp/register_close_operation.h"

#include "lib/money_format.h"
#include "lib/wire.h"

#include <stdexcept>

namespace tdx {

Json RegisterCloseOperation::meta(std::int64_t registerId) { return Json{{"registerId", registerId}}; }

QString RegisterCloseOperation::path(const Json &meta) const
{
    const Json *id = wire::member(meta, "registerId");
    const std::optional<std::int64_t> reg = id ? wire::positiveId(*id) : std::nullopt;
    if (!reg) throw std::invalid_argument("Cierre de caja en cola sin caja válida");
    return QStringLiteral("api/pos/cash-register/%1/close").arg(*reg);
}

QString RegisterCloseOperation::label() const { return QStringLiteral("Cierre de caja"); }

QString RegisterCloseOperation::noun() const { return QStringLiteral("el cierre de caja"); }

QString RegisterCloseOperation::describe(const OutboxItem &item, const QString &currency) const
{
    if (!item.payload.is_object()) return QStringLiteral("el elemento #%1 (%2)").arg(item.id).arg(item.kind);
    const Json reg = item.meta.value("registerId", Json());
    const Json counted = item.payload.value("closing_amount", Json());
    // The last two texts go into one arg call, so a "%3" inside the register text is not taken for
    // a placeholder.
    return QStringLiteral("el cierre #%1 de la caja %2 con %3 contados")
        .arg(item.id)
        .arg(reg.is_number_integer() ? QString::number(reg.get<std::int64_t>()) : jsonText(reg),
             fmtMoney(counted.is_number() ? counted.get<double>() : 0.0, currency));
}

Json RegisterCloseOperation::read(const Json &answer, Logger &) const
{
    // The ERP confirms a close with {"success": true, "msg"} and no record of its own; an
    // answer carrying the register's record settles it too.
    if (wire::accepted(answer)) return answer;
    return storedRecord(answer, "al cierre de caja");
}

} // namespace tdx
