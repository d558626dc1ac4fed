#pragma once
// Money arithmetic in integer minor units (cents). Binary doubles cannot hold most decimal
// amounts (0.1 + 0.2 is not 0.3), so totals, change and tender suggestions are computed on whole
// cents and converted back only at the edges. Minor units are whole numbers held in a double;
// amounts in major units come back already rounded to the currency's precision.
#include "host/json.h"

#include <QString>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>

namespace tdx {

// Decimal places of the currency: quetzal, US dollar and most Latin American currencies use 2.
inline constexpr int kMoneyPrecision = 2;

// An amount as it reaches the money functions: a number, or numeric text as the ERP and input
// fields hold it. Text is read from its leading decimal number ("12.5 Q" is 12.5, "1,250.00" is
// 1); text without one, and values that are not finite, count as 0.
class MoneyAmount {
public:
    template <typename T>
        requires std::is_arithmetic_v<T>
    MoneyAmount(T v) : m_value(static_cast<double>(v)) {}
    MoneyAmount(const char *text);
    MoneyAmount(std::string_view text);
    MoneyAmount(const std::string &text) : MoneyAmount(std::string_view(text)) {}
    MoneyAmount(const QString &text);
    // A JSON number or numeric text; anything else (null, true, objects) is 0.
    MoneyAmount(const Json &value);

    // The number read, possibly NaN or infinite; toCents turns those into 0.
    double value() const { return m_value; }

private:
    double m_value;
};

// The leading decimal number of `text` the way a standard decimal parser reads it (optional
// white space and sign, digits with at most one point, an optional exponent); NaN when the text
// does not start with a number.
double parseLeadingDecimal(std::string_view text);

// Nearest integer, an exact half going towards positive infinity (62.5 → 63, −62.5 → −62).
double roundHalfUp(double value);

// Minor units: the amount times 10^precision, nudged by 0.000001 away from zero (so that a
// decimal half stored just below it, like 1.005, still rounds up to 101), then rounded with
// roundHalfUp. Non-finite amounts give 0.
double toCents(MoneyAmount amount, int precision = kMoneyPrecision);
// Major units: the minor units rounded with roundHalfUp, divided by 10^precision.
double fromCents(double minor, int precision = kMoneyPrecision);

// The exact sum of the amounts, added as minor units.
double sumMoney(std::initializer_list<MoneyAmount> amounts, int precision = kMoneyPrecision);
template <std::ranges::input_range R>
    requires std::convertible_to<std::ranges::range_reference_t<R>, MoneyAmount>
double sumMoney(const R &amounts, int precision = kMoneyPrecision)
{
    double cents = 0;
    for (const auto &a : amounts) cents += toCents(MoneyAmount(a), precision);
    return fromCents(cents, precision);
}

// price × quantity (which may be fractional, 0.5 kg): the price's minor units times the
// quantity, rounded with roundHalfUp, back to major units.
double mulMoney(MoneyAmount price, double quantity, int precision = kMoneyPrecision);
// A unit cost × quantity, the cost kept at the four decimals it may be typed with (0.125) and
// only the result rounded to cents: 1 000 units at 0.125 are 125.00, not 130.00 as they would be
// with the cost rounded first. `keptPercent` is what a line discount leaves (100 without one).
double mulCost(MoneyAmount unitCost, double quantity, double keptPercent = 100, int precision = kMoneyPrecision);
// A cost as it is sent and stored: the typed precision, drift beyond the fourth decimal dropped.
double roundCost(MoneyAmount cost);

// a − b, possibly negative: callers that need a floor clamp it themselves.
double subMoney(MoneyAmount a, MoneyAmount b, int precision = kMoneyPrecision);
double addMoney(MoneyAmount a, MoneyAmount b, int precision = kMoneyPrecision);
// The amount rounded to the precision, dropping drift accumulated elsewhere.
double roundMoney(MoneyAmount amount, int precision = kMoneyPrecision);
// Whether a covers b, compared in minor units rather than as doubles.
bool gteMoney(MoneyAmount a, MoneyAmount b, int precision = kMoneyPrecision);
// tendered − total when positive, else 0.
double changeDue(MoneyAmount tendered, MoneyAmount total, int precision = kMoneyPrecision);

// A price, a total or a stock figure this program can work with: finite and below a trillion
// in size. The ERP's numbers go through text, so a damaged record can carry 1e308; such a
// value is invalid, never a figure to convert or to charge.
inline constexpr double kMaxSaneAmount = 1e12;
inline bool isSaneAmount(double v) { return v > -kMaxSaneAmount && v < kMaxSaneAmount; }

// An amount a person typed into a field. Here a comma separates thousands ("1,500",
// "12,345.50") and the point marks the decimals, as the program itself shows amounts; a comma
// that could be a decimal comma ("1,5", "1,50") or that groups badly ("1,50,0") is refused
// rather than guessed, so a price never reaches the ERP a thousand times smaller.
struct TypedAmount {
    std::optional<double> value;  // absent for empty or refused text
    QString reason;               // short Spanish reason when refused; empty otherwise
    bool refused() const { return !reason.isEmpty(); }
    bool empty() const { return !value && reason.isEmpty(); }
};

// Costs keep up to four decimals; totals round to cents elsewhere.
inline constexpr int kTypedAmountDecimals = 4;

// Reads the text of an amount field: optional "Q" symbol and minus sign, digits either plain or
// grouped by commas in threes, an optional point and at most `maxDecimals` decimals.
TypedAmount readTypedAmount(const QString &text, int maxDecimals = kTypedAmountDecimals);

} // namespace tdx
