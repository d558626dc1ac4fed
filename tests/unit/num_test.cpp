/*
 * Checks that toNum turns a loose JSON value, a string or a named record member into a double,
 * with zero as the answer whenever no number can be read. Both tests call it directly and share no
 * state.
 */
#include "lib/num.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

TEST(ToNum, ReadsNumbersNumericTextAndFallsBackToZero)
{
    struct Case {
        const char *label;
        Json value;
        double expected;
    };
    // Text is read from its start up to the first character that cannot continue the number, so
    // "1,234.50" gives 1 and not 1234.5. A boolean counts as no number, hence true gives 0.
    const std::vector<Case> cases = {
        {"null", Json(), 0},
        {"integer", 12, 12},
        {"negative float", -3.5, -3.5},
        {"numeric text", "12.50", 12.5},
        {"four decimals", "150.0000", 150},
        {"negative text", "-4.75", -4.75},
        {"explicit plus", "+3", 3},
        {"leading point", ".5", 0.5},
        {"trailing point", "5.", 5},
        {"padded", "  7.25 kg", 7.25},
        {"thousands comma stops", "1,234.50", 1},
        {"second point stops", "1.2.3", 1.2},
        {"no number", "abc", 0},
        {"empty text", "", 0},
        {"sign only", "-", 0},
        {"double sign", "--5", 0},
        {"boolean", true, 0},
        {"object", Json::object({{"a", 1}}), 0},
        {"list", Json::array({1}), 0},
    };
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(toNum(c.value), c.expected) << c.label;

    EXPECT_DOUBLE_EQ(toNum(QStringLiteral("99.99")), 99.99);
}

TEST(ToNum, ReadsRecordMembersTreatingAbsentAsZero)
{
    const Json record = {{"final_total", "150.50"}, {"total_paid", nullptr}, {"id", 7}};
    EXPECT_DOUBLE_EQ(toNum(record, "final_total"), 150.5);
    EXPECT_DOUBLE_EQ(toNum(record, "total_paid"), 0);
    EXPECT_DOUBLE_EQ(toNum(record, "missing"), 0);
    EXPECT_DOUBLE_EQ(toNum(record, "id"), 7);
    // Asking a list for a named member gives zero instead of throwing.
    EXPECT_DOUBLE_EQ(toNum(Json::array({1}), "id"), 0);
}

} // namespace
} // namespace tdx
