#pragma once
// The one reader of ERP answers. The ERP sends numbers as JSON numbers or as numeric text,
// single records as objects or as one-element lists, and refusals with HTTP 200 in several
// shapes; every record and every write reads its answer through here, so each of those habits
// is handled once.
#include "host/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tdx::wire {

// The member `name` of `record`; null when `record` is no object, lacks it, or it is null.
const Json *member(const Json &record, const char *name);

// A whole number from a JSON number or from text that is one ("3", " 3 ", "3.0"); none for
// null, absent, fractions, non-finite or out-of-range values (beyond ±2^53), booleans and
// anything else.
std::optional<long long> optId(const Json &value);
std::optional<long long> optId(const Json &record, const char *member);
long long id(const Json &record, const char *member);  // 0 when absent
// A record's id as the ERP names a stored row: a whole number above 0, else none.
std::optional<std::int64_t> positiveId(const Json &value);

// Text members; a number sent where text is expected is kept as its JSON text; an object or a
// list is no text.
std::optional<QString> optText(const Json &record, const char *member);
QString text(const Json &record, const char *member);  // "" when absent
// Num members read with toNum; the optional form is none for null or absent.
std::optional<double> optNum(const Json &record, const char *member);
double num(const Json &record, const char *member);
// 1, "1" or true → 1; any other present value → 0; none when absent or null.
std::optional<int> optFlag(const Json &record, const char *member);
// true, a number other than 0, "1" or "true" → true; anything else, and absence → false.
bool flag(const Json &record, const char *member);
// The member when it is a list, else an empty list.
const Json &list(const Json &record, const char *member);

// A single record sent as an object or as a list whose first element is one.
std::optional<Json> record(const Json &data);

// The refusal the ERP sends with a 2xx status, worded by the server, or none. The shapes:
// a list (or object) whose first record has `error.message` or a text `error`;
// {"success": false | 0, "msg" | "message"}; {"ok": false | 0, "msg" | "message"}. A refusal
// without words reads "El servidor rechazó la operación.".
std::optional<QString> refusal(const Json &answer);
// Throws ApiError 400 with the refusal's words when `answer` is a refusal.
void throwIfRefused(const Json &answer);
// The ERP's explicit yes to a write without a record of its own (a register close):
// {"success": true | 1, ...} or {"ok": true | 1, ...}, at the top or in the first element.
bool accepted(const Json &answer);

// The gate every read passes before its answer is shown or saved. A refusal sent with HTTP 200
// throws ApiError 400 with the server's words; an answer without the expected shape throws
// ValidationError for `scope`, so a wrong shape never reads as real zero figures or an empty
// list. Each returns the part it checked (valid while `answer` lives).
// {"data": [...]}: the list.
const Json &readDataList(const Json &answer, const char *scope);
// {"data": {...}}, or {"data": [{...}]} (one record wrapped in a list): the record.
const Json &readDataObject(const Json &answer, const char *scope);
// {...} (any object that is no refusal): the answer.
const Json &readObject(const Json &answer, const char *scope);

// The record a 2xx answer to a write carries. A refusal (as `refusal` reads it) throws ApiError
// 400 with its words and the whole answer as body. Otherwise, of the answer (its first element
// when it is a list): its `data` when present, else the element itself, else an empty object.
Json unwrapWrite(const Json &answer);

// Writers that leave absent members out.
void put(Json &j, const char *member, const std::optional<QString> &value);
void put(Json &j, const char *member, const std::optional<long long> &value);
void put(Json &j, const char *member, const std::optional<double> &value);
void put(Json &j, const char *member, const std::optional<int> &value);

} // namespace tdx::wire
