/*
 * Reads the ERP's loosely typed JSON answers into plain values and builds JSON from optional ones.
 * Field readers go through one lookup that treats a missing field and a null alike, then convert
 * what they find or fall back to nullopt or a default. Whole answers are checked for a refusal
 * first, which becomes an ApiError with the server's words, and then for their shape, which
 * becomes a ValidationError. Several readers return references or pointers into the JSON they were
 * given, so the caller must keep that JSON alive while using the result.
 */
#include "lib/wire.h"

#include "lib/api.h"
#include "lib/num.h"
#include "lib/schemas.h"

#include <cctype>
#include <cmath>

namespace tdx::wire {

namespace {
// Shared constants, so functions that return a reference have something lasting to refer to when
// there is no value.
const Json kEmptyList = Json::array();
const Json kNull;

// The answer, or its first element when the ERP wrapped it in a list (null for an empty list).
const Json &firstOf(const Json &answer)
{
    if (!answer.is_array()) return answer;
    return answer.empty() ? kNull : answer.front();
}

// Accepts 3.0 as 3 and rejects 3.5. The range test has to come before the cast, because converting
// a double that does not fit is undefined behaviour.
std::optional<long long> wholeNumber(double d)
{
    // Beyond ±2^53 a double no longer tells neighbouring integers apart.
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9007199254740992.0) return std::nullopt;
    return static_cast<long long>(d);
}

// false, 0 or "0"/"false": the flag of a refusal.
bool isFalse(const Json &v)
{
    if (v.is_boolean()) return !v.get<bool>();
    if (v.is_number()) return v.get<double>() == 0;
    if (v.is_string()) {
        const QString s = jsonText(v).trimmed().toLower();
        return s == QLatin1String("0") || s == QLatin1String("false");
    }
    // Null, lists and objects are neither false nor true, so such a flag decides nothing.
    return false;
}

bool isTrue(const Json &v)
{
    if (v.is_boolean()) return v.get<bool>();
    // Only 1 counts here: a flag of 2 is neither a refusal nor a confirmation.
    if (v.is_number()) return v.get<double>() == 1;
    if (v.is_string()) {
        const QString s = jsonText(v).trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true");
    }
    return false;
}

std::optional<QString> nonEmptyText(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    if (!v || !v->is_string() || v->get_ref<const std::string &>().empty()) return std::nullopt;
    return jsonText(*v);
}
} // namespace

// The pointer leads into `record` and is valid only while that JSON lives unchanged. Null also
// covers a `record` that is not an object, so callers need no check of their own.
const Json *member(const Json &record, const char *name)
{
    if (!record.is_object()) return nullptr;
    const auto it = record.find(name);
    return it == record.end() || it->is_null() ? nullptr : &*it;
}

std::optional<long long> optId(const Json &value)
{
    if (value.is_number_integer()) {
        // An unsigned value above the signed range is out of range, not a negative id.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > 9007199254740992ull) return std::nullopt;
        // Safe for unsigned values too, since those above 2^53 were turned away just before.
        const long long n = value.get<long long>();
        if (n > 9007199254740992ll || n < -9007199254740992ll) return std::nullopt;
        return n;
    }
    if (value.is_number()) return wholeNumber(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    // The whole text must be the number ("3", " 3", "3.0"); "3 cajas" is no id.
    const std::string &s = value.get_ref<const std::string &>();
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    std::size_t e = s.find_last_not_of(" \t\r\n") + 1;
    const std::string_view body(s.data() + b, e - b);
    std::size_t k = 0;
    if (k < body.size() && (body[k] == '-' || body[k] == '+')) ++k;
    // Points pass here so that "3.0" can be read; "3.5" also passes and is turned down by
    // wholeNumber. An exponent such as "1e3" stops at the letter.
    for (; k < body.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(body[k])) && body[k] != '.') return std::nullopt;
    // A lone sign or point has survived the loop but holds no digit to read.
    if (body.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
    // toNum reads the leading number only; the loop above made sure it is all there is.
    return wholeNumber(toNum(body));
}

std::optional<long long> optId(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    return v ? optId(*v) : std::nullopt;
}

// 0 stands for a missing or unreadable id, so use optId where that must be told apart from a
// stored 0.
long long id(const Json &record, const char *name) { return optId(record, name).value_or(0); }

std::optional<std::int64_t> positiveId(const Json &value)
{
    const auto n = optId(value);
    if (!n || *n <= 0) return std::nullopt;
    return *n;
}

// Numbers and booleans are turned into text as well; an empty string counts as present and comes
// back empty, not as nullopt.
std::optional<QString> optText(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    if (!v || v->is_object() || v->is_array()) return std::nullopt;
    return jsonText(*v);
}

QString text(const Json &record, const char *name) { return optText(record, name).value_or(QString()); }

std::optional<double> optNum(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    if (!v) return std::nullopt;
    return toNum(*v);
}

double num(const Json &record, const char *name) { return optNum(record, name).value_or(0); }

// Stricter than flag(): the number 2 and the text "true" give 0 here but true there, so the two
// are not interchangeable. Only a missing or null field gives nullopt.
std::optional<int> optFlag(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>() == 1 ? 1 : 0;
    if (v->is_string()) return jsonText(*v).trimmed() == QLatin1String("1") ? 1 : 0;
    return 0;
}

bool flag(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const QString s = jsonText(*v).trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true");
    }
    return false;
}

const Json &list(const Json &record, const char *name)
{
    const Json *v = member(record, name);
    return v && v->is_array() ? *v : kEmptyList;
}

std::optional<Json> record(const Json &data)
{
    if (data.is_object()) return data;
    if (data.is_array() && !data.empty() && data.front().is_object()) return data.front();
    return std::nullopt;
}

// An error text wins over the flags. An `error` object without a usable message does not settle
// it: the flags are still tried, and without a false one the answer is not a refusal. For
// {"success": 0, "msg": "Sin stock"} the result is "Sin stock"; without msg and message it is the
// general sentence.
std::optional<QString> refusal(const Json &answer)
{
    const Json &first = firstOf(answer);
    if (!first.is_object()) return std::nullopt;
    if (const Json *e = member(first, "error")) {
        if (e->is_object())
            if (auto m = nonEmptyText(*e, "message")) return m;
        if (e->is_string() && !e->get_ref<const std::string &>().empty()) return jsonText(*e);
    }
    for (const char *flagName : {"success", "ok"}) {
        const Json *f = member(first, flagName);
        if (!f || !isFalse(*f)) continue;
        if (auto m = nonEmptyText(first, "msg")) return m;
        if (auto m = nonEmptyText(first, "message")) return m;
        return QStringLiteral("El servidor rechazó la operación.");
    }
    return std::nullopt;
}

void throwIfRefused(const Json &answer)
{
    if (auto words = refusal(answer)) {
        throw ApiError(400, *words, firstOf(answer));
    }
}

// Asks for more than the absence of a refusal: {} is not refused, yet it is not accepted either,
// because no flag confirms it.
bool accepted(const Json &answer)
{
    if (refusal(answer)) return false;
    const Json &first = firstOf(answer);
    for (const char *flagName : {"success", "ok"})
        if (const Json *f = member(first, flagName); f && isTrue(*f)) return true;
    return false;
}

namespace {
// Being noreturn, it lets the readers below dereference their pointer right after the check.
[[noreturn]] void throwWrongShape(const char *scope, const char *where, const char *expected)
{
    throw ValidationError(QString::fromUtf8(scope), {{QString::fromUtf8(where), QString::fromUtf8(expected)}});
}
} // namespace

const Json &readObject(const Json &answer, const char *scope)
{
    // Comes before the shape check so that a refusal wrapped in a list still surfaces with the
    // server's words instead of as a wrong shape.
    throwIfRefused(answer);
    if (!answer.is_object()) throwWrongShape(scope, "(raíz)", "objeto");
    return answer;
}

const Json &readDataList(const Json &answer, const char *scope)
{
    const Json *data = member(readObject(answer, scope), "data");
    // An empty list passes; a missing or null `data` does not.
    if (!data || !data->is_array()) throwWrongShape(scope, "data", "lista");
    return *data;
}

const Json &readDataObject(const Json &answer, const char *scope)
{
    const Json *data = member(readObject(answer, scope), "data");
    // A list is accepted only when it holds exactly one object; with none or two it would be
    // unclear which is meant, and the shape error follows.
    if (data && data->is_array() && data->size() == 1 && data->front().is_object()) return data->front();
    if (!data || !data->is_object()) throwWrongShape(scope, "data", "objeto");
    return *data;
}

// Returns a copy, so the result may outlive `answer`. `data` is handed over whatever its type;
// without it the first element itself is the result, and an empty list or null becomes {}.
Json unwrapWrite(const Json &answer)
{
    if (auto words = refusal(answer)) throw ApiError(400, *words, answer);
    const Json &first = firstOf(answer);
    if (const Json *data = member(first, "data")) return *data;
    return first.is_null() ? Json::object() : first;
}

// An absent value leaves the key out instead of writing null, and a key already in `j` keeps its
// value.
void put(Json &j, const char *name, const std::optional<QString> &value)
{
    if (value) j[name] = toStd(*value);
}
void put(Json &j, const char *name, const std::optional<long long> &value)
{
    if (value) j[name] = *value;
}
void put(Json &j, const char *name, const std::optional<double> &value)
{
    if (value) j[name] = *value;
}
// Needed beside the long long and double overloads: without it an optional<int>, as optFlag
// returns, would convert to either and the call would be ambiguous.
void put(Json &j, const char *name, const std::optional<int> &value)
{
    if (value) j[name] = *value;
}

} // namespace tdx::wire
