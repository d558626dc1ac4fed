/*
 * Reads numbers leniently from text or JSON, giving 0 wherever no usable one is found. JSON
 * numbers are taken directly, while strings and QString text go to one scanner. It marks the
 * leading decimal by hand and hands just that span to from_chars, so trailing text does no harm.
 */
#include "lib/num.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace tdx {

double toNum(std::string_view text)
{
    // Leading white space is skipped, as the ERP sometimes pads its numeric text.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t intStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    bool haveDigits = i > intStart;
    // From here `end` closes the accepted span; it moves past the point only when digits follow,
    // so "12.x" reads as 12 and ".5" as 0.5.
    std::size_t end = i;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i + 1) {
            haveDigits = true;
            end = j;
        } else if (haveDigits) {
            end = i; // "5." reads as 5
        }
    }
    if (!haveDigits) return 0;

    // from_chars rejects a leading '+', and rounds correctly where strtod would depend on the locale.
    std::size_t from = start;
    if (text[from] == '+') ++from;
    double out = 0;
    // The scan stops at an exponent letter, so "1e5" reads as 1.
    const auto res = std::from_chars(text.data() + from, text.data() + end, out, std::chars_format::fixed);
    if (res.ec != std::errc()) return 0; // out of range
    return out;
}

double toNum(const QString &text)
{
    // The bytes need a named owner, because the view passed on only points into them.
    const QByteArray utf8 = text.toUtf8();
    return toNum(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

double toNum(const Json &value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        // NaN or infinity would spread through later sums, so it counts as 0.
        return std::isfinite(d) ? d : 0;
    }
    if (value.is_string()) return toNum(std::string_view(value.get_ref<const std::string &>()));
    return 0;
}

double toNum(const Json &record, std::string_view member)
{
    if (!record.is_object()) return 0;
    const auto it = record.find(std::string(member));
    return it == record.end() ? 0 : toNum(*it);
}

} // namespace tdx
