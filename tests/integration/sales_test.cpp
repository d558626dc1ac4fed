// Sale submission, its offline fallback and the other sales calls against erp-sim.
#include "lib/config.h"
#include "lib/connectivity.h"
#include "lib/erp/sales.h"
#include "support/qt_print.h"
#include "support/sim_env.h"

#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>

namespace tdx {
namespace {

using sim::demo::kCentralLocationId;
using sim::demo::kZona10LocationId;

// Exercises sales, payments, the cash register and card terminals against an in-process ERP
// simulator, with the weight on recording each sale or payment once even when answers are lost.
// Given services, createSell and addTransactionPayment send the request or put it in the outbox,
// and env.sync replays the outbox later under the same idempotency key, by which the server
// recognises a repeat. Tests pick the route with connectivity.markDown(), with a null connectivity
// or with planted faults, then compare the caller's result, the queue, the request log and the
// server's state. SetUp provides 5 units of one product.
struct SalesTest : ::testing::Test {
    test::SimEnv env;
    DeviceNetwork device;
    Connectivity connectivity{env.api.get(), env.events.get(), &device, env.logger.get(), &env.clock};
    // Holds plain pointers to connectivity and to parts of env, so it must be declared after both.
    // A test may copy it and change one member; the copy still works on the same outbox and store.
    SaleServices services{env.api.get(), &connectivity, env.outbox.get(), env.store.get(), env.logger.get()};
    int product = 0;
    int variation = 0;

    void SetUp() override
    {
        env.login();
        // A product of our own with a known stock at the central branch.
        std::tie(product, variation) = env.sim.withState([](sim::State &s) {
            sim::SimProduct p;
            p.name = "Café molido 454 g";
            p.sku = "TEST-CAFE";
            sim::SimVariation v;
            v.sellPrice = 40;
            v.sellPriceIncTax = 44.8;
            p.variations = {v};
            const sim::SimProduct &stored = s.addProduct(p);
            // These 5 units are the starting point of the stock checks: two sales of 2 leave 1,
            // and a sale of 6 is one too many.
            s.stock[{stored.variations[0].id, sim::demo::kCentralLocationId}] = 5;
            return std::pair(stored.id, stored.variations[0].id);
        });
        env.sim.clearRequests();
    }

    // A cash sale paid in full, by default 2 × 44.8 = 89.6. For a sale on credit or a draft,
    // replace payments with an empty list. No idempotency key is set, so createSell has to make
    // one for each call.
    SellInput sale(double quantity = 2, double price = 44.8)
    {
        SellInput in;
        in.location_id = kCentralLocationId;
        in.contact_id = 1;
        in.transaction_date = QStringLiteral("2024-05-01 10:15:00");
        in.products = {{product, variation, quantity, price}};
        in.payments = std::vector<SellPaymentLine>{{quantity * price, QStringLiteral("cash"), std::nullopt}};
        return in;
    }

    // Tests index into this list and count on the oldest item coming first.
    std::vector<OutboxItem> queued() { return blockOn(env.outbox->all()); }
    // Overselling can make a real stock negative, so the mark for an empty answer is far below the
    // -1 that a test expects.
    double stock()
    {
        return env.sim.withState([this](sim::State &s) { return s.stockOf(variation, kCentralLocationId).value_or(-999); });
    }
    // The simulator starts without sales, so a test may compare this with 0 and expect the first
    // sale to get id 1.
    std::size_t storedSales() { return env.sim.withState([](sim::State &s) { return s.sales.size(); }); }
    // Idempotency keys of the sale requests the server received, in order.
    std::vector<std::string> sentKeys() const
    {
        // A request without a key adds an empty string instead of being skipped, so it shows up as
        // a mismatch.
        std::vector<std::string> keys;
        for (const auto &r : env.sim.requests())
            if (r.method == "POST" && r.path == "/connector/api/sell")
                keys.push_back(r.json()["sells"][0].value("idempotency_key", std::string()));
        return keys;
    }
    // Leaves out the reads that follow a login. They may arrive after SetUp cleared the log, and
    // an exact comparison would then depend on timing.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto &r : env.sim.requests())
            if (!isSessionFollowUp(r.path)) out.push_back(r.method + " " + r.path);
        return out;
    }
    // The login's own follow-up reads (permissions, FEL settings) may land after it returns.
    static bool isSessionFollowUp(const std::string &path)
    {
        return path == "/connector/api/user/loggedin" || path == "/api/pos/fel/config";
    }
    // The body of the last request of that method and path (query included).
    Json lastBody(const std::string &method, const std::string &path) const
    {
        // Stays null when no request matched, and a later match replaces an earlier one. The path
        // is compared whole.
        Json body;
        for (const auto &r : env.sim.requests())
            if (r.method == method && r.path == path) body = r.json();
        return body;
    }
    // Beyond version and variant, the key must survive a round trip as text. QUuid also reads
    // forms with braces or capitals but prints lower case without braces here, so such a key would
    // differ from its own printout.
    static bool isV4(const std::string &key)
    {
        const QUuid id = QUuid::fromString(QString::fromStdString(key));
        return !id.isNull() && id.version() == QUuid::Random && id.variant() == QUuid::DCE &&
               id.toString(QUuid::WithoutBraces).toStdString() == key;
    }
    // Writes into the server's state without passing through the client. It works on a copy, so
    // the caller's object gets no id and can serve as the template for the next sale. Ids count up
    // from 1, and a sale without lines is given one.
    void addSale(sim::SimSale s)
    {
        env.sim.withState([&s](sim::State &st) {
            s.id = st.nextSaleId++;
            if (s.lines.empty()) s.lines = {{101, 101, 1, 10}};
            st.sales.push_back(s);
        });
    }
};

TEST_F(SalesTest, OnlineSaleIsConfirmedAndEachCallHasItsOwnKey)
{
    const Sell first = blockOn(createSell(services, sale()));
    const Sell second = blockOn(createSell(services, sale()));
    EXPECT_GT(first.id, 0);
    EXPECT_GT(second.id, first.id) << "the same cart sold twice is two sales";
    EXPECT_FALSE(first.offline);
    EXPECT_EQ(first.final_total, 89.6);
    EXPECT_EQ(first.payment_status, QStringLiteral("paid"));
    EXPECT_TRUE(queued().empty());
    // Two sales of 2 units each: 5 − 4 = 1.
    EXPECT_EQ(stock(), 1);

    const auto keys = sentKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
    for (const auto &k : keys) EXPECT_TRUE(isV4(k)) << k;

    // The request body: one sale in `sells`, its money rounded to cents.
    Json body;
    // The null check keeps the first matching request and ignores the second sale.
    for (const auto &r : env.sim.requests())
        if (r.method == "POST" && r.path == "/connector/api/sell" && body.is_null()) body = r.json();
    ASSERT_EQ(body["sells"].size(), 1u);
    const Json &sent = body["sells"][0];
    EXPECT_EQ(sent["location_id"], kCentralLocationId);
    EXPECT_EQ(sent["status"], "final");
    EXPECT_EQ(sent["payments"][0]["amount"], 89.6);
    // In a sale an absent account is left out altogether, while a separate payment on a
    // transaction sends it as null.
    EXPECT_FALSE(sent["payments"][0].contains("account_id"));
    EXPECT_EQ(sent["products"][0]["variation_id"], variation);
}

TEST_F(SalesTest, RefusalsReachTheCallerAndQueueNothing)
{
    // A lambda cannot capture a data member by name, so the id is copied into a local first.
    const auto refusedProduct = product;
    env.sim.withState([refusedProduct](sim::State &s) { s.refusedProducts[refusedProduct] = "Producto bloqueado por auditoría"; });
    struct Case {
        const char *name;
        SellInput input;
        std::string message;
    };
    SellInput blocked = sale(1);
    // One unit more than the 5 in stock. It starts out with the blocked product as well, so the
    // next line moves it past that check to let the stock check answer.
    SellInput tooMany = sale(6);
    tooMany.products[0].product_id = 777777;  // not a blocked id; the variation decides the stock
    const std::vector<Case> cases = {
        {"refused product", blocked, "Producto bloqueado por auditoría"},
        {"more than the stock", tooMany,
         "Stock insuficiente para Café molido 454 g en Sucursal Central (disponible: 5)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            blockOn(createSell(services, c.input));
            ADD_FAILURE() << "no failure";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status, 400);
            EXPECT_EQ(e.message.toStdString(), c.message);
        }
    }
    // A refusal is a final answer. If it were queued, the replay would send a sale the server has
    // already turned down.
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(storedSales(), 0u);
    EXPECT_EQ(stock(), 5);

    // A suspended draft takes no stock, so it is not refused for it.
    SellInput draft = tooMany;
    draft.status = QStringLiteral("draft");
    draft.is_suspend = 1;
    draft.payments = std::vector<SellPaymentLine>{};
    EXPECT_GT(blockOn(createSell(services, draft)).id, 0);

    // A business that allows overselling takes the sale and goes below zero.
    env.sim.withState([](sim::State &s) { s.business.allowOverselling = true; });
    EXPECT_GT(blockOn(createSell(services, tooMany)).id, 0);
    // 5 − 6 = −1, which also shows that the draft of 6 units before it took nothing.
    EXPECT_EQ(stock(), -1);
}

TEST_F(SalesTest, ServerKnownDownQueuesWithoutARequest)
{
    // From here on createSell considers the server unreachable and goes straight to the outbox.
    connectivity.markDown();
    SellInput in = sale();
    // An optional field, set to show that it reaches the queued payload too.
    in.commission_agent = 3;
    const Sell result = blockOn(createSell(services, in));
    EXPECT_TRUE(paths().empty()) << "no request at all";

    const auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(result.offline);
    // An offline sale has no server id yet, so it carries the id of its outbox row negated. Server
    // ids are positive, so the two cannot be confused.
    EXPECT_EQ(result.id, -items[0].id);
    EXPECT_EQ(items[0].kind, kOutboxSell);
    EXPECT_EQ(items[0].meta, Json::object());
    EXPECT_EQ(items[0].tenant, QString::fromLatin1(sim::demo::kTenant));
    const Json &payload = items[0].payload;
    ASSERT_EQ(payload["sells"].size(), 1u);
    const std::string key = payload["sells"][0]["idempotency_key"];
    EXPECT_TRUE(isV4(key)) << key;
    // The key is made inside createSell and the caller's input does not receive it. Copying it
    // over lets the whole payload be compared, not just single fields.
    in.idempotency_key = QString::fromStdString(key);
    EXPECT_EQ(payload, (Json{{"sells", Json::array({Json(in)})}}));
    EXPECT_EQ(stock(), 5);
}

TEST_F(SalesTest, DroppedConnectionQueuesAndEveryReplayCarriesTheSameKey)
{
    env.sim.addFault(sim::Fault::drop("/connector/api/sell"));  // until cleared: Qt resends once
    const Sell result = blockOn(createSell(services, sale()));
    EXPECT_TRUE(result.offline);
    auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(result.id, -items[0].id);
    const std::string key = items[0].payload["sells"][0]["idempotency_key"];
    // Unlike the case of a server known to be down, a request did go out before the sale was
    // queued.
    ASSERT_FALSE(sentKeys().empty());
    EXPECT_EQ(storedSales(), 0u);

    // A second sale for the same cart while down: another key.
    const Sell other = blockOn(createSell(services, sale()));
    EXPECT_TRUE(other.offline);
    items = queued();
    ASSERT_EQ(items.size(), 2u);
    // The second row belongs to the second sale, since the queue is in order of arrival.
    const std::string otherKey = items[1].payload["sells"][0]["idempotency_key"];
    EXPECT_NE(otherKey, key);

    blockOn(env.sync->sync());  // still dropped: nothing stored, nothing lost
    EXPECT_EQ(queued().size(), 2u);
    env.sim.clearFaults();
    blockOn(env.sync->sync());
    EXPECT_TRUE(queued().empty());

    const auto stored = env.sim.withState([](sim::State &s) {
        std::vector<std::string> keys;
        for (const auto &x : s.sales) keys.push_back(x.idempotencyKey);
        return keys;
    });
    // The order counts as well: the replay stores the sales in the order in which they were
    // queued.
    EXPECT_EQ(stored, (std::vector<std::string>{key, otherKey}));
    // Every request for the first sale, direct or replayed, carried its one key.
    const auto keys = sentKeys();
    // One direct attempt, one replay while still dropped and one that gets through make three. It
    // is a lower bound because the transport may resend on a dropped connection.
    EXPECT_GE(std::count(keys.begin(), keys.end(), key), 3);
    for (const auto &k : keys) EXPECT_TRUE(k == key || k == otherKey) << k;
}

// A sale sent without a final answer may be stored on the server: it is queued with its key,
// never reported as failed, and the transport never sends it a second time by itself. The
// replay settles it once.
TEST_F(SalesTest, SalesInDoubtAreQueuedAndStoredOnce)
{
    struct Case {
        const char *name;
        sim::Fault fault;
        bool storedAtOnce;  // the server kept the first request
    };
    const std::string path = "/connector/api/sell";
    // Limits the fault to a single POST. The first attempt meets it and the replay finds a working
    // server.
    auto once = [](sim::Fault f) {
        f.method = "POST";
        f.times = 1;
        return f;
    };
    // What these answers share is that none of them proves what became of the sale. That includes
    // a 200 whose body is no sale, or whose id is a fraction or too large to be an id. Only in the
    // case cut after the commit is the sale already stored.
    const std::vector<Case> cases = {
        {"connection cut before the route", once(sim::Fault::drop(path)), false},
        {"connection cut after the commit", once(sim::Fault::dropAfterCommit(path)), true},
        {"502 from a gateway", once(sim::Fault::reply(path, 502, R"({"message":"Bad gateway"})")), false},
        {"503", once(sim::Fault::reply(path, 503, "Servicio no disponible", "text/plain")), false},
        {"504", once(sim::Fault::reply(path, 504, "")), false},
        {"a portal's page with 200", once(sim::Fault::reply(path, 200, "<html>Inicie sesión</html>", "text/html")), false},
        {"an id that names nothing", once(sim::Fault::reply(path, 200, R"([{"id":57.5}])")), false},
        {"an id out of range", once(sim::Fault::reply(path, 200, R"({"id":1e300})")), false},
        {"a write redirected away",
         once(sim::Fault::reply(path, 307, "", "text/plain")), false},
    };
    // Nine cases sell one unit each; with the 5 units from SetUp the later ones would be refused
    // for lack of stock, which is a different outcome from being in doubt.
    env.sim.withState([this](sim::State &st) { st.stock[{variation, kCentralLocationId}] = 100; });
    // Each case is copied because the redirect gets its target filled in below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault.status == 307) c.fault.location = "http://127.0.0.1:8787/connector/api/sell";
        env.sim.clearRequests();
        // Sales pile up from one case to the next, so the count is taken afresh for each.
        const std::size_t before = storedSales();
        env.sim.addFault(c.fault);
        SaleServices online = services;
        online.connectivity = nullptr;  // always try the server
        const Sell result = blockOn(createSell(online, sale(1)));
        EXPECT_TRUE(result.offline) << "the cashier is told it will be sent";
        ASSERT_EQ(queued().size(), 1u);
        const std::string key = queued()[0].payload["sells"][0]["idempotency_key"];
        EXPECT_EQ(sentKeys(), std::vector<std::string>{key}) << "sent once, never resent by the transport";
        EXPECT_EQ(storedSales(), before + (c.storedAtOnce ? 1 : 0));

        // Both paths end at one more sale. If the first request was lost, the replay stores it; if
        // it was committed, the server finds the key and adds nothing.
        blockOn(env.sync->sync());
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(storedSales(), before + 1) << "one sale for the key";
        // A replay that meets an already stored sale counts as success, not as an error of the
        // sync.
        EXPECT_EQ(env.sync->lastError(), std::nullopt);
    }
}

// Refusals are refusals, whatever shape the server gives them: the caller hears the server's
// words and nothing is queued or stored.
TEST_F(SalesTest, EveryRefusalShapeReachesTheCaller)
{
    // status is what the server sends and reported is what the ApiError carries. They differ when
    // a refusal comes with HTTP 200, which is reported as 400.
    struct Case {
        int status;
        const char *body;
        int reported;
        const char *message;
    };
    // Real error statuses are kept. A 500 with a message counts as a refusal, while the 502, 503
    // and 504 of the test above leave the sale in doubt. A refusal without any text, as with
    // success 0, gets the client's own wording.
    const Case cases[] = {
        {200, R"({"success":false,"msg":"La caja está cerrada."})", 400, "La caja está cerrada."},
        {200, R"({"error":"Token de tienda inválido"})", 400, "Token de tienda inválido"},
        {200, R"({"success":0})", 400, "El servidor rechazó la operación."},
        {200, R"({"ok":false,"msg":"Mantenimiento"})", 400, "Mantenimiento"},
        {422, R"({"message":"El campo contact_id es obligatorio."})", 422, "El campo contact_id es obligatorio."},
        {500, R"({"message":"Error interno"})", 500, "Error interno"},
    };
    SaleServices online = services;
    // Without connectivity no remembered outage can divert the sale to the outbox, so each planted
    // answer is really read.
    online.connectivity = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        sim::Fault f = sim::Fault::reply("/connector/api/sell", c.status, c.body);
        f.times = 1;
        env.sim.addFault(f);
        try {
            blockOn(createSell(online, sale(1)));
            ADD_FAILURE() << "no failure";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.status, c.reported);
            EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(storedSales(), 0u);
}

// A payment carries its own key: a replay after a lost answer records it once.
TEST_F(SalesTest, PaymentsInDoubtAreRecordedOnce)
{
    // A sale of 100 with nothing paid, so the count of payments starts at 0 and the four payments
    // of 10 stay well within the balance.
    SellInput credit = sale(2, 50);
    credit.payments = std::vector<SellPaymentLine>{};
    const std::int64_t id = blockOn(createSell(services, credit)).id;
    const std::string path = "/connector/api/transaction/" + std::to_string(id) + "/payment";
    auto paymentKeys = [this, &path] {
        std::vector<std::string> keys;
        for (const auto &r : env.sim.requests())
            if (r.method == "POST" && r.path == path) keys.push_back(r.json().value("idempotency_key", std::string()));
        return keys;
    };
    auto recorded = [this, id] { return env.sim.withState([id](sim::State &s) { return s.saleById(int(id))->payments.size(); }); };

    // The three ways to lose an answer: after the server recorded the payment, before it did, and
    // through a 503.
    for (sim::Fault f : {sim::Fault::dropAfterCommit(path), sim::Fault::drop(path), sim::Fault::reply(path, 503, "")}) {
        SCOPED_TRACE(sim::faultKindName(f.kind));
        f.times = 1;
        f.method = "POST";
        env.sim.addFault(f);
        // Cleared for each round, so the keys compared below are one direct request and one
        // replay.
        env.sim.clearRequests();
        const std::size_t before = recorded();
        const Json answer = blockOn(addTransactionPayment(services, id, {10, QStringLiteral("cash"), std::nullopt}));
        // The marker is the entire answer, so a caller must not look for payment data in it.
        EXPECT_EQ(answer, (Json{{"_offline", true}}));
        const auto sent = paymentKeys();
        ASSERT_EQ(sent.size(), 1u) << "sent once";
        EXPECT_TRUE(isV4(sent[0])) << sent[0];
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(queued()[0].payload.value("idempotency_key", std::string()), sent[0]) << "queued with the same key";

        blockOn(env.sync->sync());
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(recorded(), before + 1);
        EXPECT_EQ(paymentKeys(), (std::vector<std::string>{sent[0], sent[0]}));
    }
    // Two payments of the same amount are two payments: each has its own key.
    blockOn(addTransactionPayment(services, id, {10, QStringLiteral("cash"), std::nullopt}));
    // Three from the loop and this one. Matching payments by amount instead of by key would have
    // swallowed it.
    EXPECT_EQ(recorded(), 4u);
}

TEST_F(SalesTest, AFailedEnqueueReachesTheCallerAndNothingIsRecorded)
{
    blockOn(env.outbox->count());  // the table exists
    // The trigger aborts each insert into the outbox, as a full disk might, while reading and
    // counting still work.
    env.sql->execute(Outbox::kAddress, QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON outbox "
                                                      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;"));
    connectivity.markDown();
    // With no request sent and no row written, the sale exists nowhere. Returning an offline
    // result here would tell the cashier it will be sent when it would be lost.
    EXPECT_ANY_THROW(blockOn(createSell(services, sale())));
    PaymentInput pay{10, QStringLiteral("cash"), std::nullopt};
    EXPECT_ANY_THROW(blockOn(addTransactionPayment(services, 1, pay)));

    // Queued after a lost answer, too.
    env.sim.addFault(sim::Fault::drop("/connector/api/sell"));
    SaleServices online = services;
    online.connectivity = nullptr;
    EXPECT_ANY_THROW(blockOn(createSell(online, sale())));

    // None of the three attempts left a row behind.
    EXPECT_EQ(blockOn(env.outbox->count()), 0);
    EXPECT_EQ(storedSales(), 0u);
}

TEST_F(SalesTest, ListSellsHidesQuotationsAndProformas)
{
    // The template for the others. Each variant changes what sets it apart, and the comments at
    // the end of the lines give the ids that addSale hands out.
    sim::SimSale base;
    base.locationId = kCentralLocationId;
    base.contactId = 2;
    base.status = "final";
    base.transactionDate = "2024-05-02 09:00:00";
    addSale(base);  // 1: a sale
    sim::SimSale quotation = base;
    quotation.isQuotation = 1;
    quotation.status = "draft";
    addSale(quotation);  // 2
    sim::SimSale proforma = base;
    proforma.subStatus = "Proforma";
    proforma.status = "draft";
    addSale(proforma);  // 3
    // Still has status final, so the sub-status alone must be enough to hide it. It is also in
    // lower case, while the proforma's begins with a capital.
    sim::SimSale crmQuote = base;
    crmQuote.subStatus = "quotation";
    addSale(crmQuote);  // 4
    sim::SimSale other = base;
    other.transactionDate = "2024-05-03 18:30:00";
    other.locationId = kZona10LocationId;
    addSale(other);  // 5

    std::vector<std::int64_t> ids;
    for (const Sell &s : blockOn(listSells(*env.api))) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 1})) << "newest first, only sales";

    SellQuery q;
    q.location_id = kCentralLocationId;
    // Start and end are the same day and the sale at 09:00 is found, so the end date includes that
    // whole day's morning. Sale 5 is ruled out by its branch and by its date.
    q.start_date = QStringLiteral("2024-05-02");
    q.end_date = QStringLiteral("2024-05-02");
    q.per_page = 50;
    q.order_by_date = QStringLiteral("asc");
    env.sim.clearRequests();
    const auto central = blockOn(listSells(*env.api, q));
    ASSERT_EQ(central.size(), 1u);
    EXPECT_EQ(central[0].id, 1);
    ASSERT_TRUE(central[0].contact);
    EXPECT_EQ(central[0].contact->name, QStringLiteral("María José García López"));
    // Compared as one exact string, which fixes the names, the order and the absence of filters
    // that were not set.
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /connector/api/sell?location_id=1&start_date=2024-05-02&end_date="
                                                "2024-05-02&per_page=50&order_by_date=asc"});

    // One sale by id is read whatever its kind.
    EXPECT_EQ(blockOn(getSellById(*env.api, 2)).is_quotation, 1);
    try {
        blockOn(getSellById(*env.api, 999));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 404);
    }
}

TEST_F(SalesTest, HeldSalesAreTheSuspendedDraftsOfTheBranch)
{
    // Sales 2, 3 and 4 each break one condition: suspended, branch or draft status.
    sim::SimSale held;
    held.locationId = kCentralLocationId;
    held.contactId = 1;
    held.status = "draft";
    held.isSuspend = 1;
    held.transactionDate = "2024-05-02 09:00:00";
    addSale(held);  // 1
    sim::SimSale draft = held;
    draft.isSuspend = 0;
    addSale(draft);  // 2: a draft nobody suspended
    sim::SimSale elsewhere = held;
    elsewhere.locationId = kZona10LocationId;
    addSale(elsewhere);  // 3
    sim::SimSale final = held;
    final.status = "final";
    addSale(final);  // 4
    sim::SimSale later = held;
    later.transactionDate = "2024-05-02 11:00:00";
    addSale(later);  // 5

    std::vector<std::int64_t> ids;
    for (const Sell &s : blockOn(listHeldSales(*env.api, kCentralLocationId))) ids.push_back(s.id);
    // Newest first: 11:00 comes before 09:00.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 1}));
    // The query asks for drafts of the branch but says nothing about suspension. Sale 2 matches it
    // and must be dropped after the answer arrives.
    EXPECT_EQ(paths(), std::vector<std::string>{
                           "GET /connector/api/sell?status=draft&location_id=1&per_page=100&order_by_date=desc"});
}

// The steps build on each other: the register is opened first, the sale is held, charged and
// attached, and the register is closed last. Attaching needs an open register, as the failed
// attempt near the end shows.
TEST_F(SalesTest, HeldSaleChargedThroughTheRegister)
{
    const Json opened = blockOn(openCashRegister(*env.api, {kCentralLocationId, 150.5}));
    const auto registerId = openedRegisterId(opened);
    // An assertion, because the id is dereferenced further down.
    ASSERT_TRUE(registerId);

    SellInput suspended = sale(3);
    suspended.status = QStringLiteral("draft");
    suspended.is_suspend = 1;
    suspended.payments = std::vector<SellPaymentLine>{};
    const Sell held = blockOn(createSell(services, suspended));
    ASSERT_GT(held.id, 0);
    EXPECT_EQ(stock(), 5) << "a suspended sale takes no stock";
    EXPECT_EQ(blockOn(listHeldSales(*env.api, kCentralLocationId)).size(), 1u);

    // The same 3 units, now with their payment and without the draft settings. Sending this for
    // the held id turns the draft into a sale.
    SellInput charge = sale(3);
    charge.location_id = 0;  // not sent
    env.sim.clearRequests();
    const Sell charged = blockOn(updateSell(*env.api, *env.logger, held.id, charge));
    EXPECT_EQ(charged.id, held.id);
    EXPECT_EQ(charged.payment_status, QStringLiteral("paid"));
    const Json sent = lastBody("PUT", "/connector/api/sell/" + std::to_string(held.id));
    EXPECT_FALSE(sent.contains("location_id"));
    EXPECT_FALSE(sent.contains("sells")) << "the sale itself, not wrapped";
    // The units leave the shelf when the sale is charged, not when it is held: 5 − 3 = 2.
    EXPECT_EQ(stock(), 2);
    EXPECT_TRUE(blockOn(listHeldSales(*env.api, kCentralLocationId)).empty());

    blockOn(attachSaleToRegister(*env.api, charged.id));
    // Sent means that the close reached the server, whose register is checked next.
    EXPECT_EQ(blockOn(closeCashRegister(services, *registerId, 0)), CloseDelivery::Sent);
    const auto [attached, status] = env.sim.withState([id = held.id](sim::State &s) {
        return std::pair(s.saleById(int(id))->registerId, s.registers.at(0).status);
    });
    EXPECT_EQ(attached, int(*registerId));
    EXPECT_EQ(status, "close");

    // With no register open the ERP refuses the link in the body.
    try {
        blockOn(attachSaleToRegister(*env.api, charged.id));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message, QStringLiteral("No tienes una caja abierta."));
    }

    // Updating past the stock is refused and leaves the sale as it was.
    SellInput tooMany = sale(9);
    // 9 is refused however the stock is counted: 2 are on the shelf, and even with the 3 this sale
    // already holds there are just 5.
    EXPECT_THROW(blockOn(updateSell(*env.api, *env.logger, held.id, tooMany)), ApiError);
    EXPECT_EQ(stock(), 2);
}

TEST_F(SalesTest, PaymentsChangeTheStatusAndGoToTheOutboxWhenDown)
{
    SellInput credit = sale(2, 50);
    credit.payments = std::vector<SellPaymentLine>{};
    const std::int64_t id = blockOn(createSell(services, credit)).id;
    PaymentInfo info = blockOn(getTransactionPayment(*env.api, *env.logger, id));
    EXPECT_EQ(info.final_total, 100);
    EXPECT_EQ(info.payment_status, QStringLiteral("due"));

    // 40.004 is recorded as 40, which leaves exactly 60 for the second payment to settle.
    const Json answer = blockOn(addTransactionPayment(services, id, {40.004, QStringLiteral("card"), 2}));
    EXPECT_EQ(answer["data"]["payment_status"], "partial");

    connectivity.markDown();
    // Cleared after the earlier traffic, so an empty list below proves that the queued payment
    // sent nothing.
    env.sim.clearRequests();
    const Json queuedAnswer = blockOn(addTransactionPayment(services, id, {60, QStringLiteral("cash"), std::nullopt}));
    EXPECT_EQ(queuedAnswer, (Json{{"_offline", true}}));
    EXPECT_TRUE(paths().empty());
    const auto items = queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, kOutboxPayment);
    const std::string key = items[0].payload.value("idempotency_key", std::string());
    EXPECT_TRUE(isV4(key)) << key;
    // The payload is the request body alone, with the null account included. The transaction id is
    // kept in meta because it belongs in the request's path.
    EXPECT_EQ(items[0].payload,
              (Json{{"amount", 60.0}, {"method", "cash"}, {"account_id", nullptr}, {"idempotency_key", key}}));
    EXPECT_EQ(items[0].meta, (Json{{"transactionId", id}}));
    EXPECT_EQ(items[0].tenant, QString::fromLatin1(sim::demo::kTenant));

    // The replay goes ahead even though this test's connectivity was marked down.
    blockOn(env.sync->sync());
    EXPECT_TRUE(queued().empty());
    info = blockOn(getTransactionPayment(*env.api, *env.logger, id));
    EXPECT_EQ(info.payment_status, QStringLiteral("paid"));
    EXPECT_EQ(info.total_paid, 100);
    ASSERT_TRUE(info.payment_lines);
    EXPECT_EQ(info.payment_lines->at(0).amount, 40) << "sent rounded to cents";
}

TEST_F(SalesTest, MalformedPaymentSummariesAndRefusalsFail)
{
    // The status is null. The summary is rejected as a whole, so a caller never gets one with an
    // unknown payment state.
    env.sim.addFault(sim::Fault::reply("/connector/api/transaction/7/payment", 200,
                                       R"({"data":{"id":7,"final_total":"100.00","payment_status":null,"total_paid":"0.00"}})"));
    EXPECT_THROW(blockOn(getTransactionPayment(*env.api, *env.logger, 7)), ValidationError);
    bool logged = false;
    // Looks through the whole log, since other entries may stand before or after the one wanted.
    for (const LogEntry &e : env.logger->entries()) logged |= e.scope == "payment-info" && e.level == LogLevel::Error;
    EXPECT_TRUE(logged);

    // A payment refused with HTTP 200 is a failure, not a recorded payment.
    env.sim.clearFaults();
    sim::Fault refusal = sim::Fault::reply("/connector/api/transaction/8/payment", 200,
                                           R"({"success":false,"msg":"El pago excede el saldo pendiente."})");
    // The fault is for the POST that records a payment, not for a GET on the same path.
    refusal.method = "POST";
    env.sim.addFault(refusal);
    try {
        blockOn(addTransactionPayment(services, 8, {10, QStringLiteral("cash"), std::nullopt}));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message, QStringLiteral("El pago excede el saldo pendiente."));
    }
    EXPECT_TRUE(queued().empty());
}

TEST_F(SalesTest, TerminalsChargeOrDecline)
{
    const TerminalList list = blockOn(getTerminals(*env.api));
    EXPECT_TRUE(list.enabled);
    ASSERT_EQ(list.terminals.size(), 2u);
    EXPECT_EQ(list.terminals[0].name, QStringLiteral("Terminal Caja 1"));

    struct Case {
        double amount;
        bool declineAll;
        bool success;
    };
    // The simulator declines 25.13 for its amount. The last case repeats the approved 25.00, so
    // its refusal can come from the switch alone.
    for (const Case c : {Case{25.00, false, true}, Case{25.13, false, false}, Case{25.00, true, false}}) {
        SCOPED_TRACE(c.amount);
        env.sim.withState([c](sim::State &s) { s.declineAllCharges = c.declineAll; });
        const ChargeResult r = blockOn(chargeTerminal(*env.api, {list.terminals[0].id, c.amount, QStringLiteral("GTQ"), {}}));
        EXPECT_EQ(r.success, c.success);
        // A declined card is an ordinary result without an id, so callers must check success and
        // not wait for an exception.
        EXPECT_EQ(r.id.has_value(), c.success);
        if (!c.success) {
            EXPECT_EQ(r.message, QStringLiteral("Tarjeta rechazada por el emisor."));
        }
    }
    // An unknown terminal is an error of the request, not a decision about the card, and therefore
    // throws.
    EXPECT_THROW(blockOn(chargeTerminal(*env.api, {99, 10, std::nullopt, {}})), ApiError);
}

} // namespace
} // namespace tdx
