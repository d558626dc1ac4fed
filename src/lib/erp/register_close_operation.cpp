#include "lib/erp/register_close_operation.h"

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

Json RegisterCloseOperation::read(const Json &answer, Logger &) const
{
    // The ERP confirms a close with {"success": true, "msg"} and no record of its own; an
    // answer carrying the register's record settles it too.
    if (wire::accepted(answer)) return answer;
    return storedRecord(answer, "al cierre de caja");
}

} // namespace tdx
