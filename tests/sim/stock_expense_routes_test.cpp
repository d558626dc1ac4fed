// Expenses and stock moves as erp-sim answers them: the three shapes of whom an expense was for,
// refusals with HTTP 200 and a list that store nothing, and adjustments and transfers changing
// the stock that the product list reads.
#include "sim_fixture.h"
#include "sim/seed_stock_expenses.h"

#include <algorithm>
#include <tuple>

namespace tdx::sim::testing {
namespace {

// Drives the expense, stock-adjustment and stock-transfer routes over HTTP and compares the
// answers with the simulator's own state, read through withState. SetUp logs in as the admin and
// sets the stock of one product to 10 at the central location and 1 at the other, and the stock
// figures in the tests follow from those two numbers. Requests go out with the admin's token
// unless post is given another one.
struct StockExpenseRoutes : SimTest {
    std::string token;
    int product = 0, variation = 0;

    void SetUp() override
    {
        SimTest::SetUp();
        token = loginToken(demo::kAdminUser);
        // Takes the first product that tracks stock, and its first variation. The ids leave the
        // callback as a pair of plain values, which tie spreads over the two members.
        std::tie(product, variation) = sim.withState([](State &s) {
            auto p = std::find_if(s.products.begin(), s.products.end(), [](const SimProduct &x) { return x.enableStock; });
            const int vid = p->variations.front().id;
            // Overwrites whatever the seed holds for this variation, so the sums in the tests do
            // not depend on seeded stock.
            s.stock[{vid, demo::kCentralLocationId}] = 10;
            s.stock[{vid, demo::kZona10LocationId}] = 1;
            return std::pair(p->id, vid);
        });
    }

    Json get(const std::string &path) { return body(client().Get(path.c_str(), session(token))); }
    // Expects status 200 even for a refused write, because these routes refuse with 200 and a
    // list. A request that should get another status has to use postJson directly.
    Json post(const std::string &path, const Json &in, const std::string &as = {})
    {
        auto res = postJson(path, in, session(as.empty() ? token : as));
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : std::string("no answer"));
        return body(res);
    }
    // One product line priced at 12.50, so a quantity of 3 is worth 37.50. The price is sent as
    // text, the quantity as a number.
    Json lines(double quantity) const
    {
        return Json::array({{{"product_id", product}, {"variation_id", variation}, {"quantity", quantity}, {"unit_price", "12.50"}}});
    }
    // A missing stock row reads as -999, a figure no test expects, so it cannot pass for a stock
    // of zero.
    double stockAt(int location)
    {
        return sim.withState([&](State &s) { return s.stockOf(variation, location).value_or(-999); });
    }
    // The whole body of a refusal: a list of one object, [{"error": {"message": ...}}]. Comparing
    // against it also proves that nothing else was sent along.
    static Json refusal(const char *message) { return Json::array({{{"error", {{"message", message}}}}}); }
};

TEST_F(StockExpenseRoutes, ExpensesListWhomTheyWereForInEveryShapeTheErpUses)
{
    const Json list = get("/connector/api/expense?per_page=50");
    const Json &rows = list.at("data");
    // Stops the test here when rows are missing, since front() and back() below need a list that
    // is not empty.
    ASSERT_GE(rows.size(), 5u);
    // The dates are compared as text, which orders them by time as long as they are written from
    // year down to second. Only the two ends of the list are checked.
    EXPECT_GE(rows.front().at("transaction_date"), rows.back().at("transaction_date")) << "newest first";
    // One flag for each shape: an object, an explicit null, and no key at all. The seeded expenses
    // must show all three at least once.
    bool record = false, null = false, absent = false;
    for (const Json &r : rows) {
        if (!r.contains("expense_for")) absent = true;
        else if (r.at("expense_for").is_null()) null = true;
        else {
            record = true;
            EXPECT_FALSE(r.at("expense_for").contains("name")) << "the user nests first name and surname only";
            EXPECT_TRUE(r.at("expense_for").at("surname").is_string());
        }
    }
    EXPECT_TRUE(record && null && absent);
    const Json cats = get("/connector/api/expense-categories");
    EXPECT_EQ(cats.at("data").at(0).at("name"), "Alquiler");
    // With per_page=-1 the answer must hold every expense of location 2, so its size is checked
    // against a count made directly on the state.
    EXPECT_EQ(get("/connector/api/expense?location_id=2&per_page=-1").at("data").size(),
              sim.withState([](State &s) { return std::count_if(s.expenses.begin(), s.expenses.end(), [](const SimExpense &e) { return e.locationId == 2; }); }));
}

TEST_F(StockExpenseRoutes, AnExpensePaidInCashIsPaidAndARefusalStoresNothing)
{
    // The payment covers the full 150, which makes the expense paid. The one posted further down
    // for 80.5 carries no payment and so stays due.
    const Json paid = post("/connector/api/expense", {{"location_id", 1}, {"final_total", 150}, {"transaction_date", "2026-12-01 10:00:00"},
                                                       {"expense_category_id", 2}, {"expense_for", demo::kCashierId},
                                                       {"payment", Json::array({{{"method", "cash"}, {"amount", 150}, {"account_id", nullptr}}})}});
    const Json &e = paid.at("data");
    EXPECT_EQ(e.at("final_total"), "150.00");
    EXPECT_EQ(e.at("payment_status"), "paid");
    EXPECT_EQ(e.at("expense_category").at("name"), "Servicios (luz, agua, internet)");
    EXPECT_EQ(e.at("expense_for").at("first_name"), "Luis");
    EXPECT_LT(e.at("id").get<int>(), kFirstSeedExpenseId) << "new expenses share the transactions' ids";
    const Json due = post("/connector/api/expense", {{"location_id", 2}, {"final_total", "80.5"}});
    EXPECT_EQ(due.at("data").at("payment_status"), "due");
    EXPECT_TRUE(due.at("data").at("expense_for").is_null());

    // Counted after the two accepted expenses, so any growth from here on could only come from a
    // request that should have been refused.
    const std::size_t before = sim.withState([](State &s) { return s.expenses.size(); });
    struct Case {
        Json in;
        const char *message;
    };
    // Each case spoils one thing and keeps the rest valid, so the message can be tied to it: an
    // unknown location, a negative total, an unknown category, an unknown user, a payment without
    // a method.
    const Case cases[] = {
        {{{"location_id", 9}, {"final_total", 1}}, "La sucursal seleccionada no es válida."},
        {{{"location_id", 1}, {"final_total", -1}}, "El monto del gasto no es válido."},
        {{{"location_id", 1}, {"final_total", 1}, {"expense_category_id", 99}}, "La categoría de gasto seleccionada no existe."},
        {{{"location_id", 1}, {"final_total", 1}, {"expense_for", 99}}, "El usuario seleccionado no existe."},
        {{{"location_id", 1}, {"final_total", 1}, {"payment", Json::array({{{"amount", 1}}})}}, "El método de pago es obligatorio."},
    };
    for (const Case &c : cases) EXPECT_EQ(post("/connector/api/expense", c.in), refusal(c.message)) << c.message;
    EXPECT_EQ(sim.withState([](State &s) { return s.expenses.size(); }), before);
    // A missing permission is answered with a real 403 and not with a list, so this goes around
    // post, which would fail on the status.
    auto forbidden = postJson("/connector/api/expense", {{"location_id", 1}, {"final_total", 1}}, session(loginToken(demo::kCashierUser)));
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->status, 403);
}

TEST_F(StockExpenseRoutes, AdjustmentsAndTransfersMoveTheStockTheCatalogReads)
{
    // Takes 3 of the 10 units at location 1, leaving 7, at a value of 3 x 12.50 = 37.50.
    const Json adjusted = post("/connector/api/stock-adjustment",
                               {{"location_id", 1}, {"adjustment_type", "abnormal"}, {"transaction_date", "2026-12-01 10:00:00"}, {"products", lines(3)}});
    EXPECT_EQ(adjusted.at("data").at("final_total"), "37.50");
    EXPECT_EQ(adjusted.at("data").at("stock_adjustment_lines").size(), 1u);
    EXPECT_EQ(stockAt(1), 7);
    // The stock report reads the new figure.
    const Json report = get("/connector/api/product-stock-report?location_id=1&product_id=" + std::to_string(product));
    ASSERT_FALSE(report.at("data").empty()) << report.dump();
    // The report sends the stock as text; it is compared as a number so that the count of decimals
    // does not matter.
    EXPECT_EQ(std::stod(report.at("data").at(0).at("stock").get<std::string>()), 7);

    // A completed transfer moves both ends at once: 7 - 4 = 3 at the origin and 1 + 4 = 5 at the
    // destination.
    const Json moved = post("/connector/api/stock-transfer",
                            {{"location_id", 1}, {"transfer_location_id", 2}, {"status", "completed"}, {"products", lines(4)}});
    EXPECT_EQ(moved.at("data").at("sell_lines").at(0).at("quantity"), "4.00");
    EXPECT_EQ(stockAt(1), 3);
    EXPECT_EQ(stockAt(2), 5);
    // In transit only the origin changes: location 2 goes from 5 to 3, while location 1 stays at
    // 3.
    post("/connector/api/stock-transfer", {{"location_id", 2}, {"transfer_location_id", 1}, {"status", "in_transit"}, {"products", lines(2)}});
    EXPECT_EQ(stockAt(2), 3) << "goods on the road left the origin";
    EXPECT_EQ(stockAt(1), 3) << "and have not reached the destination";

    // The transfer in transit was posted last, so it must head the list.
    const Json newest = get("/connector/api/stock-transfer?per_page=50").at("data");
    EXPECT_EQ(newest.at(0).at("status"), "in_transit");
    const Json adjustments = get("/connector/api/stock-adjustment?per_page=50").at("data");
    // The adjustment posted above has a type, so a null one can only come from the seed.
    bool untyped = false;
    for (const Json &a : adjustments) untyped = untyped || a.at("adjustment_type").is_null();
    EXPECT_TRUE(untyped) << "the demo lists one adjustment without a type";
}

TEST_F(StockExpenseRoutes, StockMoveRefusalsAre200ListsAndLeaveTheStock)
{
    struct Case {
        const char *path;
        Json in;
        const char *message;
    };
    // A null message marks a lack of stock. Both such cases ask for one unit more than there is:
    // 11 of 10 at location 1, and 2 of 1 at location 2.
    const Case cases[] = {
        {"/connector/api/stock-adjustment", {{"location_id", 1}, {"adjustment_type", "normal"}, {"products", Json::array()}},
         "El ajuste debe tener al menos un producto."},
        {"/connector/api/stock-adjustment", {{"location_id", 1}, {"adjustment_type", "robo"}, {"products", lines(1)}}, "El tipo de ajuste no es válido."},
        {"/connector/api/stock-adjustment", {{"location_id", 1}, {"adjustment_type", "normal"}, {"products", lines(11)}},
         nullptr},  // more than there is
        {"/connector/api/stock-transfer", {{"location_id", 1}, {"transfer_location_id", 1}, {"status", "completed"}, {"products", lines(1)}},
         "Origen y destino deben ser distintos."},
        {"/connector/api/stock-transfer", {{"location_id", 1}, {"transfer_location_id", 7}, {"status", "completed"}, {"products", lines(1)}},
         "La sucursal de destino no es válida."},
        {"/connector/api/stock-transfer", {{"location_id", 2}, {"transfer_location_id", 1}, {"status", "completed"}, {"products", lines(2)}},
         nullptr},
    };
    for (const Case &c : cases) {
        const Json answer = post(c.path, c.in);
        // Stops at an answer that is not a list, since an accepted write returns an object and
        // at(0) would throw on it.
        ASSERT_TRUE(answer.is_array()) << answer.dump();
        const std::string message = answer.at(0).at("error").at("message");
        // For a lack of stock only the opening words are compared: rfind with position 0 finds the
        // text at the very start or not at all.
        if (c.message) EXPECT_EQ(message, c.message);
        else EXPECT_EQ(message.rfind("No hay stock suficiente de ", 0), 0u) << message;
    }
    EXPECT_EQ(stockAt(1), 10);
    EXPECT_EQ(stockAt(2), 1);
    // No request in this test is accepted, so 7 is the number of adjustments and transfers the
    // seed holds together. Adding a seeded row of either kind means changing it.
    EXPECT_EQ(sim.withState([](State &s) { return s.stockAdjustments.size() + s.stockTransfers.size(); }), 7u);
}

}  // namespace
}  // namespace tdx::sim::testing
