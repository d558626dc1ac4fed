// The contacts' balance report as erp-sim answers it: what a customer owes agrees with his
// account, so change handed back over a sale's total is no balance either way.
#include "sim_fixture.h"

namespace tdx::sim::testing {
namespace {

struct ContactReportRoutes : SimTest {
    std::string token;
    int customer = 0;

    void SetUp() override
    {
        SimTest::SetUp();
        token = loginToken(demo::kAdminUser);
        customer = sim.withState([](State &s) {
            s.sales.clear();
            for (const SimContact &c : s.contacts)
                if (c.record.value("type", std::string()) == "customer") return c.id;
            return 0;
        });
    }

    // A sale of `total` to the customer, paid `paid` in cash.
    void sell(double total, double paid)
    {
        sim.withState([&](State &s) {
            SimSale x;
            x.id = s.nextSaleId++;
            x.invoiceNo = "FAC-" + std::to_string(x.id);
            x.locationId = demo::kCentralLocationId;
            x.contactId = customer;
            x.transactionDate = "2024-05-10 10:00:00";
            x.status = "final";
            const SimProduct &p = s.products.front();
            x.lines.push_back({p.id, p.variations.front().id, 1, total});
            x.payments.push_back({s.nextPaymentId++, paid, "cash", std::nullopt, x.transactionDate, ""});
            x.changeReturn = std::max(0.0, paid - total);
            s.sales.push_back(x);
        });
    }

    // What the report says the customer owes, less his opening balance.
    double owed()
    {
        const Json r = row();
        return std::stod(r.value("due", std::string("nan"))) - std::stod(r.value("opening_balance_due", std::string("nan")));
    }

    Json row()
    {
        const Json answer = body(client().Get(
            "/connector/api/customer-supplier-report?start_date=2024-05-01&end_date=2024-05-31&per_page=500",
            session(token)));
        for (const Json &r : answer.at("data"))
            if (r.at("id") == customer) return r;
        ADD_FAILURE() << "no row for the customer";
        return Json::object();
    }
};

TEST_F(ContactReportRoutes, ChangeHandedBackIsNoBalance)
{
    ASSERT_NE(customer, 0);
    struct Case {
        const char *name;
        double total, paid, owed;
    };
    for (const Case &c : {Case{"paid Q 100 for Q 27.75", 27.75, 100, 0}, Case{"paid in part", 50, 20, 30},
                          Case{"paid exactly", 40, 40, 0}}) {
        SCOPED_TRACE(c.name);
        sim.withState([](State &s) { s.sales.clear(); });
        sell(c.total, c.paid);
        EXPECT_NEAR(owed(), c.owed, 0.001);
    }
    // An overpaid sale does not cancel what another sale still owes.
    sim.withState([](State &s) { s.sales.clear(); });
    sell(27.75, 100);
    sell(50, 20);
    EXPECT_NEAR(owed(), 30, 0.001);
}

} // namespace
} // namespace tdx::sim::testing
