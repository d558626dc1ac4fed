// The best sellers and the stock-adjustment totals as erp-sim answers them: the period, the
// branch and the limit of the request, quotations left out, and the permission each needs.
#include "sim_fixture.h"

namespace tdx::sim::testing {
namespace {

// Checks how the best-seller report filters and ranks sales, and that it and the adjustment report
// refuse a user without the permission. SetUp logs in as the admin and replaces the seeded sales
// with six of its own, so the expected totals come from those rows alone. The tests fetch a report
// with get, and units reduces it to its totals.
struct StockReportRoutes : SimTest {
    std::string token;

    void SetUp() override
    {
        SimTest::SetUp();
        token = loginToken(demo::kAdminUser);
        sim.withState([](State &s) {
            s.sales.clear();
            // Units per product: the third 30, the first 20 (two branches), the second 10.
            const auto sale = [&s](int location, const char *date, std::size_t product, double qty, int quotation = 0) {
                SimSale x;
                // Takes the id from the state's own counter, so later sales cannot reuse it.
                x.id = s.nextSaleId++;
                x.locationId = location;
                x.transactionDate = date;
                x.status = "final";
                x.isQuotation = quotation;
                const SimProduct &p = s.products.at(product);
                x.lines.push_back({p.id, p.variations.front().id, qty, 5});
                s.sales.push_back(x);
            };
            sale(demo::kCentralLocationId, "2024-05-02 10:00:00", 2, 30);
            sale(demo::kCentralLocationId, "2024-05-03 10:00:00", 0, 12);
            // Falls in the last minute of the period, so it counts only if end_date covers its
            // whole day. Without it the first product would have 12 units, not 20.
            sale(demo::kZona10LocationId, "2024-05-31 23:59:00", 0, 8);
            sale(demo::kCentralLocationId, "2024-05-04 10:00:00", 1, 10);
            // The 99 units here and in the next sale are there to be noticed: either one let
            // through would lift the second product from 10 to 109 and to the top.
            sale(demo::kCentralLocationId, "2024-05-04 11:00:00", 1, 99, 1);  // a quotation
            sale(demo::kCentralLocationId, "2024-06-01 00:00:01", 1, 99);     // after the period
        });
    }

    Json get(const std::string &path, const std::string &as = {})
    {
        return body(client().Get(path.c_str(), session(as.empty() ? token : as)));
    }
    // Keeps the order of the answer, so comparing the result checks the ranking as well as the
    // sums.
    static std::vector<double> units(const Json &answer)
    {
        std::vector<double> out;
        for (const Json &r : answer.at("data")) out.push_back(std::stod(r.at("total_unit_sold").get<std::string>()));
        return out;
    }
};

TEST_F(StockReportRoutes, TrendingFollowsThePeriodBranchAndLimit)
{
    const std::string may = "/connector/api/trending-products-report?start_date=2024-05-01&end_date=2024-05-31";
    EXPECT_EQ(units(get(may)), (std::vector<double>{30, 20, 10}));
    EXPECT_EQ(units(get(may + "&limit=2")), (std::vector<double>{30, 20}));
    EXPECT_EQ(units(get(may + "&limit=abc")).size(), 3u) << "a limit that is no number is ignored";
    // Only the 8 units sold at this branch remain; the 12 sold at the central one must not be
    // added.
    EXPECT_EQ(units(get(may + "&location_id=" + std::to_string(demo::kZona10LocationId))), (std::vector<double>{8}));
    const Json first = get(may).at("data").at(0);
    EXPECT_TRUE(first.at("product").is_string());
    EXPECT_TRUE(first.at("unit").is_string());
}

TEST_F(StockReportRoutes, EachReportNeedsItsPermission)
{
    // The cashier holds a valid token, so the 403 is about permission, and the admin's 200 on the
    // same path shows that the route itself answers.
    const std::string cashier = loginToken(demo::kCashierUser);
    for (const char *path : {"/connector/api/trending-products-report", "/connector/api/stock-adjustment-report"}) {
        EXPECT_EQ(client().Get(path, session(cashier))->status, 403) << path;
        EXPECT_EQ(client().Get(path, session(token))->status, 200) << path;
    }
}

} // namespace
} // namespace tdx::sim::testing
