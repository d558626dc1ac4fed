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

// The sale record of a 2xx answer:
// - confirmed: the located record (an object) with `id` set to the transaction id found;
// - unconfirmed: {"_unconfirmed": true} and no `id`, when the server accepted the request but
//   its answer carries no recognisable id (one warning is logged; retrying would risk a
//   second sale).
// Throws ApiError (status 400, the server's message, the refused record as body) when the
// answer is a refusal: the first record is an object whose `error` has a non-empty `message`.
Json parseSellResult(const Json &answer, Logger &logger);

} // namespace tdx
