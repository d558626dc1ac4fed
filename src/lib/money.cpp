/*
 * Does money arithmetic in whole minor units held in doubles: toCents rounds each operand, the sum
 * or comparison happens on whole numbers, and fromCents divides back. Text reaches toCents through
 * the MoneyAmount constructors and parseLeadingDecimal, which is lenient, and amounts that are not
 * finite count as 0. readTypedAmount takes a separate, strict path for what a person types: it
 * refuses doubtful text with a message instead of reading only its beginning.
 */
#include "lib/money.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

#include <QStringList>

namespace tdx {
namespace {

// Makes up for binary fractions that fall just short of a half: 1.005 * 100 is 100.49999999999999,
// which would round to 100 without it and gives 101 with it.
constexpr double kBias = 0.000001;  // in minor units
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every amount passes here; the usual precisions come from a table rather than from pow().
double scaleOf(int precision)
{
    static constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Other precisions, negative ones included, fall back to pow: -1 gives 0.1.
    if (precision >= 0 && precision < int(std::size(kPowers))) return kPowers[precision];
    return std::pow(10.0, precision);
}

} // namespace

// Reads the longest number at the start and ignores the rest: "12.50 kg" gives 12.5, "1,500" gives
// 1 and "abc" gives NaN.
double parseLeadingDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Parsing starts after the sign because from_chars does not accept a leading "+"; the sign is
    // put back on return.
    const std::size_t start = i;

    // "Infinity" is a number to a standard parser; it is not a finite amount, which toCents
    // turns into 0 like any other non-finite value.
    if (text.substr(i).starts_with("Infinity")) return negative ? -HUGE_VAL : HUGE_VAL;

    bool digits = false;
    bool wholePart = false;  // a non-zero digit before the point
    for (; i < text.size() && isDigit(text[i]); ++i) {
        digits = true;
        wholePart = wholePart || text[i] != '0';
    }
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        bool fraction = false;
        for (; j < text.size() && isDigit(text[j]); ++j) fraction = true;
        if (fraction || digits) i = j;  // "5." reads as 5, a lone "." is no number
        digits = digits || fraction;
    }
    if (!digits) return kNaN;
    // An exponent counts only when digits follow it: "2e" reads as 2, "2e3" as 2000.
    std::optional<bool> negativeExponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        const bool minus = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
            negativeExponent = minus;
        }
    }

    double out = 0;
    const auto res = std::from_chars(text.data() + start, text.data() + i, out, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range is either too large (infinite) or too small (zero).
        const bool tiny = negativeExponent ? *negativeExponent : !wholePart;
        // "1e-400" becomes 0 and "1e400" infinity. Without an exponent, a non-zero whole part can
        // only mean too large.
        out = tiny ? 0.0 : HUGE_VAL;
    } else if (res.ec != std::errc()) return kNaN;
    return negative ? -out : out;
}

MoneyAmount::MoneyAmount(const char *text) : m_value(text ? parseLeadingDecimal(text) : kNaN) {}

MoneyAmount::MoneyAmount(std::string_view text) : m_value(parseLeadingDecimal(text)) {}

MoneyAmount::MoneyAmount(const QString &text) : m_value(0)
{
    const std::string utf8 = text.toStdString();
    m_value = parseLeadingDecimal(utf8);
}

// Null, booleans, lists and objects keep the 0 set here, while text without a number becomes NaN.
MoneyAmount::MoneyAmount(const Json &value) : m_value(0)
{
    if (value.is_number()) m_value = value.get<double>();
    else if (value.is_string()) m_value = parseLeadingDecimal(value.get_ref<const std::string &>());
}

double roundHalfUp(double value)
{
    if (!std::isfinite(value)) return value;
    // floor(x + 0.5) would round 0.49999999999999994 up; the difference below is exact.
    const double down = std::floor(value);
    // A half goes towards positive infinity: 2.5 gives 3, but -2.5 gives -2. toCents offsets this
    // for negative amounts.
    return value - down >= 0.5 ? down + 1 : down;
}

double toCents(MoneyAmount amount, int precision)
{
    const double v = amount.value();
    if (!std::isfinite(v)) return 0;
    const double scaled = v * scaleOf(precision);
    // A finite amount can still overflow once scaled, as 1e307 does at precision 2; it counts as 0
    // too.
    if (!std::isfinite(scaled)) return 0;
    // The bias follows the sign, so halves round away from zero on both sides: 1.005 gives 101 and
    // -1.005 gives -101.
    return roundHalfUp(v >= 0 ? scaled + kBias : scaled - kBias);
}

double fromCents(double minor, int precision) { return roundHalfUp(minor) / scaleOf(precision); }

double sumMoney(std::initializer_list<MoneyAmount> amounts, int precision)
{
    double cents = 0;
    // Each amount is rounded before it is added: 0.005 twice at precision 2 is 1 + 1 cents, so
    // 0.02 and not 0.01.
    for (const MoneyAmount &a : amounts) cents += toCents(a, precision);
    return fromCents(cents, precision);
}

double mulMoney(MoneyAmount price, double quantity, int precision)
{
    // The price is rounded before multiplying: 1.234 times 10 at precision 2 is 123 * 10 minor
    // units, so 12.30 and not 12.34.
    return fromCents(roundHalfUp(toCents(price, precision) * quantity), precision);
}

double mulCost(MoneyAmount unitCost, double quantity, double keptPercent, int precision)
{
    constexpr int kCostPrecision = 4;
    // Whole ten-thousandths of the cost times the quantity and the kept share, rounded once.
    const double units = toCents(unitCost, kCostPrecision);
    // Cost 1.2345, quantity 10, 90 percent kept, precision 2: 12345 * 10 * 90 / 100 is 111105
    // ten-thousandths, divided by 100 is 1111.05 cents, which rounds to 11.11.
    const double minor = units * quantity * keptPercent / 100.0 / scaleOf(kCostPrecision - precision);
    return fromCents(roundHalfUp(minor + (minor >= 0 ? kBias : -kBias)), precision);
}

double roundCost(MoneyAmount cost) { return fromCents(toCents(cost, 4), 4); }

double subMoney(MoneyAmount a, MoneyAmount b, int precision)
{
    return fromCents(toCents(a, precision) - toCents(b, precision), precision);
}

double addMoney(MoneyAmount a, MoneyAmount b, int precision)
{
    return fromCents(toCents(a, precision) + toCents(b, precision), precision);
}

double roundMoney(MoneyAmount amount, int precision) { return fromCents(toCents(amount, precision), precision); }

// Compares after rounding, so at precision 2 an amount of 9.996 does reach 10.
bool gteMoney(MoneyAmount a, MoneyAmount b, int precision) { return toCents(a, precision) >= toCents(b, precision); }

double changeDue(MoneyAmount tendered, MoneyAmount total, int precision)
{
    const double diff = toCents(tendered, precision) - toCents(total, precision);
    // An exact or short payment gives 0, never a negative change.
    return diff > 0 ? fromCents(diff, precision) : 0.0;
}

TypedAmount readTypedAmount(const QString &text, int maxDecimals)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return {};
    // Pasted from a screen or a ticket: "Q 1,500.00".
    if (t.startsWith(QLatin1Char('Q'))) t = t.mid(1).trimmed();
    // The sign is looked for after the "Q": "Q -5" reads as -5, while "-Q5" and "- 5" are refused.
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    const QString kNotANumber = QStringLiteral("Escribe solo números, por ejemplo 1,500.50.");
    const QString kCommaRule = QStringLiteral("Usa coma para miles y punto para decimales: 1,500.50.");
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // Refuses a lone "." or "-", but lets ".5" and "5." through.
    if (whole.isEmpty() && fraction.isEmpty()) return {std::nullopt, kNotANumber};
    for (QChar c : fraction) {
        if (c == QLatin1Char(',')) return {std::nullopt, kCommaRule};
        // isDigit also accepts digits of other scripts, which from_chars cannot read; the upper
        // bound leaves only 0 to 9.
        if (!c.isDigit() || c.unicode() > '9') return {std::nullopt, kNotANumber};
    }
    // The whole part: plain digits, or groups of three after a first group of one to three.
    QString digits;
    const QStringList groups = whole.split(QLatin1Char(','));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &g = groups[i];
        for (QChar c : g)
            if (!c.isDigit() || c.unicode() > '9') return {std::nullopt, kNotANumber};
        if (groups.size() > 1) {
            // "1,500" passes. "1,50", "1500,50" and "0,500" are refused, so a comma typed as the
            // decimal mark is not silently taken for a thousands mark.
            const bool good = i == 0 ? (g.size() >= 1 && g.size() <= 3 && g != QLatin1String("0")) : g.size() == 3;
            if (!good) return {std::nullopt, kCommaRule};
        }
        digits += g;
    }
    // Counts the digits as typed, so "1.500" is refused at two decimals although its last digit is
    // zero.
    if (fraction.size() > maxDecimals)
        return {std::nullopt, maxDecimals == 0 ? QStringLiteral("Sin decimales.")
                                               : QStringLiteral("Máximo %1 decimales.").arg(maxDecimals)};
    const std::string number = (digits.isEmpty() ? QStringLiteral("0") : digits).toStdString() +
                               (fraction.isEmpty() ? std::string() : "." + fraction.toStdString());
    double v = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::fixed);
    // The range is checked on the unsigned value; the sign is applied only on return.
    if (res.ec != std::errc() || res.ptr != number.data() + number.size() || !isSaneAmount(v))
        return {std::nullopt, QStringLiteral("Monto fuera de rango.")};
    return {negative ? -v : v, {}};
}

} // namespace tdx
