/*
 * Formats doubles as decimal text and computes percentage change. Both formatters take the same
 * path: the magnitude is written in its shortest fixed notation and split at the point, the
 * fraction is padded with zeros, and the kept digits are raised by one when the next digit is 5 or
 * more. The sign comes back last from the original value, so halves move away from zero on both
 * sides.
 */
#include "lib/money_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tdx {

namespace {

// Adds one unit to the last digit of a string of decimal digits; "999" becomes "1000".
void incrementDigits(std::string &digits)
{
    // Carries from the right: in "1299" both nines become 0 and the 2 becomes 3, giving "1300".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached only when every digit was 9, so the result is one character longer than the input.
    digits.insert(digits.begin(), '1');
}

} // namespace

QString decimalText(double value, int decimals)
{
    if (!std::isfinite(value)) return {};
    const std::size_t places = std::size_t(std::clamp(decimals, 0, 6));
    // The largest double needs 309 digits in fixed notation and the tiniest ones stay under 400
    // characters, so the conversion fits and its error code is not consulted.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string text(buf, res.ptr);
    const auto point = text.find('.');
    const std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // One digit beyond the kept places must exist, because frac[places] decides the rounding.
    frac.resize(std::max(frac.size(), places + 1), '0');
    std::string digits = whole + frac.substr(0, places);
    if (frac[places] >= '5') incrementDigits(digits);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    // Split from the end, since a carry may have lengthened the digits: 9.995 with two places goes
    // from "999" to "1000" and gives "10.00".
    std::string out = digits.substr(0, digits.size() - places);
    if (places > 0) out += '.' + digits.substr(digits.size() - places);
    return QString::fromLatin1((std::signbit(value) && !zero ? "-" : "") + out);
}

QString fmtMoney(double value, const QString &symbol)
{
    if (!std::isfinite(value)) return symbol + QStringLiteral(" —");

    // The shortest text that reads back as this double is what the user typed or the ERP sent
    // ("2.675"); rounding that text, not the binary value, gives the expected 2.68.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string text(buf, res.ptr);

    const auto point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    frac.resize(std::max<std::size_t>(frac.size(), 3), '0');

    std::string cents = whole + frac.substr(0, 2);
    if (frac[2] >= '5') incrementDigits(cents);
    whole = cents.substr(0, cents.size() - 2);
    const std::string decimals = cents.substr(cents.size() - 2);

    std::string grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }

    const bool zero = cents.find_first_not_of('0') == std::string::npos;
    const bool negative = std::signbit(value) && !zero;
    return symbol + QLatin1Char(' ') + (negative ? QStringLiteral("-") : QString())
        + QString::fromLatin1(grouped) + QLatin1Char('.') + QString::fromLatin1(decimals);
}

std::optional<double> pctDelta(double current, double previous)
{
    if (previous == 0) {
        if (current > 0) return 100.0;
        return std::nullopt;
    }
    // Dividing by the magnitude keeps the sign meaning up or down: from -50 to -25 is +50, not
    // -50.
    return (current - previous) / std::fabs(previous) * 100.0;
}

} // namespace tdx
