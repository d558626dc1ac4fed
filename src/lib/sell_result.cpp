#include "lib/sell_result.h"

#include "lib/api.h"
#include "lib/logger.h"
#include "lib/wire.h"
#include "lib/write_operation.h"

namespace tdx {

namespace {

// A list's first element; otherwise the answer's `data` when present and not null, else the
// answer itself.
Json firstRecord(const Json &answer)
{
    if (answer.is_array()) return answer.empty() ? Json() : answer.front();
    if (const Json *data = wire::member(answer, "data")) return *data;
    return answer;
}

// Where a record keeps its transaction id: `id`, else `transaction.id` or `data.id`. Null when
// none of them is there.
const Json *idMember(const Json &record)
{
    if (const Json *id = wire::member(record, "id")) return id;
    for (const char *name : {"transaction", "data"})
        if (const Json *inner = wire::member(record, name); inner && inner->is_object())
            if (const Json *id = wire::member(*inner, "id")) return id;
    return nullptr;
}

Json locatedRecord(const Json &answer)
{
    Json record = firstRecord(answer);
    if (record.is_array()) record = record.empty() ? Json() : record.front();
    return record;
}

} // namespace

std::optional<std::int64_t> findSellId(const Json &answer)
{
    const Json record = locatedRecord(answer);
    const Json *id = idMember(record);
    return id ? wire::positiveId(*id) : std::nullopt;
}

Json parseSellResult(const Json &answer, Logger &logger)
{
    // The refusal may sit at the top ({"success": false, "msg": ...}) or in the located record.
    if (auto words = wire::refusal(answer)) throw ApiError(400, *words, answer.is_array() ? answer.front() : answer);
    if (auto words = wire::refusal(firstRecord(answer))) throw ApiError(400, *words, locatedRecord(answer));
    Json record = locatedRecord(answer);
    if (!record.is_object()) throw WriteInDoubt("la respuesta a la venta no es un registro JSON");
    const Json *id = idMember(record);
    if (!id) {
        // {}, a bare message, {"data": null}, {"status": "error"}: nothing says the sale was
        // stored, nor that it was not. Kept with its key; the replay settles it.
        logger.warn(QStringLiteral("sell.parse"), QStringLiteral("Venta 2xx sin id reconocible en la respuesta"), answer);
        throw WriteInDoubt("la respuesta a la venta no nombra ninguna transacción");
    }
    const std::optional<std::int64_t> n = wire::positiveId(*id);
    if (!n) throw WriteInDoubt("el id de la venta no es un número entero positivo: " + id->dump());
    record["id"] = *n;
    return record;
}

} // namespace tdx
