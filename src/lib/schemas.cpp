/*
 * Checks server JSON for login and payment responses and converts it to typed structs. Each schema
 * function first walks the raw value with a Checker, which adds every mismatch to the caller's
 * list, and converts only if nothing was added. The order matters because the from_json functions
 * are lenient and turn wrong types into defaults without a word. A caller left with issues can
 * hand them to reportInvalidResponse, which logs them and throws.
 */
#include "lib/schemas.h"

#include "lib/num.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tdx {

namespace {

const QString kRoot = QStringLiteral("(raíz)");

QString memberPath(const QString &parent, const char *member)
{
    return parent.isEmpty() ? QString::fromLatin1(member) : parent + QLatin1Char('.') + QLatin1String(member);
}

QString itemPath(const QString &parent, std::size_t index)
{
    return parent + QStringLiteral("[%1]").arg(index);
}

// A money member: a JSON number, or text that holds a decimal number and nothing else.
// Text such as "1,234.50" or "abc" is refused: read as a number it would silently turn a
// balance into 1 or 0.
bool isMoney(const Json &value)
{
    if (value.is_number()) return true;
    if (!value.is_string()) return false;
    // Accepts "12.50", ".5" and " -3 "; an empty text or an exponent such as "1e5" does not match.
    static const QRegularExpression decimal(QStringLiteral(R"(^\s*[-+]?(\d+(\.\d*)?|\.\d+)\s*$)"));
    const QString text = QString::fromStdString(value.get<std::string>());
    // Digits beyond a double's range would read as 0.
    return decimal.match(text).hasMatch() && std::isfinite(text.trimmed().toDouble());
}

// A whole number a 64-bit id can hold; 57.5 or 1e300 names no transaction.
bool isWholeId(const Json &value)
{
    // Must come before the next test, since is_number_integer() is also true for unsigned values
    // and would let through ids above the signed maximum.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double d = value.get<double>();
    // The upper bound is exclusive because 2^63 itself does not fit a signed 64-bit integer, while
    // -2^63 does. A float such as 57.0 passes, 57.5 fails the floor test, and NaN and infinity are
    // refused first.
    return std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

// Collects mismatches in a list owned by the caller, which must outlive the checker. Recording one
// does not stop the walk, so a single pass can report several faulty members.
class Checker {
public:
    explicit Checker(SchemaIssues &issues) : m_issues(issues) {}

    void fail(const QString &path, const QString &expected) { m_issues.push_back({path, expected}); }

    // The result tells the caller whether looking up members makes sense; a false has already been
    // recorded. An empty path stands for the whole response and is shown as the root.
    bool object(const Json &value, const QString &path)
    {
        if (value.is_object()) return true;
        fail(path.isEmpty() ? kRoot : path, QStringLiteral("objeto"));
        return false;
    }

    // Optional means absent, not null.
    const Json *optional(const Json &parent, const char *member)
    {
        // The pointer leads into `parent`, so it is good only while that value lives and is not
        // changed.
        const auto it = parent.find(member);
        return it == parent.end() ? nullptr : &*it;
    }

    const Json *required(const Json &parent, const QString &parentPath, const char *member, const QString &expected)
    {
        const auto it = parent.find(member);
        if (it != parent.end()) return &*it;
        fail(memberPath(parentPath, member), expected);
        return nullptr;
    }

    void optionalText(const Json &parent, const QString &parentPath, const char *member)
    {
        if (const Json *v = optional(parent, member); v && !v->is_string())
            fail(memberPath(parentPath, member), QStringLiteral("texto (opcional, no null)"));
    }

    void money(const Json &parent, const QString &parentPath, const char *member)
    {
        static const QString expected = QStringLiteral("importe: número o texto numérico");
        // A missing member is recorded by required(), which then returns null and skips the second
        // test, so one member gives at most one issue.
        if (const Json *v = required(parent, parentPath, member, expected); v && !isMoney(*v))
            fail(memberPath(parentPath, member), expected);
    }

private:
    SchemaIssues &m_issues;
};

// Unlike the Checker method of the same name, this records nothing: a missing member, null and a
// wrong type all read as none.
std::optional<QString> optionalText(const Json &j, const char *member)
{
    const auto it = j.find(member);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

ValidationError::ValidationError(const QString &scope, SchemaIssues issues)
    : std::runtime_error(QStringLiteral("Respuesta inválida del servidor (%1).").arg(scope).toStdString())
    , m_scope(scope)
    , m_issues(std::move(issues))
{
}

void from_json(const Json &j, LoginResponse &out)
{
    // Reset first, so a reused target keeps nothing from an earlier response and a value that is
    // not an object yields plain defaults.
    out = LoginResponse{};
    if (!j.is_object()) return;
    out.token = optionalText(j, "token").value_or(QString());
    out.tenant = optionalText(j, "tenant");
    if (const auto it = j.find("user"); it != j.end() && it->is_object()) out.user = *it;
    if (const auto it = j.find("business"); it != j.end() && it->is_object()) out.business = *it;
    if (const auto it = j.find("locations"); it != j.end() && it->is_array()) {
        // Created before the loop, so an empty list stays distinct from an absent one. Entries
        // that are not objects are dropped here, whereas loginSchema refuses the whole response
        // for them.
        out.locations.emplace();
        for (const auto &loc : *it)
            if (loc.is_object()) out.locations->push_back(loc);
    }
}

void from_json(const Json &j, PaymentInfoLine &out)
{
    out = PaymentInfoLine{};
    if (!j.is_object()) return;
    out.amount = toNum(j, "amount");
    out.method = optionalText(j, "method");
    out.paid_on = optionalText(j, "paid_on");
}

void to_json(Json &j, const PaymentInfoLine &line)
{
    j = Json::object();
    j["amount"] = line.amount;
    // Missing values are left out and not written as null, because paymentInfoSchema refuses null
    // for these members.
    if (line.method) j["method"] = line.method->toStdString();
    if (line.paid_on) j["paid_on"] = line.paid_on->toStdString();
}

void from_json(const Json &j, PaymentInfo &out)
{
    out = PaymentInfo{};
    if (!j.is_object()) return;
    // Integer ids are read as integers: a double would blur ids above 2^53.
    if (const auto it = j.find("id"); it != j.end() && it->is_number_integer()) {
        out.id = it->get<std::int64_t>();
    } else {
        // Outside the range the conversion is undefined: such an id reads as none (0).
        const double id = toNum(j, "id");
        // NaN fails both comparisons and so also gives 0. The upper bound excludes 2^63, the first
        // value too large for the cast.
        out.id = id >= -9223372036854775808.0 && id < 9223372036854775808.0 ? static_cast<std::int64_t>(id) : 0;
    }
    out.final_total = toNum(j, "final_total");
    out.payment_status = optionalText(j, "payment_status");
    out.total_paid = toNum(j, "total_paid");
    if (const auto it = j.find("payment_lines"); it != j.end() && it->is_array()) {
        out.payment_lines.emplace();
        // An entry that is not an object becomes a line with default values, so the list keeps its
        // length.
        for (const auto &line : *it) out.payment_lines->push_back(line.get<PaymentInfoLine>());
    }
}

void to_json(Json &j, const PaymentInfo &info)
{
    j = Json::object();
    j["id"] = info.id;
    j["final_total"] = info.final_total;
    if (info.payment_status) j["payment_status"] = info.payment_status->toStdString();
    j["total_paid"] = info.total_paid;
    if (info.payment_lines) j["payment_lines"] = *info.payment_lines;
}

std::optional<LoginResponse> loginSchema(const Json &value, SchemaIssues &issues)
{
    Checker check(issues);
    // The caller's list may already hold entries, so success is judged by whether it grew, not by
    // whether it is empty.
    const std::size_t before = issues.size();
    if (!check.object(value, {})) return std::nullopt;

    const QString tokenRule = QStringLiteral("texto de al menos un carácter");
    // When the token is missing, required() has recorded it and returned null, so the rule is not
    // reported twice. The string test comes before get_ref, which throws on any other type.
    if (const Json *token = check.required(value, {}, "token", tokenRule);
        token && !(token->is_string() && !token->get_ref<const std::string &>().empty()))
        check.fail(QStringLiteral("token"), tokenRule);

    // Null is accepted here, unlike for the other optional members, and the conversion reads it as
    // no tenant.
    if (const Json *tenant = check.optional(value, "tenant"); tenant && !tenant->is_string() && !tenant->is_null())
        check.fail(QStringLiteral("tenant"), QStringLiteral("texto o null"));

    for (const char *member : {"user", "business"}) {
        if (const Json *v = check.optional(value, member); v && !v->is_object())
            check.fail(QString::fromLatin1(member), QStringLiteral("objeto (opcional, no null)"));
    }

    if (const Json *locations = check.optional(value, "locations")) {
        if (!locations->is_array()) {
            check.fail(QStringLiteral("locations"), QStringLiteral("lista de objetos (opcional, no null)"));
        } else {
            // All entries are checked even after a bad one; a number in third place is reported at
            // "locations[2]".
            for (std::size_t i = 0; i < locations->size(); ++i)
                check.object((*locations)[i], itemPath(QStringLiteral("locations"), i));
        }
    }

    if (issues.size() != before) return std::nullopt;
    return value.get<LoginResponse>();
}

std::optional<PaymentInfo> paymentInfoSchema(const Json &value, SchemaIssues &issues)
{
    Checker check(issues);
    const std::size_t before = issues.size();
    if (!check.object(value, {})) return std::nullopt;

    const QString numberRule = QStringLiteral("número");
    // The two failures are told apart: the text "57" is reported as not a number, 57.5 as not a
    // whole one. A missing id is null in both branches and is reported once, by required().
    if (const Json *id = check.required(value, {}, "id", numberRule); id && !id->is_number())
        check.fail(QStringLiteral("id"), numberRule);
    else if (id && !isWholeId(*id))
        check.fail(QStringLiteral("id"), QStringLiteral("número entero"));
    check.money(value, {}, "final_total");
    check.optionalText(value, {}, "payment_status");
    check.money(value, {}, "total_paid");

    if (const Json *lines = check.optional(value, "payment_lines")) {
        if (!lines->is_array()) {
            check.fail(QStringLiteral("payment_lines"), QStringLiteral("lista de objetos (opcional, no null)"));
        } else {
            for (std::size_t i = 0; i < lines->size(); ++i) {
                const Json &line = (*lines)[i];
                const QString path = itemPath(QStringLiteral("payment_lines"), i);
                // Without this skip, an entry that is not an object would also be reported for a
                // missing amount. In a proper object a bad amount is named by its full path, such
                // as "payment_lines[1].amount".
                if (!check.object(line, path)) continue;
                check.money(line, path, "amount");
                check.optionalText(line, path, "method");
                check.optionalText(line, path, "paid_on");
            }
        }
    }

    // Converting only after a clean walk keeps the lenient from_json from passing a malformed
    // amount or id on as a default.
    if (issues.size() != before) return std::nullopt;
    return value.get<PaymentInfo>();
}

void reportInvalidResponse(const Json &value, const QString &scope, SchemaIssues issues, Logger &logger)
{
    // The issues are copied into JSON, not moved, because the exception below still takes the list
    // itself.
    Json mismatches = Json::array();
    for (const auto &issue : issues)
        mismatches.push_back(Json{{"path", issue.path.toStdString()}, {"expected", issue.expected.toStdString()}});

    // The session token of a login response must never reach the log; the logger strips secrets
    // from all data, and the top-level token goes here as well so this holds on its own.
    Json offending = value;
    // The guard is needed because erase() by key throws on a value that is not an object, and that
    // error would replace the ValidationError. The copy leaves the caller's value untouched.
    if (offending.is_object()) offending.erase("token");

    logger.error(scope, QStringLiteral("Respuesta del servidor con forma inesperada"),
                 Json{{"issues", std::move(mismatches)}, {"value", std::move(offending)}});
    // Thrown after logging, so the log has the details even if the exception is caught and
    // dropped. This function never returns normally.
    throw ValidationError(scope, std::move(issues));
}

} // namespace tdx
