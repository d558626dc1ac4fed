// Purchases as erp-sim answers them: totals computed like the ERP, refusals with HTTP 200 and a
// list, payments on a purchase beside those on sales, and the controls the purchase tests use.
#include "sim_fixture.h"
#include "sim/seed_catalog.h"
#include "sim/seed_purchases.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace tdx::sim::testing {
namespace {

// Holds what a valid purchase needs: an administrator's session, a supplier, and a product with
// its variation, all looked up in the seed instead of written as fixed ids. Tests build a body
// with purchase, changing only the fields they are about, and send it with post. They then check
// the answer, the simulator's state, or both.
struct PurchaseRoutes : SimTest {
    std::string token;
    int supplier = 0;
    int product = 0, variation = 0;

    void SetUp() override
    {
        SimTest::SetUp();
        token = loginToken(demo::kAdminUser);
        // The lambda returns plain ids, so the fixture keeps no pointer into the state once
        // withState has returned.
        std::tie(supplier, product, variation) = sim.withState([](State &s) {
            int sup = 0;
            // The loop does not stop at the first match, so the last supplier in the list is the
            // one used. With no supplier in the seed the id would stay 0.
            for (const auto &c : s.contacts)
                if (c.record.value("type", std::string()) == "supplier") sup = c.id;
            // The product must keep stock, because one test measures how a purchase changes it.
            // The seed has to hold such a product with at least one variation, as the result is
            // used directly.
            auto p = std::find_if(s.products.begin(), s.products.end(), [](const SimProduct &x) { return x.enableStock; });
            const int vid = p->variations.front().id;
            // Gives the pair of variation and branch a known stock entry. Tests compare with the
            // amount read beforehand, so they do not depend on the 50.
            s.stock[{vid, demo::kCentralLocationId}] = 50;
            return std::tuple(sup, p->id, vid);
        });
    }

    // A valid received purchase of 10 units at 150.00, so 1500.00 before anything is added. Keys
    // in extra replace whole top-level fields and are not merged into them: an extra "products"
    // drops the default line entirely.
    Json purchase(Json extra = Json::object())
    {
        Json body = {{"location_id", demo::kCentralLocationId},
                     {"contact_id", supplier},
                     {"transaction_date", "2024-05-02 09:00:00"},
                     {"status", "received"},
                     {"products", Json::array({{{"product_id", product}, {"variation_id", variation},
                                                {"quantity", 10}, {"purchase_price", "150.00"}}})}};
        for (auto &[k, v] : extra.items()) body[k] = v;
        return body;
    }

    httplib::Result post(const Json &body, const std::string &as = {})
    {
        return postJson("/connector/api/purchase", body, session(as.empty() ? token : as));
    }
};

TEST_F(PurchaseRoutes, TotalsAreComputedLikeTheErp)
{
    // The expected amounts are strings because the route sends totals as text with two decimals.
    struct Case {
        const char *label;
        Json extra;
        const char *beforeTax, *tax, *total;
    };
    // In the second case 10 x 150 is 1500, the line discount of 10% leaves 1350 and the purchase
    // discount of 10% leaves 1215. The tax of 145.80 is 12% of that, and the charges 20 + 35.50 +
    // 4.50 add 60 untaxed, which makes 1420.80. Amounts are sent both as numbers and as text, and
    // both must be read. In the third case the discount of 5000 exceeds the 1500 of the lines, so
    // base and tax are 0 and only the shipping of 12.25 remains.
    const Case cases[] = {
        {"plain", Json::object(), "1500.00", "0.00", "1500.00"},
        {"line discount, percentage discount, tax, charges",
         {{"discount_type", "percentage"}, {"discount_amount", "10"}, {"tax_id", demo::kIvaTaxId},
          {"shipping_charges", 20}, {"additional_expense_value_1", "35.50"}, {"additional_expense_value_2", 4.5},
          {"products", Json::array({{{"product_id", 0}, {"variation_id", 0}, {"quantity", 10}, {"purchase_price", 150},
                                     {"discount_percent", 10}}})}},
         "1215.00", "145.80", "1420.80"},
        {"fixed discount above the lines stops at 0", {{"discount_type", "fixed"}, {"discount_amount", 5000},
                                                       {"tax_id", demo::kIvaTaxId}, {"shipping_charges", "12.25"}},
         "0.00", "0.00", "12.25"},
    };
    // Taken by copy, because the table is const and the body is changed below.
    for (Case c : cases) {
        SCOPED_TRACE(c.label);
        // A case with lines of its own has 0 for both ids in the table, so the fixture's ids are
        // written over them. The other cases keep the line that purchase() supplies.
        if (c.extra.contains("products")) {
            c.extra["products"][0]["product_id"] = product;
            c.extra["products"][0]["variation_id"] = variation;
        }
        auto res = post(purchase(c.extra));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const Json data = body(res).at("data");
        EXPECT_EQ(data.at("total_before_tax"), c.beforeTax);
        EXPECT_EQ(data.at("tax_amount"), c.tax);
        EXPECT_EQ(data.at("final_total"), c.total);
        // No payment is sent in these cases, so each purchase is still owed, even the one whose
        // goods come to 0, since its shipping remains.
        EXPECT_EQ(data.at("payment_status"), "due");
        EXPECT_EQ(data.at("type"), "purchase");
    }
}

TEST_F(PurchaseRoutes, RefusalsAre200ListsAndStoreNothing)
{
    // Purchase count and stock are read before the refusals and compared after them, so a case
    // that answered with an error but still stored something would show.
    const std::size_t before = sim.withState([](State &s) { return s.purchases.size(); });
    const double stockBefore = sim.withState([this](State &s) { return s.stockOf(variation, demo::kCentralLocationId).value_or(0); });
    struct Case {
        const char *label;
        Json extra;
        const char *message;
    };
    // Each case spoils one thing in an otherwise valid purchase, so the message can only come from
    // that field. The term case adds a number of 30 without its unit, and the payment case an
    // amount without a method.
    const Case cases[] = {
        {"unknown branch", {{"location_id", 99}}, "La sucursal seleccionada no es válida."},
        {"branch as text that is no number", {{"location_id", "central"}}, "La sucursal seleccionada no es válida."},
        {"customer", {{"contact_id", 1}}, "El contacto seleccionado no es un proveedor."},
        {"no products", {{"products", Json::array()}}, "La compra debe tener al menos un producto."},
        {"products not a list", {{"products", "harina"}}, "La compra debe tener al menos un producto."},
        {"unknown status", {{"status", "final"}}, "El estado de la compra no es válido."},
        {"unknown tax", {{"tax_id", 77}}, "El impuesto seleccionado no existe."},
        {"term without unit", {{"pay_term_number", 30}}, "La unidad del plazo de pago no es válida."},
        {"payment without method", {{"payments", Json::array({{{"amount", 10}}})}}, "El método de pago es obligatorio."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto res = post(purchase(c.extra));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // The status alone does not tell a refusal from a success. A client has to look at the
        // shape: a refusal is a list holding an error object, while a stored purchase is an object
        // with "data".
        EXPECT_EQ(body(res), Json::array({{{"error", {{"message", c.message}}}}}));
    }
    EXPECT_EQ(sim.withState([](State &s) { return s.purchases.size(); }), before);
    EXPECT_EQ(sim.withState([this](State &s) { return s.stockOf(variation, demo::kCentralLocationId).value_or(0); }), stockBefore);

    // Without the permission it is an HTTP refusal, as for every other write.
    auto res = post(purchase(), loginToken(demo::kCashierUser));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
}

// Transaction ids name a sale or a purchase: both kinds take payments through the same route,
// each under its own permission.
TEST_F(PurchaseRoutes, PaymentsOnPurchasesBesideSales)
{
    auto sale = postJson("/connector/api/sell",
                         {{"sells", Json::array({{{"location_id", demo::kCentralLocationId}, {"contact_id", 1},
                                                  {"products", Json::array({{{"product_id", product}, {"variation_id", variation},
                                                                             {"quantity", 1}, {"unit_price", 5}}})}}})}},
                         session(token));
    ASSERT_TRUE(sale);
    // The sell route answers with a list, one entry per sale sent, unlike the purchase route with
    // its "data" object.
    const int saleId = body(sale).at(0).at("id").get<int>();
    auto created = post(purchase({{"payments", Json::array({{{"amount", "500"}, {"method", "cash"}, {"account_id", nullptr}}})}}));
    ASSERT_TRUE(created);
    const Json stored = body(created).at("data");
    const int purchaseId = stored.at("id").get<int>();
    // The payment route gets nothing but the id, so a sale and a purchase sharing one could not be
    // told apart.
    EXPECT_NE(purchaseId, saleId);
    // 500 of 1500 is paid at this point.
    EXPECT_EQ(stored.at("payment_status"), "partial");

    const std::string path = "/connector/api/transaction/" + std::to_string(purchaseId) + "/payment";
    auto info = client().Get(path.c_str(), session(token));
    ASSERT_TRUE(info);
    // The totals show that each id led to its own transaction: 1500.00 for the purchase, 5.00 for
    // the sale of one unit at 5.
    EXPECT_EQ(body(info).at("data").at("final_total"), "1500.00");
    EXPECT_EQ(body(info).at("data").at("total_paid"), "500.00");
    auto saleInfo = client().Get(("/connector/api/transaction/" + std::to_string(saleId) + "/payment").c_str(), session(token));
    ASSERT_TRUE(saleInfo);
    EXPECT_EQ(body(saleInfo).at("data").at("final_total"), "5.00");

    const std::string cashier = loginToken(demo::kCashierUser);
    // Sent to the very path the administrator uses below, so only the permission differs.
    auto refused = postJson(path, {{"amount", 100}, {"method", "cash"}}, session(cashier));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << "a cashier takes payments on sales, not to suppliers";

    // 500 paid at creation and 1000 now cover the 1500 exactly, which turns the status from
    // partial to paid.
    auto paid = postJson(path, {{"amount", 1000}, {"method", "cheque"}}, session(token));
    ASSERT_TRUE(paid);
    EXPECT_EQ(body(paid).at("data").at("payment_status"), "paid");
    // Purchases from the seed are found by the same lookup as those stored through the route.
    auto seeded = client().Get(("/connector/api/transaction/" + std::to_string(kFirstSeedPurchaseId) + "/payment").c_str(),
                               session(token));
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->status, 200);
    auto unknown = client().Get("/connector/api/transaction/424242/payment", session(token));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_F(PurchaseRoutes, ReceivedStockAndTheRecordedBody)
{
    // Reads the state anew on each call, so it can be used before and after each purchase.
    const auto stockNow = [this] {
        return sim.withState([this](State &s) { return s.stockOf(variation, demo::kCentralLocationId).value_or(0); });
    };
    const double before = stockNow();
    // A pending purchase has not arrived and leaves the stock alone; the received one that follows
    // adds its 10 units.
    post(purchase({{"status", "pending"}}));
    EXPECT_EQ(stockNow(), before);
    post(purchase());
    EXPECT_EQ(stockNow(), before + 10);

    // Both purchases carry the same date, far in the future, which puts them ahead of the others
    // when sorted by date. FAC-PROV-881 is stored second, so it decides how a tie is ordered.
    post(purchase({{"ref_no", "FAC-PROV-880"}, {"transaction_date", "2099-01-01 10:00:00"}}));
    const Json sent = purchase({{"ref_no", "FAC-PROV-881"}, {"transaction_date", "2099-01-01 10:00:00"}});
    ASSERT_EQ(post(sent)->status, 200);
    // This control lists purchases in the order stored, seeded ones first, so back() is the one
    // just sent. The purchase route further down sorts the newest first instead.
    auto listed = body(client().Get("/__sim/purchases"));
    const Json last = listed.at("data").back();
    EXPECT_EQ(last.at("received"), sent) << "the body as the client sent it";
    EXPECT_EQ(last.at("status"), "received");
    EXPECT_TRUE(listed.at("data").front().at("received").is_null()) << "seeded";

    auto mine = body(client().Get("/connector/api/purchase?per_page=1", session(token)));
    ASSERT_EQ(mine.at("data").size(), 1u);
    EXPECT_EQ(mine.at("data").at(0).at("ref_no"), "FAC-PROV-881") << "the newest first (same date: the last stored)";
}

// A purchase sent without a reference gets the next free "OC-" number, never one a seeded
// purchase already carries.
TEST_F(PurchaseRoutes, ANewPurchaseNumberIsNotOneAlreadyInUse)
{
    // Copies the references out of the state, so the set can grow below without touching the
    // simulator.
    std::set<std::string> used = sim.withState([](State &s) {
        std::set<std::string> refs;
        for (const SimPurchase &p : s.purchases) refs.insert(p.refNo);
        return refs;
    });
    // With no seeded reference to run into, the test would prove much less.
    ASSERT_FALSE(used.empty());
    for (int i = 0; i < 2; ++i) {
        auto created = post(purchase());
        ASSERT_TRUE(created);
        const std::string ref = body(created).at("data").at("ref_no").get<std::string>();
        EXPECT_TRUE(ref.rfind("OC-", 0) == 0) << ref;
        // insert reports false for a reference already in the set. As each new one is added, the
        // second purchase is also checked against the first.
        EXPECT_TRUE(used.insert(ref).second) << ref << " was already in use";
    }
}

// The methods go out in the business's order, not sorted; the accounts in either shape.
TEST_F(PurchaseRoutes, PaymentMethodOrderAndAccountShape)
{
    auto methods = client().Get("/connector/api/payment-methods", session(token));
    ASSERT_TRUE(methods);
    // The order is compared by position in the raw text, so it does not depend on how a parsed
    // object arranges its keys.
    const std::string &text = methods->body;
    EXPECT_LT(text.find("\"cash\""), text.find("\"card\""));
    EXPECT_LT(text.find("\"card\""), text.find("\"cheque\""));
    EXPECT_LT(text.find("\"cheque\""), text.find("\"bank_transfer\""));

    // By default the accounts come as a list under "data"; with "bare" set, the list itself is the
    // whole answer.
    EXPECT_TRUE(body(client().Get("/connector/api/payment-accounts", session(token))).at("data").is_array());
    // The switch takes a real boolean, so the text "yes" is refused.
    auto bad = client().Patch("/__sim/payment-accounts", R"({"bare": "yes"})", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    auto set = client().Patch("/__sim/payment-accounts", R"({"bare": true})", "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    const Json bare = body(client().Get("/connector/api/payment-accounts", session(token)));
    ASSERT_TRUE(bare.is_array());
    EXPECT_FALSE(bare.empty());
    // The reset must restore the wrapped shape. The test logs in again afterwards instead of
    // relying on the session from before it.
    sim.reset();
    token = loginToken(demo::kAdminUser);
    EXPECT_TRUE(body(client().Get("/connector/api/payment-accounts", session(token))).is_object()) << "a reset forgets it";
}

} // namespace
} // namespace tdx::sim::testing
