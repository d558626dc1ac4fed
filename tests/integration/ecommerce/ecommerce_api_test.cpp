// The online store's calls against erp-sim over real HTTP: pages and their filters, the status
// tables in the order sent, the order status machine, the one sale per order, the store
// catalogue writes, and every read meeting a hostile answer.
#include "lib/ecommerce/ecommerce_api.h"
#include "lib/schemas.h"
#include "sim/fault.h"
#include "support/qt_print.h"
#include "support/sim_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace tdx {
namespace {

using namespace ecommerce;

// Drives the online store's client against a simulated ERP and checks the parsed answers, the
// bodies sent and the way failures surface. After login the request log is emptied, so posts()
// returns only the test's own writes, while orderIn() looks into the simulator's state to find an
// order to work on. Faults placed on a path replace or drop the server's answer, which is how
// lost, malformed and oversized replies are produced. Steps within a test build on each other: an
// order moves through its statuses, and product counts are compared with a page read at the start.
struct EcommerceApiTest : ::testing::Test {
    test::SimEnv env;
    EcommerceApi api{*env.api};

    void SetUp() override
    {
        env.login();
        env.sim.clearRequests();
    }

    // The first seeded order in `status`.
    int orderIn(const char *status)
    {
        // Orders that already have a sale are skipped, so a paid one found here can still be
        // turned into its first sale. The result is 0 when nothing matches.
        return env.sim.withState([&](sim::State &s) {
            for (const auto &o : s.ecommerce.orders)
                if (o.status == status && !o.transactionId) return o.id;
            return 0;
        });
    }

    std::vector<sim::LoggedRequest> posts(const std::string &prefix) const
    {
        // Collects everything but GET, so PUT and DELETE requests count too. The path only has to
        // begin with the prefix, which lets one prefix cover the calls for all orders.
        std::vector<sim::LoggedRequest> out;
        for (const auto &r : env.sim.requests())
            if (r.method != "GET" && r.path.starts_with(prefix)) out.push_back(r);
        return out;
    }
};

TEST_F(EcommerceApiTest, OrdersPageFiltersAndStatusTables)
{
    OrderQuery q;
    q.per_page = 10;
    const OrdersPage first = blockOn(api.orders(q));
    ASSERT_EQ(first.data.size(), 10u);
    EXPECT_EQ(first.meta.current_page, 1);
    EXPECT_EQ(first.meta.per_page, 10);
    EXPECT_GT(first.meta.total, 10);
    // Rounds up for a page size of 10: a total of 23 gives 32 / 10 = 3 pages, and a total of 20
    // gives 29 / 10 = 2.
    EXPECT_EQ(first.meta.last_page, (first.meta.total + 9) / 10);
    // Newest first, judged on neighbouring pairs. Equal times are allowed, and an order without a
    // date counts as an empty string, so it may only come last.
    for (std::size_t i = 1; i < first.data.size(); ++i)
        EXPECT_GE(first.data[i - 1].created_at.value_or(QString()), first.data[i].created_at.value_or(QString()));
    ASSERT_EQ(first.statuses.size(), 8u);
    EXPECT_EQ(first.statuses.front(), std::pair(QStringLiteral("pending"), QStringLiteral("Pendiente")));
    EXPECT_EQ(first.payment_statuses.size(), 4u);

    // The same query goes on with its page size of 10; only the status filter is new.
    q.status = QStringLiteral("paid");
    q.page = 1;
    const OrdersPage paid = blockOn(api.orders(q));
    // An empty page would let the loop below pass without checking a single order.
    ASSERT_FALSE(paid.data.empty());
    for (const Order &o : paid.data) EXPECT_EQ(o.status, QStringLiteral("paid"));

    OrderQuery bySearch;
    bySearch.search = QStringLiteral("CARLOS");
    const OrdersPage found = blockOn(api.orders(bySearch));
    ASSERT_FALSE(found.data.empty());
    // The search was typed in capitals, so a match on this name shows that letter case is ignored.
    for (const Order &o : found.data) EXPECT_EQ(o.customer_name, QStringLiteral("Carlos Ramírez"));
}

TEST_F(EcommerceApiTest, StatusTablesKeepTheServersOrder)
{
    // Out of alphabetical order on purpose: a sorted map would turn it around.
    env.sim.addFault(sim::Fault::reply(
        "/connector/api/ecommerce/orders", 200,
        R"({"data": [], "meta": {"current_page": 1, "last_page": 1, "per_page": 25, "total": 0},
            "statuses": {"shipped": "Enviado", "delivered": "Entregado", "cancelled": "Cancelado", "b": 7},
            "payment_statuses": {"refunded": "Reembolsado", "failed": "Fallido"}})",
        "application/json", 1));
    const OrdersPage page = blockOn(api.orders({}));
    std::vector<QString> keys;
    for (const auto &[k, label] : page.statuses) keys.push_back(k);
    // The "b" entry is missing because its label is a number: a bad label drops that one entry and
    // leaves the rest of the table usable.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("shipped"), QStringLiteral("delivered"), QStringLiteral("cancelled")}));
    ASSERT_EQ(page.payment_statuses.size(), 2u);
    EXPECT_EQ(page.payment_statuses[0].first, QStringLiteral("refunded"));
}

TEST_F(EcommerceApiTest, StatusMachineRefusesIllegalMovesAndKeepsTracking)
{
    const int pending = orderIn("pending");
    // orderIn() answers 0 when no order fits, and the requests below would then be about no real
    // order.
    ASSERT_GT(pending, 0);
    try {
        blockOn(api.setOrderStatus(pending, QStringLiteral("delivered"), QString()));
        FAIL() << "a pending order cannot be delivered";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(e.message, QStringLiteral("No se puede pasar un pedido de Pendiente a Entregado."));
    }

    // This move starts from pending, so it also shows that the refused one above left the order
    // where it was.
    const StatusChange processing = blockOn(api.setOrderStatus(pending, QStringLiteral("processing"), QString()));
    ASSERT_TRUE(processing.order);
    EXPECT_EQ(processing.order->status, QStringLiteral("processing"));
    // The blanks around the number are deliberate: the body checked below holds "GT555", so the
    // client trims before sending.
    const StatusChange shipped = blockOn(api.setOrderStatus(pending, QStringLiteral("shipped"), QStringLiteral(" GT555 ")));
    EXPECT_EQ(shipped.order->tracking_number, QStringLiteral("GT555"));
    const auto sent = posts("/connector/api/ecommerce/orders/");
    // The refused move was sent as well and sits at index 0; the two accepted ones are at 1 and 2.
    ASSERT_EQ(sent.size(), 3u);
    // An empty tracking number is left out of the body altogether, not sent as an empty text.
    EXPECT_EQ(sent[1].json(), Json::parse(R"({"status": "processing"})"));
    EXPECT_EQ(sent[2].json(), Json::parse(R"({"status": "shipped", "tracking_number": "GT555"})"));

    // Reads the order afresh, so the status and tracking number are known to be stored and not
    // just returned by the change.
    const OrderDetail detail = blockOn(api.order(pending));
    EXPECT_EQ(detail.status, QStringLiteral("shipped"));
    EXPECT_EQ(detail.tracking_number, QStringLiteral("GT555"));
    EXPECT_FALSE(detail.items.empty());
    EXPECT_GT(detail.subtotal, 0);
}

TEST_F(EcommerceApiTest, OnePaidOrderMakesOneSaleHoweverOftenAsked)
{
    const int paid = orderIn("paid");
    ASSERT_GT(paid, 0);
    const TransactionResult first = blockOn(api.createTransaction(paid));
    ASSERT_TRUE(first.success);
    ASSERT_TRUE(first.invoice_no);
    ASSERT_TRUE(first.transaction_id);

    // The answer lost on the way: the server made the sale, the client asks again.
    env.sim.addFault(sim::Fault::dropAfterCommit("/connector/api/ecommerce/orders/", 2));
    // The caller sees only OfflineError, which does not tell whether the sale was made. That is
    // why asking again must be harmless.
    EXPECT_THROW(blockOn(api.createTransaction(paid)), OfflineError);
    const TransactionResult again = blockOn(api.createTransaction(paid));
    EXPECT_TRUE(again.success);
    // The same invoice and transaction come back, so the repeated request found the existing sale
    // instead of booking a second one.
    EXPECT_EQ(again.invoice_no, first.invoice_no);
    EXPECT_EQ(again.transaction_id, first.transaction_id);
    EXPECT_EQ(blockOn(api.order(paid)).invoice_no, first.invoice_no);

    const TransactionResult refused = blockOn(api.createTransaction(orderIn("pending")));
    // Here a refusal is an ordinary result with success false and the server's message. It is not
    // thrown, unlike a refused status change, so callers must look at the flag.
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.msg, QStringLiteral("El pedido aún no está pagado."));

    // A "no" without words leaves the wording to the screen.
    env.sim.addFault(sim::Fault::reply("/connector/api/ecommerce/orders/", 200, R"({"success": false})", "application/json", 1));
    const TransactionResult wordless = blockOn(api.createTransaction(paid));
    EXPECT_FALSE(wordless.success);
    // The message stays an empty optional, which lets a caller tell "no reason given" from a
    // reason.
    EXPECT_FALSE(wordless.msg);
}

TEST_F(EcommerceApiTest, StoreCatalogueWrites)
{
    const StoreProductsPage page = blockOn(api.products({}));
    ASSERT_FALSE(page.data.empty());
    EXPECT_GT(page.total_count, 0);
    EXPECT_LT(page.published_count, page.total_count);  // the seed hides one
    // Refers into page and keeps the values read before any write. The toggles below are compared
    // with this old state, and page must outlive it.
    const StoreProduct &entry = page.data.front();

    // The call returns the new state, so it must be the opposite of what the page showed.
    EXPECT_EQ(blockOn(api.togglePublished(entry.id)), !entry.published);
    EXPECT_EQ(blockOn(api.toggleFeatured(entry.id)), !entry.featured);

    // A refused toggle reads as a failure with the server's words.
    env.sim.addFault(sim::Fault::reply("/connector/api/ecommerce/products/", 200,
                                       R"({"success": false, "msg": "Producto sin stock."})", "application/json", 1));
    try {
        blockOn(api.togglePublished(entry.id));
        FAIL() << "refused";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message, QStringLiteral("Producto sin stock."));
    }

    StoreProductQuery hidden;
    hidden.published = QStringLiteral("0");
    for (const StoreProduct &p : blockOn(api.products(hidden)).data) EXPECT_FALSE(p.published);

    const AvailableProductsPage available = blockOn(api.availableProducts({}));
    // Two entries are indexed below.
    ASSERT_GE(available.data.size(), 2u);
    BulkStoreInput add;
    add.product_ids = {available.data[0].id, available.data[1].id};
    add.price_type = QStringLiteral("default");
    add.published = false;
    EXPECT_EQ(blockOn(api.addProducts(add)), 2);
    // Both products were added unpublished, and the total still grows by two: it counts hidden
    // products as well.
    EXPECT_EQ(blockOn(api.products({})).total_count, page.total_count + 2);

    ProductUpdateInput noGroup;
    noGroup.price_type = QStringLiteral("group");
    noGroup.selling_price_group_id = std::optional<std::int64_t>();
    // Pricing by group without naming a group is refused, and the refusal reaches the caller as an
    // ApiError.
    EXPECT_THROW(blockOn(api.updateProduct(entry.id, noGroup)), ApiError);
    ProductUpdateInput custom;
    custom.price_type = QStringLiteral("custom");
    custom.custom_price = std::optional<double>(11.25);
    custom.custom_name = QStringLiteral("Arroz de la casa");
    const ProductUpdateResult updated = blockOn(api.updateProduct(entry.id, custom));
    ASSERT_TRUE(updated.product);
    // With the custom price type, the price and name shown in the store are the ones just sent.
    EXPECT_DOUBLE_EQ(updated.product->display_price, 11.25);
    EXPECT_EQ(updated.product->display_name, QStringLiteral("Arroz de la casa"));

    blockOn(api.bulkDestroy({entry.id}));
    // Two products were added and one removed since the first page, hence one more than at the
    // start.
    EXPECT_EQ(blockOn(api.products({})).total_count, page.total_count + 1);
    EXPECT_EQ(posts("/connector/api/ecommerce/products-bulk/destroy").back().json(), Json::parse(
                                                                                         QStringLiteral(R"({"ids": [%1]})").arg(entry.id).toStdString()));
}

// Every read, for the hostile-answer table below.
struct StoreRead {
    // Labels a failed check and also decides which answers are skipped: the hostile-answer test
    // looks for the name "meta".
    const char *name;
    // Must be the address that call requests, because the fault is placed on it. If the two
    // differ, the real answer gets through and the test reports that the read did not fail.
    const char *path;
    // Drops the parsed result: the table only asks whether the read throws.
    std::function<QCoro::Task<>(EcommerceApi &)> call;
};

const std::vector<StoreRead> &storeReads()
{
    // Built once, on the first call, and handed out by reference. The order entry names 5001
    // twice, in the path and in the call, and the two must stay equal.
    static const std::vector<StoreRead> reads = {
        {"status", "/connector/api/ecommerce/status", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.status(); }},
        {"dashboard", "/connector/api/ecommerce/dashboard", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.dashboard(); }},
        {"meta", "/connector/api/ecommerce/meta", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.meta(); }},
        {"orders", "/connector/api/ecommerce/orders", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.orders({}); }},
        {"order", "/connector/api/ecommerce/orders/5001", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.order(5001); }},
        {"products", "/connector/api/ecommerce/products", [](EcommerceApi &a) -> QCoro::Task<> { co_await a.products({}); }},
        {"available", "/connector/api/ecommerce/products-available",
         [](EcommerceApi &a) -> QCoro::Task<> { co_await a.availableProducts({}); }},
    };
    return reads;
}

TEST_F(EcommerceApiTest, EveryReadTurnsHostileAnswersIntoFailures)
{
    // The brackets balance, so the text is well-formed JSON of only 10,000 characters; its depth
    // is what sets it apart.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const struct {
        // Not just a label: for the meta read, rows whose text contains "data" are skipped, so
        // rewording one can change what is tested.
        const char *what;
        int status;
        std::string body;
        const char *type;
    } answers[] = {
        {"portal page", 200, "<html><body>Inicia sesión en la red</body></html>", "text/html"},
        {"deep JSON", 200, deep, "application/json"},
        {"refusal with 200", 200, R"({"success": false, "msg": "Módulo inactivo"})", "application/json"},
        {"no data", 200, R"({"meta": {}})", "application/json"},
        {"data of the wrong kind", 200, R"({"data": "1"})", "application/json"},
        {"bare list", 200, R"([1, 2, 3])", "application/json"},
        {"server error", 500, R"({"message": "Server Error"})", "application/json"},
    };
    for (const StoreRead &read : storeReads()) {
        // Seven reads meet seven answers, less the two "data" rows that do not apply to meta: 47
        // combinations.
        for (const auto &a : answers) {
            // The meta answer has no envelope: any object is a meta (without lists, it offers none).
            if (std::string_view(read.name) == "meta" && std::string_view(a.what).find("data") != std::string_view::npos) continue;
            // The faults here have no count and stay in place, so the previous row's answer would
            // otherwise still be waiting on the same path.
            env.sim.clearFaults();
            // Reads retry server errors: the fault stays for every attempt.
            env.sim.addFault(sim::Fault::reply(read.path, a.status, a.body, a.type));
            bool failed = false;
            // Any of these three errors counts as a proper failure. Another exception type is not
            // caught and fails the test, as does a read that returns normally.
            try {
                blockOn(read.call(api));
            } catch (const ApiError &) {
                failed = true;
            } catch (const OfflineError &) {
                failed = true;
            } catch (const ValidationError &) {
                failed = true;
            }
            EXPECT_TRUE(failed) << read.name << " with " << a.what;
        }
    }
    // An answer past the size limit is no answer; checked on one read, it is the same reader for all.
    env.sim.clearFaults();
    // The filler alone is 34,603,008 characters, so the reader's limit has to lie below 33 MiB for
    // this to throw.
    env.sim.addFault(sim::Fault::reply("/connector/api/ecommerce/orders", 200,
                                       R"({"data": [], "x": ")" + std::string(33 * 1024 * 1024, 'x') + R"("})"));
    EXPECT_THROW(blockOn(api.orders({})), OfflineError);
    // The oversized answer has no count either and would stay in place.
    env.sim.clearFaults();
    // Numbers as text are no failure: the same page reads as numbers.
    const auto shaped = blockOn(api.dashboard());
    EXPECT_GT(shaped.total_revenue, 0);
}

} // namespace
} // namespace tdx
