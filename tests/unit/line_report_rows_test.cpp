// The rows of the product-line and payment reports as the ERP sends them (numbers as text,
// blank names, the refund flag in its several shapes, unreadable rows among good ones) and the
// quantities as the tables write them.
#include "lib/erp/line_reports.h"

#include <gtest/gtest.h>
#include <limits>

namespace tdx {
namespace {

TEST(LineReportRows, AnswerReadWithNumbersAsTextAndBlankNamesAsNone)
{
    // Four entries arrive and the last is a plain string: it is dropped and the other three keep
    // their order. The paging figures are taken as sent, so the total stays 61 whatever the page
    // holds.
    const Json answer = Json::parse(R"({
        "data": [
            {"customer": "  ", "invoice_no": "FAC-9", "method": "custom_pay_3", "paid_on": "2024-05-03 10:15:00",
             "is_return": "1", "amount": "25.5000"},
            {"customer": null, "method": "", "paid_on": "2024-05-02 09:00:00", "amount": 10},
            {"invoice_no": "FAC-7", "paid_on": "2024-05-01 08:00:00", "is_return": 0, "amount": "3"},
            "not a row"
        ],
        "meta": {"current_page": "2", "last_page": 3, "per_page": "25", "total": "61"}
    })");
    const Paged<SellPaymentRow> page = pagedOf<SellPaymentRow>(answer);
    ASSERT_EQ(page.data.size(), 3u);
    EXPECT_EQ(page.meta, (PageMeta{2, 3, 25, 61}));
    const SellPaymentRow &refund = page.data[0];
    EXPECT_FALSE(refund.customer) << "a blank name reads as none, shown as a dash";
    EXPECT_EQ(refund.method, QStringLiteral("custom_pay_3"));
    // The flag comes as the text "1", as the number 0 or not at all, and ends as the integer 1 or
    // 0 in each case.
    EXPECT_EQ(refund.is_return, 1);
    EXPECT_DOUBLE_EQ(refund.amount, 25.5);
    EXPECT_FALSE(page.data[1].customer);
    EXPECT_FALSE(page.data[1].method);
    EXPECT_FALSE(page.data[1].invoice_no);
    EXPECT_EQ(page.data[1].is_return, 0) << "absent: a payment";
    EXPECT_EQ(page.data[2].is_return, 0);

    // Here sub_sku is blank and customer is absent altogether; both must read as no value, so
    // callers need a single test for a missing name.
    const ProductSellRow line = Json::parse(R"({"product_name": "Frijol negro", "sub_sku": "", "unit": "Lb",
        "transaction_date": "2024-05-03 10:15:00", "unit_sale_price": "12.5000", "sell_qty": "1250.5000",
        "subtotal": "15631.2500"})").get<ProductSellRow>();
    EXPECT_EQ(line.product_name, QStringLiteral("Frijol negro"));
    EXPECT_FALSE(line.sub_sku);
    EXPECT_FALSE(line.customer);
    EXPECT_EQ(line.unit, QStringLiteral("Lb"));
    EXPECT_DOUBLE_EQ(line.sell_qty, 1250.5);
    EXPECT_DOUBLE_EQ(line.subtotal, 15631.25);
}

TEST(LineReportRows, QuantitiesWithGroupingUpToThreeDecimalsAndTheUnit)
{
    struct Case {
        double quantity;
        std::optional<QString> unit;
        const char *text;
    };
    // Rounding to three decimals comes before grouping and trimming: 999.9996 becomes 1000.000,
    // then gains its comma and loses the zeros, giving "1,000". In the same way 2.0004 ends as
    // "2", and -0.0001 rounds to zero and drops its sign. A unit is trimmed, and an empty one
    // leaves no trailing space. An unknown quantity shows a dash but keeps its unit.
    const std::vector<Case> cases = {
        {3, QStringLiteral("Lb"), "3 Lb"},
        {1250.5, QStringLiteral("kg"), "1,250.5 kg"},
        {1234567, std::nullopt, "1,234,567"},
        {999.9996, std::nullopt, "1,000"},
        {0.125, QStringLiteral(" u "), "0.125 u"},
        {2.0004, QString(), "2"},
        {-1500.25, QStringLiteral("Lb"), "-1,500.25 Lb"},
        {-0.0001, std::nullopt, "0"},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("Lb"), "— Lb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The expected texts go through UTF-8 because the dash is not ASCII.
        EXPECT_EQ(quantityText(c.quantity, c.unit), QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace tdx
