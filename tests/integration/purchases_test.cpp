// Purchases against erp-sim over real HTTP: the list and its filters, a registration built from
// the form (what reaches the server, the stock it raises, its refusals answered with HTTP 200),
// a payment on a purchase, and the payment methods and accounts the purchase form offers.
#include "lib/connectivity.h"
#include "lib/erp/catalog.h"
#include "lib/erp/purchases.h"
#include "lib/purchase_totals.h"
#include "sim/seed_catalog.h"
#include "support/qt_print.h"
#include "lib/schemas.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tdx {
namespace {

using sim::demo::kCentralLocationId;
using sim::demo::kZona10LocationId;

// Drives the purchase calls against an in-process ERP simulator and checks both ends: what the
// caller gets back, and what the server received and stored. SetUp logs in, takes a supplier and a
// customer from the seeded contacts and adds a product with 4 units at the central branch. Tests
// start from form(), change what they need, send it through buildNewPurchase and createPurchase,
// then read the server through the small helpers. The simulator starts with purchases of its own,
// so stored counts are compared with a count taken earlier in the test.
struct PurchasesTest : ::testing::Test {
    // The order of these members matters: the initializers below take raw pointers into env and to
    // one another, and members are built from top to bottom. env has to stay first, and
    // connectivity before services.
    test::SimEnv env;
    DeviceNetwork device;
    Connectivity connectivity{env.api.get(), env.events.get(), &device, env.logger.get(), &env.clock};
    SaleServices services{env.api.get(), &connectivity, env.outbox.get(), env.store.get(), env.logger.get()};
    int supplier = 0;  // Molinos Modernos, a supplier only
    int customer = 0;  // a customer only
    int product = 0;
    int variation = 0;

    void SetUp() override
    {
        env.login();
        // The first contact of each type wins, because the zero checks stop later ones from
        // replacing it. A contact of another type is skipped, so the customer found here is one
        // the server must refuse as a supplier. Plain ids are returned, so nothing points into the
        // server state once the call ends.
        std::tie(supplier, customer) = env.sim.withState([](sim::State &s) {
            int sup = 0, cus = 0;
            for (const auto &c : s.contacts) {
                const std::string type = c.record.value("type", std::string());
                if (type == "supplier" && !sup) sup = c.id;
                if (type == "customer" && !cus) cus = c.id;
            }
            return std::pair(sup, cus);
        });
        // The ids are assigned by addProduct, so they are read from the stored product and not
        // from p. The stock entry is keyed by variation and branch; its 4 units are the base of
        // the later expectations, such as 4 + 10 = 14.
        std::tie(product, variation) = env.sim.withState([](sim::State &s) {
            sim::SimProduct p;
            p.name = "Harina de trigo 50 lb";
            p.sku = "TEST-HARINA";
            sim::SimVariation v;
            v.sellPrice = 180;
            v.sellPriceIncTax = 201.6;
            p.variations = {v};
            const sim::SimProduct &stored = s.addProduct(p);
            s.stock[{stored.variations[0].id, kCentralLocationId}] = 4;
            return std::pair(stored.id, stored.variations[0].id);
        });
        // Forget the login's traffic, so that a test looks at requests of its own.
        env.sim.clearRequests();
    }

    // A valid form for one line: 10 units at 150 less 10 % is 10 × 135 = 1350. No payment, tax,
    // shipping or order discount is set, so a test that adds one knows the base it applies to.
    PurchaseForm form(const char *status = "received")
    {
        PurchaseForm f;
        f.locationId = kCentralLocationId;
        f.contactId = supplier;
        f.date = QDate(2024, 5, 2);
        f.status = QString::fromLatin1(status);
        PurchaseFormLine line;
        line.productId = product;
        line.variationId = variation;
        line.qty = 10;
        line.cost = 150;
        line.discountPct = 10;
        f.lines = {line};
        return f;
    }

    // An empty answer from stockOf becomes -999, so a variation the server does not know cannot
    // pass for a stock of 0.
    double stock(int location = kCentralLocationId)
    {
        return env.sim.withState([&](sim::State &s) { return s.stockOf(variation, location).value_or(-999); });
    }
    std::size_t storedPurchases() { return env.sim.withState([](sim::State &s) { return s.purchases.size(); }); }
    // The body of the last purchase the server stored, exactly as the program sent it.
    Json receivedBody() { return env.sim.withState([](sim::State &s) { return s.purchases.back().received; }); }
    // Keeps overwriting the result, so the latest matching GET wins; empty if there was none. The
    // match is on the beginning because the recorded path includes the query string.
    std::string lastPath(const std::string &prefix) const
    {
        std::string path;
        for (const auto &r : env.sim.requests())
            if (r.method == "GET" && r.path.starts_with(prefix)) path = r.path;
        return path;
    }
};

TEST_F(PurchasesTest, ListIsNewestFirstAndSendsOnlyTheSetFilters)
{
    const auto all = blockOn(listPurchases(*env.api));
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(lastPath("/connector/api/purchase"), "/connector/api/purchase");
    // The dates put the year first, so plain comparison follows time. Equal dates are allowed.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].transaction_date, all[i].transaction_date) << "newest first, row " << i;
    // Sets drop the repeats, so the comparisons below ask that each of the three values occurs and
    // that no other does. A missing status goes in as an empty string and breaks the match.
    std::set<QString> statuses, payments;
    for (const Purchase &p : all) {
        EXPECT_GT(p.id, 0);
        ASSERT_TRUE(p.contact.has_value());
        EXPECT_FALSE(p.contact->name.isEmpty());
        ASSERT_TRUE(p.purchase_lines.has_value());
        EXPECT_FALSE(p.purchase_lines->empty());
        EXPECT_GT(p.final_total, 0);
        statuses.insert(p.status.value_or(QString()));
        payments.insert(p.payment_status.value_or(QString()));
    }
    EXPECT_EQ(statuses, (std::set<QString>{QStringLiteral("received"), QStringLiteral("pending"), QStringLiteral("ordered")}));
    EXPECT_EQ(payments, (std::set<QString>{QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("due")}));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Purchase &p) { return dueDate(p).has_value(); }))
        << "some purchases are on credit";

    PurchaseQuery byBranch;
    byBranch.location_id = kZona10LocationId;
    byBranch.per_page = 50;
    const auto zona10 = blockOn(listPurchases(*env.api, byBranch));
    EXPECT_EQ(lastPath("/connector/api/purchase"), "/connector/api/purchase?location_id=2&per_page=50");
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // filter.
    ASSERT_FALSE(zona10.empty());
    for (const Purchase &p : zona10) EXPECT_EQ(p.location_id, kZona10LocationId);

    PurchaseQuery bySupplier;
    bySupplier.contact_id = supplier;
    bySupplier.per_page = 2;
    const auto fromSupplier = blockOn(listPurchases(*env.api, bySupplier));
    // Exactly two rows, so the supplier needs at least two seeded purchases for this page size to
    // be put to use.
    EXPECT_EQ(fromSupplier.size(), 2u);
    for (const Purchase &p : fromSupplier) EXPECT_EQ(p.contact_id, supplier);
}

// The form's totals are what the server stores, and a received purchase is on the shelf at once.
TEST_F(PurchasesTest, ReceivedPurchaseRaisesTheBranchStock)
{
    PurchaseForm f = form();
    f.discountType = QStringLiteral("percentage");
    f.discountAmount = QStringLiteral("10");
    f.taxId = sim::demo::kIvaTaxId;
    f.shipping = QStringLiteral("20");
    f.expenseConcept = QStringLiteral("Descarga");
    f.expenseAmount = QStringLiteral("35.50");
    f.payTermNumber = QStringLiteral("1");
    f.payTermType = QStringLiteral("months");
    f.paidNow = QStringLiteral("500");
    // The form carries just a tax id, so the rate is passed beside it: 12 % of 1215 gives the
    // 145.80 in the sum below.
    const PurchaseTotals shown = purchaseTotals(f, 12);

    // The form has a day but no time. The time given here is joined to it and comes back in
    // transaction_date.
    const Purchase stored = blockOn(createPurchase(*env.api, buildNewPurchase(f, QTime(9, 45, 0))));
    EXPECT_GT(stored.id, 0);
    EXPECT_EQ(stored.final_total, shown.total);
    EXPECT_EQ(shown.total, 1416.3);  // 1350 − 10 % = 1215, + 145.80 tax, + 20, + 35.50
    EXPECT_EQ(stored.status, QStringLiteral("received"));
    // 500 of 1416.30 is paid, hence partial.
    EXPECT_EQ(stored.payment_status, QStringLiteral("partial"));
    EXPECT_EQ(stored.transaction_date, QStringLiteral("2024-05-02 09:45:00"));
    ASSERT_TRUE(stored.contact.has_value());
    EXPECT_EQ(stored.contact->id, supplier);
    // A term of one month from 2 May ends on 2 June.
    EXPECT_EQ(dueDate(stored), QDate(2024, 6, 2));
    EXPECT_EQ(stock(), 14);
    EXPECT_EQ(stock(kZona10LocationId), 0) << "only the receiving branch";

    const Json sent = receivedBody();
    // The text "500" has become a number in one payment line. The method is cash although this
    // form names none, and the missing account is sent as an explicit null.
    EXPECT_EQ(sent["payments"], Json::parse(R"([{"amount": 500.0, "method": "cash", "account_id": null}])"));
    EXPECT_EQ(sent["products"][0]["discount_percent"], 10.0);

    // Goods not yet received change nothing on the shelf, and a bare form sends no extras.
    const Purchase ordered = blockOn(createPurchase(*env.api, buildNewPurchase(form("ordered"), QTime(10, 0, 0))));
    EXPECT_EQ(ordered.payment_status, QStringLiteral("due"));
    EXPECT_EQ(stock(), 14);
    const Json bare = receivedBody();
    for (const char *member : {"payments", "tax_id", "pay_term_number", "pay_term_type", "shipping_details",
                               "additional_expense_key_1", "additional_expense_value_1", "additional_notes", "ref_no"})
        EXPECT_FALSE(bare.contains(member)) << member;
    // Amounts behave differently from the members above: an empty discount or shipping charge is
    // sent as zero and not left out.
    EXPECT_EQ(bare["discount_amount"], 0.0);
    EXPECT_EQ(bare["shipping_charges"], 0.0);
}

TEST_F(PurchasesTest, RefusalsAnsweredWith200AreApiErrorsAndStoreNothing)
{
    struct Case {
        const char *label;
        // A plain function pointer, so the lambdas in the table cannot capture the fixture. The
        // customer id, known once SetUp has run, is handed in as an argument instead.
        void (*change)(PurchaseForm &, int customer);
        const char *message;
    };
    // Each case spoils one thing in an otherwise valid form, so the message can be traced to that
    // one change.
    const Case cases[] = {
        {"a customer is no supplier", [](PurchaseForm &f, int c) { f.contactId = c; },
         "El contacto seleccionado no es un proveedor."},
        {"unknown supplier", [](PurchaseForm &f, int) { f.contactId = 99999; }, "El proveedor seleccionado no existe."},
        {"unknown branch", [](PurchaseForm &f, int) { f.locationId = 77; }, "La sucursal seleccionada no es válida."},
        {"no products", [](PurchaseForm &f, int) { f.lines.clear(); }, "La compra debe tener al menos un producto."},
        {"unknown product", [](PurchaseForm &f, int) { f.lines[0].productId = 987654; }, "Producto desconocido en la compra."},
        {"variation of another product", [](PurchaseForm &f, int) { f.lines[0].variationId = 1; },
         "La variación no pertenece a Harina de trigo 50 lb."},
    };
    const std::size_t before = storedPurchases();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PurchaseForm f = form();
        c.change(f, customer);
        try {
            blockOn(createPurchase(*env.api, buildNewPurchase(f, QTime(9, 0, 0))));
            ADD_FAILURE() << "no failure";
        } catch (const ApiError &e) {
            // The HTTP status was 200; the 400 is what the client reports for a refusal it finds
            // in the body.
            EXPECT_EQ(e.status, 400);
            EXPECT_EQ(e.message.toStdString(), c.message);
            ASSERT_TRUE(e.body.is_array()) << "the whole answer, as the server sent it";
        }
    }
    EXPECT_EQ(storedPurchases(), before);
    EXPECT_EQ(stock(), 4);
}

// A purchase bought on credit is paid later through the transaction payment calls, as a sale is.
TEST_F(PurchasesTest, PaymentOnAPurchase)
{
    const Purchase stored = blockOn(createPurchase(*env.api, buildNewPurchase(form("pending"), QTime(9, 0, 0))));
    ASSERT_GT(stored.id, 0);
    const PaymentInfo before = blockOn(getTransactionPayment(*env.api, *env.logger, stored.id));
    EXPECT_EQ(before.id, stored.id);
    EXPECT_EQ(before.final_total, 1350);
    EXPECT_EQ(before.total_paid, 0);

    PaymentInput payment;
    // The fraction below a cent must not reach the books: the server ends up with 1000, which
    // leaves 350 of the 1350 open.
    payment.amount = 1000.004;
    payment.method = QStringLiteral("bank_transfer");
    payment.account_id = 3;
    const Json answer = blockOn(addTransactionPayment(services, stored.id, payment));
    EXPECT_FALSE(answer.contains("_offline"));

    const PaymentInfo after = blockOn(getTransactionPayment(*env.api, *env.logger, stored.id));
    EXPECT_EQ(after.total_paid, 1000);
    EXPECT_EQ(after.payment_status, QStringLiteral("partial"));
    ASSERT_TRUE(after.payment_lines.has_value());
    ASSERT_EQ(after.payment_lines->size(), 1u);
    EXPECT_EQ(after.payment_lines->at(0).method, QStringLiteral("bank_transfer"));

    payment.amount = 350;
    // The same struct is sent again, and the key is what tells a new payment from a repeat.
    // Clearing it lets the call make a fresh one, so 1000 + 350 settles the purchase.
    payment.idempotency_key.reset();
    blockOn(addTransactionPayment(services, stored.id, payment));
    PurchaseQuery query;
    query.contact_id = supplier;
    const auto listed = blockOn(listPurchases(*env.api, query));
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const Purchase &p) { return p.id == stored.id; });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->payment_status, QStringLiteral("paid"));
}

// The form lists the methods in the business's own order, not sorted by key.
TEST_F(PurchasesTest, PaymentMethodsKeepTheServersOrder)
{
    // Deliberately out of alphabetical order: sorted by key, "advance" would come first, so
    // reading the answer into a sorted container would fail the comparison.
    const std::vector<std::pair<std::string, std::string>> configured = {
        {"cash", "Efectivo"}, {"card", "Tarjeta"}, {"bank_transfer", "Transferencia"},
        {"cheque", "Cheque"}, {"custom_pay_1", "Vale"}, {"advance", "Anticipo"}};
    env.sim.withState([&](sim::State &s) { s.paymentMethods = configured; });
    const PaymentMethodCatalog methods = blockOn(getPaymentMethods(*env.api));
    ASSERT_EQ(methods.entries.size(), configured.size());
    for (std::size_t i = 0; i < configured.size(); ++i) {
        EXPECT_EQ(methods.entries[i].first.toStdString(), configured[i].first) << i;
        EXPECT_EQ(methods.entries[i].second.toStdString(), configured[i].second) << i;
    }
    // What the query cache keeps is the same order.
    EXPECT_EQ(Json(methods).get<PaymentMethodCatalog>(), methods);
}

TEST_F(PurchasesTest, PaymentAccountsReadWithOrWithoutTheDataEnvelope)
{
    const auto wrapped = blockOn(getPaymentAccounts(*env.api));
    ASSERT_FALSE(wrapped.empty());
    // Switches the simulator to an answer without the envelope. The accounts themselves stay the
    // same, so both readings must be equal.
    env.sim.withState([](sim::State &s) { s.paymentAccountsBare = true; });
    const auto bare = blockOn(getPaymentAccounts(*env.api));
    EXPECT_EQ(bare, wrapped);
}

// Answers a damaged or unusual server may send: read without crashing, never a made-up purchase.
TEST_F(PurchasesTest, UnusualAnswersAreReadWithoutCrashing)
{
    // Plants a canned answer with HTTP 200 for the purchase path. Setting the method keeps an
    // answer meant for the list from being given to a POST, and the other way round.
    const auto reply = [this](std::string method, std::string body) {
        sim::Fault f = sim::Fault::reply("/connector/api/purchase", 200, std::move(body), "application/json", 1);
        f.method = std::move(method);
        env.sim.addFault(f);
    };
    // Of the five elements null and 7 are no records and are dropped, which leaves three rows. In
    // the first, the id and total written as text are converted, and the null contact and the text
    // in place of lines do not spoil the row.
    reply("GET", R"({"data": [{"id": "12", "final_total": "99.5000", "contact": null, "purchase_lines": "none"},
                              null, 7, {"id": 3.5}, {}]})");
    const auto rows = blockOn(listPurchases(*env.api));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 12);
    EXPECT_EQ(rows[0].final_total, 99.5);
    EXPECT_EQ(rows[1].id, 0) << "3.5 is no id";

    // No list at all is a failed read, never "no purchases".
    for (const char *body : {R"({"message": "ok"})", R"([])", R"({"data": "nada"})"}) {
        reply("GET", body);
        EXPECT_THROW(blockOn(listPurchases(*env.api)), ValidationError) << body;
    }
    // A readable refusal is an ApiError, unlike the malformed answers above, so callers can tell
    // "not allowed" from "not understood".
    reply("GET", R"({"success": false, "msg": "Sin acceso"})");
    EXPECT_THROW(blockOn(listPurchases(*env.api)), ApiError);

    // This record comes without a data envelope and with its id as text; both are accepted.
    reply("POST", R"({"id": "40", "ref_no": "OC-40", "final_total": "10"})");
    const Purchase bareRecord = blockOn(createPurchase(*env.api, buildNewPurchase(form(), QTime(9, 0, 0))));
    EXPECT_EQ(bareRecord.id, 40);
    EXPECT_EQ(bareRecord.ref_no, QStringLiteral("OC-40"));

    // The error outweighs the data: the answer also holds an id, and returning purchase 41 would
    // report a refused purchase as stored.
    reply("POST", R"({"error": {"message": "Período contable cerrado"}, "data": {"id": 41}})");
    try {
        blockOn(createPurchase(*env.api, buildNewPurchase(form(), QTime(9, 0, 0))));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message, QStringLiteral("Período contable cerrado"));
    }
}

} // namespace
} // namespace tdx
