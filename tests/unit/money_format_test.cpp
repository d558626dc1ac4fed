/*
 * Pins how amounts and changes are written for people: fmtMoney with symbol and grouping,
 * decimalText as a bare figure for exports, and pctDelta as a signed percentage. The first two
 * must round alike, with halves away from zero judged on the decimal digits, or an export would
 * disagree with the screen. Input that has no meaningful figure gives a dash, an empty text or no
 * value, depending on the function.
 */
#include "lib/money_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tdx {
namespace {

TEST(FmtMoney, FormatsInGuatemalanStyle)
{
    struct Case {
        double value;
        QString symbol;
        QString expected;
    };
    const QString q = QStringLiteral("Q");
    // The sign stands after the symbol, and it is dropped once rounding leaves zero. The 1e21 case
    // is beyond a 64-bit integer, whose limit is about 9.2e18, so counting cents in one would not
    // get this right.
    const std::vector<Case> cases = {
        {1234.5, q, QStringLiteral("Q 1,234.50")},
        {12345.678, QStringLiteral("$"), QStringLiteral("$ 12,345.68")},
        {0, q, QStringLiteral("Q 0.00")},
        {-5, q, QStringLiteral("Q -5.00")},
        {100, q, QStringLiteral("Q 100.00")},
        {123456, q, QStringLiteral("Q 123,456.00")},
        {1234567.891, q, QStringLiteral("Q 1,234,567.89")},
        {-1234567.891, q, QStringLiteral("Q -1,234,567.89")},
        // Halves round away from zero on the decimal text, not on the binary value below it.
        {1.005, q, QStringLiteral("Q 1.01")},
        {2.675, q, QStringLiteral("Q 2.68")},
        {-1.005, q, QStringLiteral("Q -1.01")},
        {0.125, q, QStringLiteral("Q 0.13")},
        {0.004999, q, QStringLiteral("Q 0.00")},
        {0.1 + 0.2, q, QStringLiteral("Q 0.30")},
        // Carry runs into the integer part and a new group.
        {999.995, q, QStringLiteral("Q 1,000.00")},
        {1e21, q, QStringLiteral("Q 1,000,000,000,000,000,000,000.00")},
        // Nothing left to be negative about.
        {-0.001, q, QStringLiteral("Q 0.00")},
        {-0.0, q, QStringLiteral("Q 0.00")},
        {std::numeric_limits<double>::quiet_NaN(), q, QStringLiteral("Q —")},
    };
    for (const auto &c : cases) EXPECT_EQ(fmtMoney(c.value, c.symbol), c.expected) << c.value;

    // Without a symbol argument the amount is shown in Q.
    EXPECT_EQ(fmtMoney(7.1), QStringLiteral("Q 7.10"));
}

// Plain decimals rounded as fmtMoney rounds, for exports that must agree with the screen.
TEST(DecimalText, RoundsLikeTheScreen)
{
    struct Case {
        double value;
        int decimals;
        const char *expected;
    };
    // The number of decimals is exact, not a maximum: 0.125 with four is padded to 0.1250, and 7.5
    // with none becomes 8 without a point.
    const std::vector<Case> cases = {
        {2.675, 2, "2.68"},    {1.005, 2, "1.01"},  {-2.675, 2, "-2.68"}, {1234.5, 2, "1234.50"},
        {999.995, 2, "1000.00"}, {-0.004, 2, "0.00"}, {0, 2, "0.00"},     {12.25, 1, "12.3"},
        {7.5, 0, "8"},         {0.125, 4, "0.1250"}, {1e21, 2, "1000000000000000000000.00"},
    };
    for (const Case &c : cases) EXPECT_EQ(decimalText(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.value;
    // Infinity gives an empty text here, not the dash fmtMoney shows for NaN.
    EXPECT_TRUE(decimalText(std::numeric_limits<double>::infinity(), 2).isEmpty());
}

TEST(PctDelta, SignedChangeOrNoneWithoutBase)
{
    struct Case {
        double current;
        double previous;
        std::optional<double> expected;
    };
    // The difference is divided by the size of the base without its sign: from -100 to 150 is 250
    // / 100, so +250, where a signed base would turn the rise into a fall. A zero base can't be
    // divided by: a positive current value counts as 100, anything else as no value.
    const std::vector<Case> cases = {
        {50, 0, 100.0},
        {0, 0, std::nullopt},
        {-5, 0, std::nullopt},
        {50, 100, -50.0},
        {150, -100, 250.0},
        {100, 100, 0.0},
        {1, 3, -200.0 / 3.0},
    };
    for (const auto &c : cases) {
        const auto got = pctDelta(c.current, c.previous);
        // Once both sides agree on having a value, the check below may dereference both.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.current << " vs " << c.previous;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.current << " vs " << c.previous;
        }
    }
}

} // namespace
} // namespace tdx
