#pragma once
// Reading the ERP's 2xx answer to a sale. The sale endpoint answers HTTP 200 also when it
// refuses a sale, so no sale counts as recorded before its answer has been read here.
#include "host/json.h"

#include <cstdint>
#include <optional>

namespace tdx {

class Logger;

// The transaction id in a 2xx answer to a sale (a whole number above 0), or none.
// Accepted shapes: a list whose first element holds it, the `data` member, and inside that
// record `id`, `transaction.id` or `data.id`; numeric text counts as the number.
std::optional<std::int64_t> findSellId(const Json &answer);

// The sale record of a 2xx answer: the located record (an object) with `id` set to the
// transaction id found. Throws ApiError 400 (the server's words, the refused record as body) for
// a refusal, and WriteInDoubt for every other answer: one that is not a JSON object or list of
// objects (an HTML page, an empty body), one that names no transaction (`{}`, a bare message,
// `{"data": null}`; one warning is logged), or an id member that names none (57.5, 1e300, 0,
// "FAC-57"). A sale is never taken as recorded on a guess.
Json parseSellResult(const Json &answer, Logger &logger);

} // namespace tdx
