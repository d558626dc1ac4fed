/*
 * Normalises tax numbers and searches for their owner, first among the ERP's contacts and then
 * through its taxpayer lookup. Codes are compared by sameDigits on digits alone, so hyphens and a
 * check letter play no part in a match. searchNit joins the two sources and awaits nitLookup only
 * when no contact matches exactly. The coroutines take their strings by value, since a reference
 * could dangle while they are suspended; the ErpClient is a reference and must outlive the task.
 */
#include "lib/pos/nit.h"

#include "lib/api.h"

#include <QRandomGenerator>
#include <QUrl>

namespace tdx {

namespace {

// Loose truth of the lookup's `found`: missing, null, false, 0 and "" are no.
bool truthy(const Json &v)
{
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get_ref<const std::string &>().empty();
    // Objects and arrays count as yes, even empty ones.
    return true;
}

// Gives one "no value" for an absent member, null, a blank text or another type, so callers need
// no test for empty strings. The number 1234567 gives "1234567"; a fraction or a boolean gives
// nothing.
std::optional<QString> nonBlank(const Json &answer, const char *key)
{
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    QString text;
    if (it->is_string()) text = jsonText(*it);
    // A code sent as a bare number is still the code.
    else if (it->is_number_integer() || it->is_number_unsigned()) text = jsonText(*it);
    else return std::nullopt;
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Only `code` is reduced here, so `digits` must already come from nitDigits. It must not be empty
// either, or a code without digits would match it.
bool sameDigits(const std::optional<QString> &code, const QString &digits)
{
    return code && nitDigits(*code) == digits;
}

} // namespace

// Compares code units with 0–9 rather than asking for any Unicode digit, so digits of other
// scripts are dropped. " 123.456-k" becomes "123456-K". Position and check letter are not
// verified.
QString sanitizeNit(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'-') out.append(c);
        else if (u == u'k' || u == u'K') out.append(QLatin1Char('K'));
    }
    return out;
}

QString nitDigits(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') out.append(c);
    return out;
}

NitResult parseNitResult(const Json &answer)
{
    NitResult r;
    if (!answer.is_object()) return r;  // null, or the text "INVALID"
    auto found = answer.find("found");
    if (found == answer.end() || !truthy(*found)) return r;
    // Set before the members are read: a found taxpayer may still have every text member unset.
    r.found = true;
    r.taxName = nonBlank(answer, "tax_name");
    r.firstName = nonBlank(answer, "first_name");
    r.middleName = nonBlank(answer, "middle_name");
    r.lastName = nonBlank(answer, "last_name");
    r.businessName = nonBlank(answer, "business_name");
    r.email = nonBlank(answer, "email");
    r.address = nonBlank(answer, "address");
    r.taxCode = nonBlank(answer, "tax_code");
    return r;
}

QCoro::Task<NitResult> nitLookup(ErpClient &api, QString nit)
{
    const QString clean = sanitizeNit(nit);
    if (clean.isEmpty()) co_return NitResult{};
    const QString path = QStringLiteral("api/pos/fel/nit/") + QString::fromLatin1(QUrl::toPercentEncoding(clean));
    const Json answer = co_await api.get(path);
    co_return parseNitResult(answer);
}

QCoro::Task<std::vector<Contact>> contactsByNit(ErpClient &api, QString nit, QString type)
{
    const QString digits = nitDigits(nit);
    if (digits.isEmpty()) co_return std::vector<Contact>{};
    Json query = Json::object();
    query["type"] = toStd(type);
    query["contact_id"] = toStd(digits);
    const QString path = QStringLiteral("connector/api/contactapi") + qs(query);
    const Json answer = co_await api.get(path);
    std::vector<Contact> out;
    // An answer of another shape gives an empty list, and a row that is not an object is skipped.
    if (answer.is_object())
        if (auto data = answer.find("data"); data != answer.end() && data->is_array())
            for (const Json &row : *data)
                if (row.is_object()) out.push_back(row.get<Contact>());
    co_return out;
}

QCoro::Task<std::optional<Contact>> findContactByNit(ErpClient &api, QString nit, QString type)
{
    const QString digits = nitDigits(nit);
    if (digits.isEmpty()) co_return std::nullopt;
    const std::vector<Contact> rows = co_await contactsByNit(api, digits, type);
    // Two full passes, so a match on the code wins even when a contact with a matching tax number
    // comes earlier in the list.
    for (const Contact &c : rows)
        if (sameDigits(c.contact_id, digits)) co_return c;
    for (const Contact &c : rows)
        if (sameDigits(c.tax_number, digits)) co_return c;
    co_return std::nullopt;
}

// Both ends of the range have eight digits, so the number needs no padding. It is not checked
// against existing contacts.
QString randomPhone(const QString &prefix)
{
    // bounded() excludes the upper end: 10000000 … 99999998.
    const quint32 n = QRandomGenerator::global()->bounded(10000000u, 99999999u);
    return prefix + QString::number(n);
}

QCoro::Task<NitOutcome> searchNit(ErpClient &api, QString nit, bool lookupEnabled)
{
    NitOutcome out;
    const QString digits = nitDigits(nit);
    // Without digits only the contact search is skipped: "K" still goes on to the lookup, though
    // satExact then stays false.
    if (!digits.isEmpty()) {
        const QString type = QStringLiteral("customer");
        const std::vector<Contact> rows = co_await contactsByNit(api, digits, type);
        for (const Contact &c : rows) {
            if (sameDigits(c.contact_id, digits)) {
                out.existing = c;
                co_return out;
            }
        }
        // Runs only after no row matched exactly, so `existing` and `partials` are not both
        // filled.
        for (const Contact &c : rows)
            if (c.contact_id && !c.contact_id->isEmpty()) out.partials.push_back(c);
    }
    if (!lookupEnabled) co_return out;
    const NitResult sat = co_await nitLookup(api, nit);
    // The authority matches by prefix: only an answer for exactly these digits is the taxpayer asked for.
    out.satExact = sat.found && !digits.isEmpty() && sameDigits(sat.taxCode, digits);
    // Set even when nothing was found, so an unset `sat` means the lookup step was not reached.
    out.sat = sat;
    co_return out;
}

bool nitLookupEnabled(const std::optional<FelConfig> &fel)
{
    if (!fel) return true;
    // The flag switched off wins over any country, GT included.
    if (!fel->nit_lookup_enabled) return false;
    // A configuration without a country leaves it to the flag; a known other country has no lookup.
    const QString country = fel->country_code.trimmed().toUpper();
    return country.isEmpty() || country == QLatin1String("GT") || country == QLatin1String("GTM");
}

} // namespace tdx
