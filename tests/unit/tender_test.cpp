// Tender arithmetic: cash suggestions, paid / pending / change, the owed amount of a row, the
// lines a confirmation hands on and the amount sent to a card terminal.
#include "lib/pos/tender.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <vector>

namespace tdx {
namespace {

using Rows = std::vector<PaymentRow>;

// Checks the payment arithmetic on rows whose amounts are text, as a cashier types them, against
// sale totals given as doubles. The same rows feed the paid and change figures, the amount still
// owed, the confirmed lines and the card amount. Text that cannot be read as an amount counts as
// nothing in the figures, while anyRowRefused reports it separately. Results are compared with
// EXPECT_EQ and no tolerance, so the code under test must round to whole cents before it returns a
// value.
PaymentRow cash(const char *amount) { return {QStringLiteral("cash"), QString::fromUtf8(amount)}; }
PaymentRow card(const char *amount) { return {QStringLiteral("card"), QString::fromUtf8(amount)}; }

TEST(Tender, CashSuggestionsRoundUpToTheNotesCustomersHandOver)
{
    struct Case {
        double total;
        std::vector<double> expected;
    };
    // The exact total comes first, followed by the next multiples of 5, 10, 50, 100, 500 and 1000,
    // each kept once. For 47.99 the first three all give 50.00, so five entries remain. A total
    // that rounds to zero cents, such as 0.004, or is negative gives no suggestions.
    const std::vector<Case> cases = {
        {47.99, {47.99, 50.00, 100.00, 500.00, 1000.00}},
        // Already a multiple of 5, 10, 50 and 100: those add nothing above it.
        {100.00, {100.00, 500.00, 1000.00}},
        // Seven candidates; 2000.00 falls to the limit of six.
        {1234.56, {1234.56, 1235.00, 1240.00, 1250.00, 1300.00, 1500.00}},
        {0.10, {0.10, 5.00, 10.00, 50.00, 100.00, 500.00}},
        // Rounded to cents before the notes: 19.999 is 20.00, no note above 20.00 twice.
        {19.999, {20.00, 50.00, 100.00, 500.00, 1000.00}},
        {0, {}},
        {0.004, {}},
        {-25, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(cashSuggestions(c.total), c.expected) << "total " << c.total;
}

TEST(Tender, FiguresAreExactAndNeverNegative)
{
    struct Case {
        const char *label;
        Rows rows;
        double total;
        TenderFigures expected;
    };
    // Expected figures are paid, change, pending and covered, in that order. At most one of change
    // and pending is above zero: 100 against 75 gives change 25, while 40 against 47.99 leaves
    // 7.99 pending.
    const std::vector<Case> cases = {
        {"cash over the total", {cash("100")}, 75, {100, 25, 0, true}},
        {"exact", {cash("75.00")}, 75, {75, 0, 0, true}},
        {"split covering", {cash("50.00"), card("25.00")}, 75, {75, 0, 0, true}},
        {"short", {cash("40")}, 47.99, {40, 0, 7.99, false}},
        {"emptied field", {cash("")}, 75, {0, 0, 75, false}},
        // Decimals that binary doubles cannot add exactly still settle to the cent.
        {"drift-free sum", {cash("0.1"), cash("0.2")}, 0.3, {0.3, 0, 0, true}},
        {"symbol in front", {cash("Q 80")}, 75, {80, 5, 0, true}},
        {"text after the number is refused", {cash("80 Q")}, 75, {0, 0, 75, false}},
        // A comma groups thousands; one that could be a decimal comma counts as nothing.
        {"thousands comma", {cash("1,250.00")}, 75, {1250, 1175, 0, true}},
        {"grouped without decimals", {cash("1,000")}, 47.99, {1000, 952.01, 0, true}},
        {"decimal comma refused", {cash("100,5")}, 75, {0, 0, 75, false}},
        {"bad grouping refused", {cash("1,00,0")}, 75, {0, 0, 75, false}},
        // A negative amount is never sent as a payment; it must not shrink the change the
        // cashier counts out either.
        {"negative row ignored", {cash("100"), cash("-20")}, 75, {100, 25, 0, true}},
        {"absurd exponent ignored", {cash("1e30")}, 75, {0, 0, 75, false}},
        {"sale of 0", {cash("0.00")}, 0, {0, 0, 0, true}},
    };
    for (const Case &c : cases) {
        const TenderFigures f = tenderFigures(c.rows, c.total);
        // An exact comparison on purpose: adding 0.1 and 0.2 as doubles gives slightly more than
        // 0.3, so a plain sum of the rows would fail here.
        EXPECT_EQ(f.paid, c.expected.paid) << c.label;
        EXPECT_EQ(f.change, c.expected.change) << c.label;
        EXPECT_EQ(f.pending, c.expected.pending) << c.label;
        EXPECT_EQ(f.covered, c.expected.covered) << c.label;
    }
}

TEST(Tender, ARefusedRowIsReported)
{
    EXPECT_FALSE(anyRowRefused({cash("1,250.00"), card("25")}));
    // An emptied field adds nothing to the paid sum, yet it is not a refused entry.
    EXPECT_FALSE(anyRowRefused({cash("")}));
    // One unreadable row is enough, even beside a valid one; "12,5" has a comma that does not
    // group thousands.
    EXPECT_TRUE(anyRowRefused({cash("100"), cash("12,5")}));
}

TEST(Tender, OwedForARowIsWhatTheOthersLeave)
{
    struct Case {
        const char *label;
        Rows rows;
        std::size_t index;
        double total;
        QString expected;
    };
    // The row at index is left out of the sum, so the 999 typed there changes nothing: 75 - 50 =
    // 25.00. In the three-row case 47.99 - 10.10 - 0.20 = 37.69. When the others already exceed
    // the total, the result stops at 0.00.
    const std::vector<Case> cases = {
        {"rest after cash", {cash("50.00"), card("")}, 1, 75, QStringLiteral("25.00")},
        {"own amount not counted", {cash("50.00"), card("999")}, 1, 75, QStringLiteral("25.00")},
        {"others cover it", {cash("100"), card("")}, 1, 75, QStringLiteral("0.00")},
        {"several others", {cash("10.10"), cash("0.20"), card("")}, 2, 47.99, QStringLiteral("37.69")},
        {"alone", {card("")}, 0, 1234.5, QStringLiteral("1234.50")},
    };
    for (const Case &c : cases) EXPECT_EQ(owedFor(c.rows, c.index, c.total), c.expected) << c.label;
}

TEST(Tender, ConfirmedLinesKeepWholeCentsAndTheMethodsAccounts)
{
    // The last member is the account id; the card option has none, to show that an offered method
    // can also go out without an account.
    const std::vector<MethodOption> options = {
        {QStringLiteral("cash"), QStringLiteral("Efectivo"), 7},
        {QStringLiteral("card"), QStringLiteral("Tarjeta"), std::nullopt},
        {QStringLiteral("custom_pay_1"), QStringLiteral("Transferencia"), 12},
    };
    // Of seven rows four survive: "0.004" rounds to zero cents, and the empty and the negative
    // amounts are dropped. Order is kept, so the card row, third here, becomes lines[1].
    const Rows rows = {
        cash("50"), cash("0.004"), card("25.005"), {QStringLiteral("custom_pay_1"), QStringLiteral("10.1")},
        cash(""), cash("-5"), {QStringLiteral("cheque"), QStringLiteral("3")},
    };
    const std::vector<SellPaymentLine> lines = confirmedLines(rows, options);
    // Must be an assertion that stops the test, because the checks below index up to lines[3].
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].method, QStringLiteral("cash"));
    EXPECT_EQ(lines[0].amount, 50.00);
    EXPECT_EQ(lines[0].account_id, std::optional<std::int64_t>(7));
    EXPECT_EQ(lines[1].method, QStringLiteral("card"));
    EXPECT_EQ(lines[1].amount, 25.01);  // half a cent rounds away from zero
    EXPECT_EQ(lines[1].account_id, std::nullopt);
    EXPECT_EQ(lines[2].method, QStringLiteral("custom_pay_1"));
    EXPECT_EQ(lines[2].amount, 10.10);
    EXPECT_EQ(lines[2].account_id, std::optional<std::int64_t>(12));
    // A method no option offers still goes out, without an account.
    EXPECT_EQ(lines[3].method, QStringLiteral("cheque"));
    EXPECT_EQ(lines[3].amount, 3.00);
    EXPECT_EQ(lines[3].account_id, std::nullopt);

    // With no row worth at least a cent the result is an empty list, not a line of 0.00.
    EXPECT_TRUE(confirmedLines({cash("0.004")}, options).empty());
}

TEST(Tender, CardAmountIsTheCardRowsElseTheWholeTotal)
{
    struct Case {
        const char *label;
        Rows rows;
        double total;
        double expected;
    };
    // Card rows are summed and the cash rows ignored: 10.10 + 0.20 = 10.30 of a total of 80.30.
    // The fallback depends on that sum, not on whether a card row exists, so a single card row of
    // 0.00 still yields the whole 75.
    const std::vector<Case> cases = {
        {"no card rows", {cash("20")}, 75, 75},
        {"card rows only counted", {cash("50"), card("25.00")}, 75, 25},
        {"two card rows", {card("10.10"), card("0.20"), cash("70")}, 80.3, 10.30},
        {"card rows of 0", {cash("75"), card("0.00")}, 75, 75},
    };
    for (const Case &c : cases) EXPECT_EQ(cardAmount(c.rows, c.total), c.expected) << c.label;
}

TEST(Tender, MethodLabelsAndDefaults)
{
    const std::vector<MethodOption> defaults = defaultMethodOptions();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].value, QStringLiteral("cash"));
    EXPECT_EQ(defaults[0].label, QStringLiteral("Efectivo"));
    EXPECT_EQ(defaults[1].value, QStringLiteral("card"));
    EXPECT_EQ(defaults[1].label, QStringLiteral("Tarjeta"));
    // The default methods carry no account, so lines confirmed with them have no account_id.
    EXPECT_FALSE(defaults[0].accountId || defaults[1].accountId);
    EXPECT_EQ(methodLabel(defaults, QStringLiteral("card")), QStringLiteral("Tarjeta"));
    // A method missing from the options is shown by its own code, so the label is never blank for
    // it.
    EXPECT_EQ(methodLabel(defaults, QStringLiteral("custom_pay_2")), QStringLiteral("custom_pay_2"));

    // Two decimals and no thousands separator: 1234.5 becomes "1234.50", unlike the grouped
    // quantities of the stock reports.
    EXPECT_EQ(amountText(50), QStringLiteral("50.00"));
    EXPECT_EQ(amountText(1234.5), QStringLiteral("1234.50"));
    // The double nearest to 1.005 lies slightly below it, so rounding the raw binary value would
    // give "1.00"; the half cent has to be recognized as decimal.
    EXPECT_EQ(amountText(1.005), QStringLiteral("1.01"));
    EXPECT_EQ(amountText(-2.5), QStringLiteral("-2.50"));
}

} // namespace
} // namespace tdx
