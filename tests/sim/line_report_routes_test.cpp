// The paged product-line and payment reports as erp-sim answers them: the period (by payment
// date for payments), the branch, the page and its size, a page past the end, quotations and
// drafts left out, change handed back as a refund row, and the permission they need.
#include "sim_fixture.h"

namespace tdx::sim::testing {
namespace {

// Replaces the sales in the simulator with a known set before each test, so page counts and totals
// can be worked out by hand. May 2024 holds 30 countable sales, one a day, plus a draft and a
// quotation that must not show up. One April sale is paid in May and pulls the sale date and the
// payment date apart. Tests read the reports through get, which sends the administrator's session
// unless told otherwise.
struct LineReportRoutes : SimTest {
    std::string token;

    void SetUp() override
    {
        SimTest::SetUp();
        token = loginToken(demo::kAdminUser);
        // The rows are written straight into the state, which lets the test choose dates and
        // statuses freely. Clearing first makes the counts below rest on these rows alone.
        sim.withState([](State &s) {
            s.sales.clear();
            // Returns a reference into s.sales, so change the sale through it before adding the
            // next one, since growing the list may move its elements.
            const auto sale = [&s](int location, const char *date, const char *status = "final", int quotation = 0) -> SimSale & {
                SimSale x;
                x.id = s.nextSaleId++;
                x.invoiceNo = "FAC-" + std::to_string(x.id);
                x.locationId = location;
                x.transactionDate = date;
                x.status = status;
                x.isQuotation = quotation;
                const SimProduct &p = s.products.front();
                x.lines.push_back({p.id, p.variations.front().id, 2, 5});
                s.sales.push_back(x);
                return s.sales.back();
            };
            for (int day = 1; day <= 30; ++day) {
                const std::string date = "2024-05-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 10:00:00";
                // Days divisible by 3 go to Zona 10: 3, 6, up to 30, so 10 sales there and 20 in
                // the central branch.
                sale(day % 3 ? demo::kCentralLocationId : demo::kZona10LocationId, date.c_str());
            }
            // Both extra sales lie inside May on purpose: were they counted, the total would be 32
            // instead of 30.
            sale(demo::kCentralLocationId, "2024-05-15 11:00:00", "draft");
            sale(demo::kCentralLocationId, "2024-05-15 12:00:00", "final", 1);
            // Sold on the last day of April, paid in May, with change handed back.
            SimSale &late = sale(demo::kCentralLocationId, "2024-04-30 18:00:00");
            late.payments.push_back({s.nextPaymentId++, 6, "", std::nullopt, "2024-05-02 09:00:00", ""});
            // Change is no entry in payments. The payment report makes a separate row of it, dated
            // by the sale and not by the payment.
            late.changeReturn = 1;
        });
    }

    Json get(const std::string &path, const std::string &as = {})
    {
        return body(client().Get(path.c_str(), session(as.empty() ? token : as)));
    }
};

TEST_F(LineReportRoutes, PagesFollowThePeriodBranchAndPageSize)
{
    const std::string may = "/connector/api/product-sell-report?start_date=2024-05-01&end_date=2024-05-31";
    const Json first = get(may);
    // Each sale has one line, so 30 sales give 30 rows, and at the default size of 25 they fill
    // two pages.
    EXPECT_EQ(first.at("meta"), (Json{{"current_page", 1}, {"last_page", 2}, {"per_page", 25}, {"total", 30}}))
        << "drafts and quotations are no sales";
    ASSERT_EQ(first.at("data").size(), 25u);
    // Page one runs from 30 May down to 6 May, which leaves 5 to 1 May for page two.
    EXPECT_EQ(first.at("data").at(0).at("transaction_date"), "2024-05-30 10:00:00") << "newest first";
    EXPECT_EQ(first.at("data").at(0).at("sell_qty"), "2.0000");
    EXPECT_EQ(get(may + "&page=2").at("data").size(), 5u);
    EXPECT_EQ(get(may + "&page=2").at("data").back().at("transaction_date"), "2024-05-01 10:00:00");

    // A page past the end is echoed as asked, not pulled back to the last one, and comes with no
    // rows.
    const Json past = get(may + "&page=9");
    EXPECT_TRUE(past.at("data").empty());
    EXPECT_EQ(past.at("meta").at("current_page"), 9);
    EXPECT_EQ(past.at("meta").at("last_page"), 2);

    // 30 rows at 7 a page need 5 pages, the last with 2 rows.
    EXPECT_EQ(get(may + "&per_page=7").at("meta").at("last_page"), 5);
    EXPECT_EQ(get(may + "&per_page=0").at("meta").at("per_page"), 25) << "a size out of range is ignored";
    EXPECT_EQ(get(may + "&per_page=abc&page=abc").at("meta").at("current_page"), 1);
    EXPECT_EQ(get(may + "&location_id=" + std::to_string(demo::kZona10LocationId)).at("meta").at("total"), 10);
    // The end date covers its whole day: the sale at 10:00 on 10 May counts although the period
    // starts and ends on that date.
    EXPECT_EQ(get("/connector/api/product-sell-report?start_date=2024-05-10&end_date=2024-05-10").at("meta").at("total"), 1);
}

TEST_F(LineReportRoutes, PaymentsCountByTheDayPaidAndChangeIsARefundRow)
{
    const Json may = get("/connector/api/sell-payment-report?start_date=2024-05-01&end_date=2024-05-31");
    // The size is asserted, not just expected, because the lines below read row 0.
    ASSERT_EQ(may.at("data").size(), 1u) << "paid in May for an April sale; the sales without payments list none";
    EXPECT_TRUE(may.at("data").at(0).at("method").is_null());
    EXPECT_EQ(may.at("data").at(0).at("is_return"), 0);
    EXPECT_EQ(may.at("data").at(0).at("amount"), "6.0000");

    // The change goes with the sale's own day.
    const Json april = get("/connector/api/sell-payment-report?start_date=2024-04-30&end_date=2024-04-30");
    // The payment of 6 was made on 2 May and stays out of this one-day period, so the change of 1
    // is the only row.
    ASSERT_EQ(april.at("data").size(), 1u);
    EXPECT_EQ(april.at("data").at(0).at("is_return"), 1);
    EXPECT_EQ(april.at("data").at(0).at("method"), "cash");
    EXPECT_EQ(april.at("data").at(0).at("amount"), "1.0000");
}

TEST_F(LineReportRoutes, TheCashierMayNotReadThem)
{
    const std::string cashier = loginToken(demo::kCashierUser);
    for (const char *report : {"product-purchase", "product-sell", "purchase-payment", "sell-payment"}) {
        SCOPED_TRACE(report);
        const auto res = client().Get((std::string("/connector/api/") + report + "-report").c_str(), session(cashier));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        // The administrator gets 200 from the same address, which shows that the 403 comes from
        // the cashier's permissions and not from a wrong path.
        EXPECT_EQ(client().Get((std::string("/connector/api/") + report + "-report").c_str(), session(token))->status, 200);
    }
}

} // namespace
} // namespace tdx::sim::testing
