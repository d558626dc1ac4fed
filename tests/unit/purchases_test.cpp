// Purchases without a server: the record as the ERP may send it, the form's totals to the cent,
// the body the form sends (and what it leaves out), the due date of a record, the status labels.
#include "lib/erp/purchases.h"
#include "lib/purchase_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tdx {
namespace {

// Exercises the purchase code from both ends: reading a record from JSON, and turning a filled
// form into totals and a request body. Reading must survive any of the damaged shapes tried here
// by falling back to zeros and unset optionals, from which dueDate then derives a date or nothing.
// On the form side, line() and filledForm() supply the input, purchaseTotals does the arithmetic
// in cents, and buildNewPurchase decides which members are sent. Totals and body are tested
// separately but share the rules for typed amounts: commas group thousands, and unreadable text
// counts as nothing.
TEST(PurchaseRecord, ReadsTheErpHabitsWithoutCrashing)
{
    // Mixes the forms a number can take: ids as text, as an integer and as 6.0, and amounts as
    // text with four decimals. All must end up as plain numbers.
    const Purchase p = Json::parse(R"({
        "id": "41", "ref_no": "OC-00041", "transaction_date": "2024-05-02 09:30:00",
        "status": "received", "payment_status": "partial", "final_total": "1563.9300",
        "location_id": "1", "contact_id": 6.0, "pay_term_number": "30", "pay_term_type": "days",
        "contact": {"id": "6", "name": "Molinos Modernos, S.A.", "supplier_business_name": "Molinos Modernos, S.A."},
        "purchase_lines": [{"product_id": "8", "variation_id": 8, "quantity": "24.0000", "purchase_price": "32.3200"},
                           null, {"product_id": 1.5, "quantity": "dos"}],
        "payment_lines": [{"id": 3, "amount": "500.0000", "method": "cash", "is_return": 0}, null,
                          {"amount": "20.00", "is_return": 1}]
    })").get<Purchase>();
    EXPECT_EQ(p.id, 41);
    EXPECT_EQ(p.ref_no, QStringLiteral("OC-00041"));
    EXPECT_EQ(p.final_total, 1563.93);
    EXPECT_EQ(p.location_id, 1);
    EXPECT_EQ(p.contact_id, 6);
    ASSERT_TRUE(p.contact.has_value());
    EXPECT_EQ(p.contact->supplier_business_name, QStringLiteral("Molinos Modernos, S.A."));
    ASSERT_TRUE(p.purchase_lines.has_value());
    // Guards the at() calls below. Only the null entry is dropped; the damaged third entry stays
    // as a line with zeros, so it still counts.
    ASSERT_EQ(p.purchase_lines->size(), 2u) << "a null line is skipped";
    EXPECT_EQ(p.purchase_lines->at(0).quantity, 24);
    EXPECT_EQ(p.purchase_lines->at(0).purchase_price, 32.32);
    EXPECT_EQ(p.purchase_lines->at(1).product_id, 0) << "1.5 is no id";
    EXPECT_EQ(p.purchase_lines->at(1).quantity, 0);
    // The term arrives as the text "30" with type "days": 2 May plus 30 days is 1 June.
    EXPECT_EQ(dueDate(p), QDate(2024, 6, 1));
    ASSERT_TRUE(p.payment_lines.has_value());
    ASSERT_EQ(p.payment_lines->size(), 2u);
    EXPECT_EQ(p.payment_lines->at(0).amount, 500);
    // The flag comes as the number 0 or 1 and has to be read as a bool.
    EXPECT_FALSE(p.payment_lines->at(0).is_return);
    EXPECT_TRUE(p.payment_lines->at(1).is_return);

    struct Case {
        const char *label;
        const char *wire;
    };
    // Each entry breaks the record differently, yet all share one expected result, so a new entry
    // must also leave every field checked below at its default. An id of 1e300 fits no integer and
    // must become 0 instead of being cast.
    const Case damaged[] = {
        {"empty object", R"({})"},
        {"not an object", R"([1, 2])"},
        {"text", R"("compra")"},
        {"nulls", R"({"id": null, "final_total": null, "contact": null, "purchase_lines": null, "payment_lines": null})"},
        {"wrong kinds", R"({"id": {"x": 1}, "ref_no": [], "contact": "Molinos", "purchase_lines": {"a": 1}})"},
        {"id out of range", R"({"id": 1e300, "final_total": "mucho"})"},
    };
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.label);
        // get() must not throw, even when the top level is an array or a string.
        const Purchase read = Json::parse(c.wire).get<Purchase>();
        EXPECT_EQ(read.id, 0);
        EXPECT_EQ(read.final_total, 0);
        EXPECT_FALSE(read.ref_no.has_value());
        EXPECT_FALSE(read.contact.has_value());
        EXPECT_FALSE(read.purchase_lines.has_value());
        EXPECT_FALSE(read.payment_lines.has_value());
        // Without a transaction date there is nothing to count from, so no due date results.
        EXPECT_EQ(dueDate(read), std::nullopt);
    }
}

TEST(PurchaseRecord, DueDateOfAWireRecord)
{
    struct Case {
        const char *wire;
        std::optional<QDate> expected;
    };
    // Months overflow into the next one instead of stopping at its last day: 31 January plus one
    // month is 31 February, two days past the 29th in 2024, hence 2 March. A missing type counts
    // as days, so 10 January plus 15 gives 25 January. A term of 0 or null, or a date that is
    // missing or not text, gives no due date.
    const Case cases[] = {
        {R"({"transaction_date": "2024-01-31 10:00:00", "pay_term_number": "1", "pay_term_type": "months"})", QDate(2024, 3, 2)},
        {R"({"transaction_date": "2024-01-10 10:00:00", "pay_term_number": 15, "pay_term_type": "days"})", QDate(2024, 1, 25)},
        {R"({"transaction_date": "2024-01-10 10:00:00", "pay_term_number": 15})", QDate(2024, 1, 25)},
        {R"({"transaction_date": "2024-01-10 10:00:00", "pay_term_number": "0", "pay_term_type": "days"})", std::nullopt},
        {R"({"transaction_date": "2024-01-10 10:00:00", "pay_term_number": null, "pay_term_type": "days"})", std::nullopt},
        {R"({"pay_term_number": 30, "pay_term_type": "days"})", std::nullopt},
        {R"({"transaction_date": 20240110, "pay_term_number": 30})", std::nullopt},
    };
    // Passes the raw JSON to dueDate, where the test above passes a parsed Purchase; both forms of
    // the call have to work.
    for (const Case &c : cases) EXPECT_EQ(dueDate(Json::parse(c.wire)), c.expected) << c.wire;
}

TEST(PurchaseRecord, StatusLabels)
{
    EXPECT_EQ(purchaseStatusLabel(QStringLiteral("received")), QStringLiteral("Recibida"));
    EXPECT_EQ(purchaseStatusLabel(QStringLiteral("pending")), QStringLiteral("Pendiente"));
    EXPECT_EQ(purchaseStatusLabel(QStringLiteral("ordered")), QStringLiteral("Solicitada"));
    // An unknown status yields no label instead of echoing the code, and matching is
    // case-sensitive, as the next check shows.
    EXPECT_EQ(purchaseStatusLabel(QStringLiteral("final")), std::nullopt);
    EXPECT_EQ(purchaseStatusLabel(QStringLiteral("Received")), std::nullopt);
}

// Product and variation are fixed at 8, which the expected body in SendsEveryFilledField repeats;
// change them together.
PurchaseFormLine line(double cost, double qty, double discountPct = 0)
{
    PurchaseFormLine l;
    l.productId = 8;
    l.variationId = 8;
    l.cost = cost;
    l.qty = qty;
    l.discountPct = discountPct;
    return l;
}

TEST(PurchaseTotals, ComputedOnWholeCents)
{
    // Inputs come first, as the texts a user would type, followed by the expected results.
    // `discount_` has its underscore because `discount` is already the typed text.
    struct Case {
        const char *label;
        std::vector<PurchaseFormLine> lines;
        const char *discountType;
        const char *discount;
        std::optional<double> taxPercent;
        const char *shipping;
        const char *expense;
        std::vector<double> nets;
        double subtotal, discount_, after, tax, total;
    };
    // Each net is rounded, the nets are summed, the discount is taken off, tax is applied to what
    // remains, and shipping and expense are added untaxed. First case: 100 × 3 less 10% is 270,
    // less 27 is 243, tax at 12% is 29.16, and 20 shipping makes 292.16. In the second, the
    // discount is still reported as 150 while the amount after it stops at 0, leaving 15 + 5 = 20.
    // Rounding a cost of 0.125 to cents first would turn 125 into 130.
    const std::vector<Case> cases = {
        {"line discount, purchase discount, tax, shipping", {line(100, 3, 10)}, "percentage", "10", 12, "20", "",
         {270}, 270, 27, 243, 29.16, 292.16},
        {"fixed discount above the subtotal stops at 0", {line(50, 2)}, "fixed", "150", 12, "15", "5",
         {100}, 100, 150, 0, 0, 20},
        {"decimal costs add up to the cent", {line(0.1, 3), line(0.2, 3)}, "fixed", "", std::nullopt, "", "",
         {0.3, 0.6}, 0.9, 0, 0.9, 0, 0.9},
        {"each line rounds once", {line(10.005, 1), line(3.33, 3, 33.3)}, "fixed", "0", std::nullopt, "", "",
         {10.01, 6.66}, 16.67, 0, 16.67, 0, 16.67},
        {"unreadable texts count 0", {line(12.5, 4)}, "fixed", "mucho", 12, "gratis", "n/a",
         {50}, 50, 0, 50, 6, 56},
        {"line discount outside 0–100 is clamped", {line(20, 2, 150), line(20, 2, -10)}, "percentage", "", std::nullopt,
         "", "", {0, 40}, 40, 0, 40, 0, 40},
        {"expense and shipping without lines", {}, "fixed", "", 12, "20.50", "9.5",
         {}, 0, 0, 0, 0, 30},
        // Amounts as typed here: a comma groups thousands, and one that could be a decimal
        // comma is refused by the form and counts as nothing, never as 20.
        {"thousands commas", {line(1000, 2)}, "fixed", "1,000", std::nullopt, "1,250.50", "2,000",
         {2000}, 2000, 1000, 1000, 0, 4250.5},
        // A cost keeps the decimals typed; only the line's net is rounded to cents.
        {"a cost of four decimals times a thousand", {line(0.125, 1000)}, "fixed", "", std::nullopt, "", "",
         {125}, 125, 0, 125, 0, 125},
        {"a cost of four decimals with a line discount", {line(0.1255, 300, 10)}, "fixed", "", 12, "", "",
         {33.89}, 33.89, 0, 33.89, 4.07, 37.96},
        {"decimal comma counts 0", {line(10, 1)}, "fixed", "1,5", std::nullopt, "20,50", "",
         {10}, 10, 0, 10, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PurchaseForm form;
        form.lines = c.lines;
        form.discountType = QString::fromLatin1(c.discountType);
        form.discountAmount = QString::fromLatin1(c.discount);
        form.shipping = QString::fromLatin1(c.shipping);
        form.expenseAmount = QString::fromLatin1(c.expense);
        // The rate is a separate argument because the form holds only a tax id; nullopt means no
        // tax.
        const PurchaseTotals t = purchaseTotals(form, c.taxPercent);
        // The doubles are compared exactly on purpose. Plain 0.1 * 3 gives 0.30000000000000004,
        // which would not equal 0.3, so a sum that drifts from the cent fails here.
        EXPECT_EQ(t.lineNets, c.nets);
        EXPECT_EQ(t.subtotal, c.subtotal);
        EXPECT_EQ(t.discount, c.discount_);
        EXPECT_EQ(t.afterDiscount, c.after);
        EXPECT_EQ(t.tax, c.tax);
        EXPECT_EQ(t.total, c.total);
    }
}

// The starting point of the body tests, with values picked to show conversions: padded texts that
// must be trimmed, a payment of 100.005 that must round to 100.01, and one line with a discount
// next to one without. LeavesOutWhatWasNotFilled needs every optional field filled here, or its
// checks for absence would prove nothing.
PurchaseForm filledForm()
{
    PurchaseForm form;
    form.locationId = 1;
    form.contactId = 6;
    form.date = QDate(2024, 5, 2);
    form.status = QStringLiteral("pending");
    form.lines = {line(32.32, 24), line(15, 2, 10)};
    form.discountType = QStringLiteral("percentage");
    form.discountAmount = QStringLiteral("5");
    form.taxId = 1;
    form.shipping = QStringLiteral("50");
    form.payTermNumber = QStringLiteral("1");
    form.payTermType = QStringLiteral("months");
    form.expenseConcept = QStringLiteral("  Flete  ");
    form.expenseAmount = QStringLiteral("25.5");
    form.shippingNote = QStringLiteral(" Transportes Xela ");
    form.notes = QStringLiteral("Revisar fechas de vencimiento");
    form.paymentMethod = QStringLiteral("bank_transfer");
    form.paidNow = QStringLiteral("100.005");
    return form;
}

TEST(BuildNewPurchase, SendsEveryFilledField)
{
    // The form knows only a day; the time of day is passed in and joined to it, which keeps the
    // expected timestamp fixed.
    const Json body = buildNewPurchase(filledForm(), QTime(14, 5, 9));
    const Json expected = Json::parse(R"({
        "location_id": 1, "contact_id": 6, "transaction_date": "2024-05-02 14:05:09", "status": "pending",
        "discount_type": "percentage", "discount_amount": 5.0, "tax_id": 1, "shipping_charges": 50.0,
        "shipping_details": "Transportes Xela", "additional_expense_key_1": "Flete",
        "additional_expense_value_1": 25.5, "pay_term_number": 1, "pay_term_type": "months",
        "additional_notes": "Revisar fechas de vencimiento",
        "products": [{"product_id": 8, "variation_id": 8, "quantity": 24.0, "purchase_price": 32.32},
                     {"product_id": 8, "variation_id": 8, "quantity": 2.0, "purchase_price": 15.0, "discount_percent": 10.0}],
        "payments": [{"amount": 100.01, "method": "bank_transfer", "account_id": null}]
    })");
    // Comparing whole objects also catches a member that should not be there, such as a
    // `discount_percent` on the first line, whose discount is 0.
    EXPECT_EQ(body, expected) << body.dump(2);
}

// What an untouched field must not send: the ERP reads a member that is present, even empty.
TEST(BuildNewPurchase, LeavesOutWhatWasNotFilled)
{
    // `change` alters a filled form so that the absence of the listed members follows from that
    // edit alone. It is a plain function pointer, so the lambdas cannot capture anything.
    struct Case {
        const char *label;
        void (*change)(PurchaseForm &);
        std::vector<const char *> absent;
    };
    // The term type goes when the number is blank, although the form still says "months". "100,5"
    // is not a thousands group, so it counts as no payment and is not taken for 1005. An expense's
    // concept and its value are dropped independently of each other.
    const Case cases[] = {
        {"paid now empty", [](PurchaseForm &f) { f.paidNow.clear(); }, {"payments"}},
        {"paid now 0", [](PurchaseForm &f) { f.paidNow = QStringLiteral("0"); }, {"payments"}},
        {"paid now unreadable", [](PurchaseForm &f) { f.paidNow = QStringLiteral("abc"); }, {"payments"}},
        {"paid now with a decimal comma", [](PurchaseForm &f) { f.paidNow = QStringLiteral("100,5"); }, {"payments"}},
        {"no term number", [](PurchaseForm &f) { f.payTermNumber = QStringLiteral("  "); }, {"pay_term_number", "pay_term_type"}},
        {"no tax", [](PurchaseForm &f) { f.taxId.reset(); }, {"tax_id"}},
        {"blank texts", [](PurchaseForm &f) {
             // Text made up of blanks or a newline counts as empty once trimmed.
             f.shippingNote = QStringLiteral("   ");
             f.expenseConcept.clear();
             f.notes = QStringLiteral("\n");
         }, {"shipping_details", "additional_expense_key_1", "additional_notes"}},
        {"expense 0", [](PurchaseForm &f) { f.expenseAmount = QStringLiteral("0"); }, {"additional_expense_value_1"}},
        {"expense empty", [](PurchaseForm &f) { f.expenseAmount.clear(); }, {"additional_expense_value_1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PurchaseForm form = filledForm();
        c.change(form);
        const Json body = buildNewPurchase(form, QTime(8, 0, 0));
        for (const char *member : c.absent) EXPECT_FALSE(body.contains(member)) << member;
        // Never left out: an empty amount is sent as 0.
        for (const char *member : {"discount_type", "discount_amount", "shipping_charges", "status", "products"})
            EXPECT_TRUE(body.contains(member)) << member;
    }

    PurchaseForm empty = filledForm();
    empty.discountAmount.clear();
    empty.shipping.clear();
    // Replaces both lines so that index 0 below is a line with an explicit discount of 0.
    empty.lines = {line(10, 1, 0)};
    const Json body = buildNewPurchase(empty, QTime(8, 0, 0));
    // An emptied amount is present as the number 0, neither missing nor an empty string.
    EXPECT_EQ(body["discount_amount"], 0.0);
    EXPECT_EQ(body["shipping_charges"], 0.0);
    EXPECT_FALSE(body["products"][0].contains("discount_percent")) << "a line discount of 0 is left out";
}

TEST(BuildNewPurchase, TheCostGoesAsTyped)
{
    PurchaseForm form = filledForm();
    // 0.1 + 0.2 is 0.30000000000000004 as a double. Rounding to four decimals sends 0.3 yet leaves
    // 0.125 whole, where rounding to cents would have changed it.
    form.lines = {line(0.125, 1000), line(0.1 + 0.2, 1)};
    const Json body = buildNewPurchase(form, QTime(8, 0, 0));
    EXPECT_EQ(body["products"][0]["purchase_price"], 0.125);
    EXPECT_EQ(body["products"][1]["purchase_price"], 0.3) << "binary drift beyond the fourth decimal is dropped";
}

TEST(BuildNewPurchase, AmountsTypedWithThousandsCommas)
{
    PurchaseForm form = filledForm();
    // filledForm() sets a percentage, so the type is switched to make 1,000 an amount of money.
    form.discountType = QStringLiteral("fixed");
    form.discountAmount = QStringLiteral("1,000");
    form.shipping = QStringLiteral("1,250.50");
    form.expenseAmount = QStringLiteral("2,000");
    form.paidNow = QStringLiteral("12,345.67");
    const Json body = buildNewPurchase(form, QTime(8, 0, 0));
    EXPECT_EQ(body["discount_amount"], 1000.0);
    EXPECT_EQ(body["shipping_charges"], 1250.5);
    EXPECT_EQ(body["additional_expense_value_1"], 2000.0);
    // Grouping and decimals together: "12,345.67" has to arrive as the number 12345.67, with no
    // comma left and no digits lost after it.
    EXPECT_EQ(body["payments"][0]["amount"], 12345.67);
}

} // namespace
} // namespace tdx
