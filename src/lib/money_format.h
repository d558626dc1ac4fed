#pragma once
// Money display and the percentage change of key figures.
#include <QString>
#include <optional>

namespace tdx {

// "{symbol} 1,234.50": two decimals, comma between groups of three, point before the decimals
// (es-GT). Rounds halves away from zero on the value's shortest decimal form, so 1.005 → "1.01"
// even though the double lies just below it. A negative value shows its minus after the space
// ("Q -5.00"); a value that rounds to zero never shows a minus. NaN or infinity shows "{symbol} —".
QString fmtMoney(double value, const QString &symbol = QStringLiteral("Q"));

// The value with `decimals` decimals (0–6) and a point, no grouping ("2.68"), rounded as fmtMoney
// rounds: halves away from zero on the shortest decimal form, so 2.675 gives "2.68" where a
// binary rounding gives "2.67". A value that rounds to zero has no minus; NaN or infinity give "".
QString decimalText(double value, int decimals);

// Signed percentage change from `previous` to `current`, unrounded. With previous 0 there is no
// meaningful ratio: 100 when current > 0, otherwise none.
std::optional<double> pctDelta(double current, double previous);

} // namespace tdx
