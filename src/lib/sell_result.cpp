#include "lib/sell_result.h"

#include "lib/api.h"
#include "lib/logger.h"

#include <cmath>

namespace tdx {

namespace {

// A list's first element; otherwise the answer's `data` when present and not null, else the
// answer itself.
Json firstRecord(const Json &answer)
{
    if (answer.is_array()) return answer.empty() ? Json() : answer.front();
    if (answer.is_object())
        if (auto it = answer.find("data"); it != answer.end() && !it->is_null()) return *it;
    return answer;
}

std::optional<std::int64_t> asId(const Json &value)
{
    double n = 0;
    if (value.is_number()) {
        n = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        n = jsonText(value).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A transaction id is a whole number: 57.5 or 1e300 cannot name a transaction.
    if (!std::isfinite(n) || n <= 0 || n != std::floor(n) || n > 9007199254740992.0) return std::nullopt;
    return std::int64_t(n);
}

std::optional<std::int64_t> idIn(const Json &record)
{
    if (!record.is_object()) return std::nullopt;
    if (auto it = record.find("id"); it != record.end() && !it->is_null()) return asId(*it);
    for (const char *member : {"transaction", "data"}) {
        auto it = record.find(member);
        if (it != record.end() && it->is_object())
            if (auto id = it->find("id"); id != it->end() && !id->is_null()) return asId(*id);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> findSellId(const Json &answer)
{
    Json record = firstRecord(answer);
    if (record.is_array()) record = record.empty() ? Json() : record.front();
    return idIn(record);
}

Json parseSellResult(const Json &answer, Logger &logger)
{
    Json record = firstRecord(answer);
    if (record.is_object()) {
        auto err = record.find("error");
        if (err != record.end() && err->is_object()) {
            auto message = err->find("message");
            if (message != err->end() && message->is_string() && !message->get_ref<const std::string &>().empty())
                throw ApiError(400, jsonText(*message), record);
        }
    }
    if (const auto id = findSellId(answer)) {
        // A record wrapped in a list ({"data": [{...}]}) is returned as the object itself.
        if (record.is_array()) record = record.front();
        if (!record.is_object()) record = Json::object();
        record["id"] = *id;
        return record;
    }
    logger.warn(QStringLiteral("sell.parse"), QStringLiteral("Venta 2xx sin id reconocible en la respuesta"), answer);
    return Json{{"_unconfirmed", true}};
}

} // namespace tdx
