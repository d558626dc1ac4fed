// The sync engine replaying the outbox against erp-sim over real HTTP.
#include "lib/config.h"
#include "lib/connectivity.h"
#include "support/sim_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tdx {
namespace {

// Queues sales and payments in the outbox, lets the sync engine send them, and compares the
// requests the simulator received, the sales it stored and the rows left over. A row the server
// takes is removed. A refused one stays as failed with its reason and the run goes on, while one
// without a final answer returns to pending and ends the run. Sales are followed by the
// idempotency key inside their payload. The simulator's request log grows across runs, so tests
// clear it before a step whose requests are counted afresh.
constexpr int kRefusedProduct = 666;
const char *kRefusal = "Stock insuficiente para Arroz blanco 1 lb en Sucursal Central";

struct SyncTest : ::testing::Test {
    test::SimEnv env;
    const QString tenant = QString::fromLatin1(sim::demo::kTenant);

    void SetUp() override { env.login(); }

    // Only the key and the product vary between sales. The product id doubles as the variation id,
    // and the payment covers the sale in full: 2 x 6.25 = 12.5.
    static Json sale(const std::string &key, int productId = 101)
    {
        return Json{{"sells", Json::array({{{"location_id", sim::demo::kCentralLocationId},
                                            {"contact_id", 1},
                                            {"transaction_date", "2024-05-01 10:15:00"},
                                            {"status", "final"},
                                            {"idempotency_key", key},
                                            {"products", Json::array({{{"product_id", productId},
                                                                       {"variation_id", productId},
                                                                       {"quantity", 2},
                                                                       {"unit_price", 6.25}}})},
                                            {"payments", Json::array({{{"amount", 12.5}, {"method", "cash"}}})}}})}};
    }
    // The clock moves on a second before each row, so no two rows queued this way share a moment
    // and "oldest first" has a single answer.
    std::int64_t queue(const std::string &key, int productId = 101)
    {
        env.clock.advanceMs(1000);
        return blockOn(env.outbox->enqueue(kOutboxSell, sale(key, productId), Json::object(), tenant));
    }
    std::vector<OutboxItem> items() { return blockOn(env.outbox->all()); }
    void sync() { blockOn(env.sync->sync()); }

    // Idempotency keys of the sale requests the server received, in order.
    std::vector<std::string> sentKeys() const
    {
        std::vector<std::string> keys;
        // Refused and dropped requests count here too, which is what separates a sale that was
        // sent from one that was stored. A sale without a key shows up as an empty string instead
        // of throwing.
        for (const auto &r : env.sim.requests())
            if (r.method == "POST" && r.path == "/connector/api/sell")
                keys.push_back(r.json()["sells"][0].value("idempotency_key", std::string()));
        return keys;
    }
    // Keys come in the order the server stored the sales, which differs from the order of queueing
    // when a refused sale is taken later.
    std::vector<std::string> storedKeys()
    {
        return env.sim.withState([](sim::State &s) {
            std::vector<std::string> keys;
            for (const auto &sale : s.sales) keys.push_back(sale.idempotencyKey);
            return keys;
        });
    }
    static std::string keyOf(const OutboxItem &i) { return i.payload["sells"][0]["idempotency_key"]; }
    // Keeps only the entries of the sync scope, so messages from other parts do not disturb the
    // exact comparisons.
    QStringList syncLog() const
    {
        QStringList out;
        for (const LogEntry &e : env.logger->entries())
            if (e.scope == "sync") out << logLevelName(e.level) + ": " + e.message;
        return out;
    }
};

TEST_F(SyncTest, RefusedSaleStaysFailedAndTheRestAreSentInOrder)
{
    // The simulator now refuses a sale that holds this product, until the map is cleared further
    // down.
    env.sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    const auto a = queue("k-a");
    const auto b = queue("k-b", kRefusedProduct);
    const auto c = queue("k-c");
    // queue() writes straight to the outbox, past the engine, so the engine's count is refreshed
    // before it is read.
    blockOn(env.sync->refreshCount());
    EXPECT_EQ(env.sync->pending(), 3);

    sync();
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"k-a", "k-b", "k-c"}));
    // k-c was stored although k-b before it was refused: a refusal does not end the run.
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-c"}));
    const auto left = items();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, b);
    EXPECT_EQ(left[0].status, OutboxStatus::Failed);
    EXPECT_EQ(left[0].error, QString::fromUtf8(kRefusal));
    // One send counts as two, because attempts goes up with each change of status: to syncing,
    // then to failed.
    EXPECT_EQ(left[0].attempts, 2);
    // k-c succeeded after the refusal, and that success does not wipe the error of the same run. A
    // later run without failures does, as checked below.
    EXPECT_EQ(env.sync->lastError(), QString::fromUtf8(kRefusal));
    EXPECT_EQ(env.sync->pending(), 1);
    EXPECT_FALSE(env.sync->syncing());
    EXPECT_EQ(syncLog(), (QStringList{"info: Sincronizando 3 en cola", QStringLiteral("info: Enviado sell #%1").arg(a),
                                      QStringLiteral("error: Falló sell #%1: %2").arg(b).arg(QString::fromUtf8(kRefusal)),
                                      QStringLiteral("info: Enviado sell #%1").arg(c)}));
    // The replays carried the session of the moment.
    for (const auto &r : env.sim.requests())
        if (r.path == "/connector/api/sell") {
            EXPECT_TRUE(r.header("Authorization").starts_with("Bearer "));
            EXPECT_EQ(r.header("X-Tenant"), sim::demo::kTenant);
        }

    // A failed row is tried again on every run until the server takes it.
    env.sim.withState([](sim::State &s) { s.refusedProducts.clear(); });
    sync();
    EXPECT_TRUE(items().empty());
    // k-b comes last because it was stored by the second run, still under the key it was queued
    // with.
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-c", "k-b"}));
    EXPECT_EQ(env.sync->lastError(), std::nullopt);
    EXPECT_EQ(env.sync->pending(), 0);
}

TEST_F(SyncTest, ReplayIsOldestFirstRefusedRowsIncluded)
{
    // The server sees sales and stock moves in the order they were made: a refused row keeps
    // its place and is tried again in it.
    env.sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    // This row is refused in a run of its own first, so it is already failed, and the oldest, when
    // the two good ones join the queue.
    queue("k-refused", kRefusedProduct);
    sync();
    ASSERT_EQ(items().size(), 1u);
    ASSERT_EQ(items()[0].status, OutboxStatus::Failed);
    queue("k-b");
    queue("k-c");
    env.sim.clearRequests();
    // The single drop hits the first request of the run, which has to be the refused row if the
    // order holds.
    env.sim.addFault(sim::Fault::drop("/connector/api/sell", 1));
    sync();
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-refused"}) << "the run ends at the unanswered request";
    auto left = items();
    ASSERT_EQ(left.size(), 3u);
    // The row was failed before this run. The unanswered try puts it back to pending, so the
    // earlier refusal no longer stands.
    EXPECT_EQ(left[0].status, OutboxStatus::Pending) << "no answer is not a refusal";

    env.sim.clearRequests();
    sync();
    // The product is still refused, but this time the server answers, so the run passes the row
    // and reaches the two behind it.
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"k-refused", "k-b", "k-c"}));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-b", "k-c"}));
    left = items();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(keyOf(left[0]), "k-refused");
    EXPECT_EQ(left[0].status, OutboxStatus::Failed);
    EXPECT_EQ(left[0].error, QString::fromUtf8(kRefusal));
}

// An expired session ends the run at once: nothing more goes out without a token, nothing is
// marked failed or counted, and the next sign-in sends the queue by itself.
TEST_F(SyncTest, AnExpiredSessionStopsTheRunUntilTheNextSignIn)
{
    queue("k-a");
    queue("k-b");
    // Replaces only the stored token, after the rows were queued under a valid session. The engine
    // learns of it from the server's answer to k-a.
    blockOn(env.store->set(STORE_KEYS.token, "revocado"));
    // The spy has to exist before the run starts, or the signal could be missed.
    QSignalSpy unauthorized(env.events.get(), &AppEvents::unauthorized);
    env.sim.clearRequests();

    env.sync->startSync();  // as at start-up: a run now
    // Waits for the end of the run as well as for the signal, so the rows are not read while the
    // engine may still be writing them.
    WAIT_TRUE(unauthorized.count() == 1 && !env.sync->syncing());
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-a"});
    for (const OutboxItem &i : items()) {
        EXPECT_EQ(i.status, OutboxStatus::Pending) << keyOf(i);
        // This holds for k-a too, although it was sent. A row in doubt ends with 2 attempts
        // instead, so here the engine has to undo or skip the count.
        EXPECT_EQ(i.attempts, 0) << keyOf(i);
        EXPECT_EQ(i.error, std::nullopt) << keyOf(i);
    }
    EXPECT_EQ(env.sync->lastError(), std::nullopt);

    env.login();  // no run is started here: the sign-in itself replays the queue
    WAIT_TRUE(items().empty());
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-b"}));
    // Still the one signal from before: the replay with the new token was accepted.
    EXPECT_EQ(unauthorized.count(), 1);
}

// The periodic run goes out even while the device's own network flag says offline: the ERP may
// be on the shop's local network.
TEST_F(SyncTest, TheSafetyNetRunsWhileTheDeviceSaysOffline)
{
    queue("k-a");
    env.device->setOnline(false);
    // Without this answer the start-up run would empty the queue, and the test would show nothing
    // about the periodic one.
    sim::Fault busy = sim::Fault::reply("/connector/api/sell", 503, "");
    busy.times = 1;
    env.sim.addFault(busy);  // the start-up run meets it and leaves the row queued
    // A short interval keeps the wait brief. With the device still offline and no call to sync(),
    // the row can only leave through a timed run.
    env.sync->setInterval(50);
    env.sync->startSync();
    WAIT_TRUE(items().empty());
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"k-a"});
}

// A row sent without a final answer stays queued with its key, counted but not failed; a 500
// is the server's own answer and fails the row like any refusal.
TEST_F(SyncTest, RowsInDoubtWaitAndA500Fails)
{
    // fails separates the two outcomes: true for a final answer that marks the row failed and lets
    // the run go on, false for one that leaves the sale in doubt and ends the run.
    struct Case {
        const char *name;
        sim::Fault fault;
        bool fails;
    };
    const std::string path = "/connector/api/sell";
    // A 200 is not enough by itself: a web page or a fractional id does not confirm the sale.
    // Sending it again does no harm, since the key keeps it from being stored twice.
    const Case cases[] = {
        {"502", sim::Fault::reply(path, 502, ""), false},
        {"503", sim::Fault::reply(path, 503, R"({"message":"Mantenimiento"})"), false},
        {"504", sim::Fault::reply(path, 504, ""), false},
        {"html with 200", sim::Fault::reply(path, 200, "<html>portal</html>", "text/html"), false},
        {"id 57.5", sim::Fault::reply(path, 200, R"([{"id":57.5}])"), false},
        {"500", sim::Fault::reply(path, 500, R"({"message":"Error interno"})"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one simulator and reuse the same keys. Sales left from the previous case
        // would make the server treat k-a as already stored, and leftover rows would spoil the
        // counts.
        env.sim.withState([](sim::State &s) { s.sales.clear(); });
        for (const OutboxItem &i : items()) blockOn(env.outbox->remove(i));
        queue("k-a");
        queue("k-b");
        sim::Fault f = c.fault;
        // Limits the fault to the first request, so k-b or the second run gets the server's real
        // answer.
        f.times = 1;
        env.sim.addFault(f);
        env.sim.clearRequests();
        sync();
        const auto left = items();
        if (c.fails) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(keyOf(left[0]), "k-a");
            EXPECT_EQ(left[0].status, OutboxStatus::Failed);
            EXPECT_EQ(left[0].error, QStringLiteral("Error interno"));
            // k-b was stored in the same run, right after k-a failed.
            EXPECT_EQ(storedKeys(), std::vector<std::string>{"k-b"});
        } else {
            EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-a"}) << "the run ends with the row in doubt";
            ASSERT_EQ(left.size(), 2u);
            EXPECT_EQ(left[0].status, OutboxStatus::Pending);
            EXPECT_EQ(left[0].attempts, 2) << "syncing, then back to pending";
            EXPECT_EQ(left[0].error, std::nullopt);
            EXPECT_EQ(env.sync->lastError(), std::nullopt);
            // The fault is spent, so a second run delivers both. k-a goes out again under its old
            // key and still appears once.
            sync();
            EXPECT_TRUE(items().empty());
            EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-b"}));
        }
    }
}

TEST_F(SyncTest, DroppedConnectionStopsTheRunAndKeepsEverything)
{
    queue("k-a");
    queue("k-b");
    queue("k-c");
    QSignalSpy serverDown(env.events.get(), &AppEvents::serverDown);
    // The fault is given no count here and is lifted with clearFaults() before the second run.
    env.sim.addFault(sim::Fault::drop("/connector/api/sell"));

    sync();
    auto left = items();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].status, OutboxStatus::Pending);
    EXPECT_EQ(left[0].attempts, 2) << "syncing, then back to pending";
    EXPECT_EQ(left[0].error, std::nullopt);
    for (int i : {1, 2}) {
        EXPECT_EQ(left[i].status, OutboxStatus::Pending);
        EXPECT_EQ(left[i].attempts, 0) << "rows after the failure are not touched";
    }
    // The request reached the simulator and is in its log, although the client got no answer and
    // the sale was not stored.
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-a"}) << "sent once: the transport never resends a write";
    EXPECT_TRUE(storedKeys().empty());
    EXPECT_EQ(serverDown.count(), 1) << "the monitor hears about it";
    EXPECT_EQ(env.sync->lastError(), std::nullopt) << "no answer is not a rejection";
    EXPECT_EQ(env.sync->pending(), 3);

    env.sim.clearFaults();
    sync();
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-b", "k-c"}));
}

// The program died after the server stored the sale and before the row was removed.
TEST_F(SyncTest, SaleDeliveredBeforeACrashIsResentAndStoredOnce)
{
    const auto id = queue("k-crash");
    // Builds the state a crash leaves behind: the row is marked as syncing by hand, then its
    // payload is posted past the engine, so nothing removes the row after the server has stored
    // the sale.
    blockOn(env.outbox->setStatus(id, OutboxStatus::Syncing));
    const Json payload = items()[0].payload;
    const Json first = blockOn(env.api->post("connector/api/sell", payload));
    ASSERT_EQ(storedKeys(), std::vector<std::string>{"k-crash"});

    // Restart: a new connection to the same database, a new outbox and engine.
    env.sync.reset();
    // The engine holds a pointer to the outbox, and the outbox one to the database service, so
    // they are released in that order before the service is replaced.
    env.outbox.reset();
    // Opens the same data directory, which is how the queued row survives the restart.
    env.sql = std::make_unique<SqlService>(env.dataDir());
    env.outbox = std::make_unique<Outbox>(env.sql.get(), env.storage.get(), &env.clock, env.logger.get(), env.writes.get());
    // No device network is passed, as this test starts its run itself.
    env.sync = std::make_unique<SyncEngine>(env.outbox.get(), env.writes.get(), env.api.get(), env.store.get(), nullptr,
                                            env.logger.get());
    ASSERT_EQ(items().size(), 1u);
    // The new engine has to pick up rows in this state as well, or a sale cut off by a crash would
    // stay in the queue for good.
    EXPECT_EQ(items()[0].status, OutboxStatus::Syncing);

    sync();
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"k-crash", "k-crash"}));
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"k-crash"}) << "the key made the resend harmless";
    EXPECT_TRUE(items().empty());
    // Counts the stored sales, whatever the variable's name suggests: two requests went out and
    // one sale exists.
    const auto replies = env.sim.withState([](sim::State &s) { return s.sales.size(); });
    EXPECT_EQ(replies, 1u);
    EXPECT_EQ(first[0]["id"], 1);
}

TEST_F(SyncTest, OtherTenantsWaitForTheirOwnSession)
{
    // These rows go in through enqueue() directly, because queue() would give them the fixture's
    // own tenant.
    const auto other = blockOn(env.outbox->enqueue(kOutboxSell, sale("k-other"), Json::object(), QStringLiteral("otra-tienda")));
    const auto none = blockOn(env.outbox->enqueue(kOutboxSell, sale("k-none"), Json::object(), std::nullopt));
    queue("k-mine");

    sync();
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-mine"});
    EXPECT_EQ(env.sync->pending(), 2) << "the badge still counts every tenant's rows";
    for (const auto &i : items()) {
        // Zero attempts shows the rows were passed over, not tried and put back.
        EXPECT_EQ(i.attempts, 0) << keyOf(i) << " was touched";
        EXPECT_EQ(i.status, OutboxStatus::Pending);
    }

    // Without a tenant in the settings, rows without a tenant are this session's (NULL = NULL).
    blockOn(env.store->set(STORE_KEYS.tenant, nullptr));
    sync();
    // The log was not cleared, so k-mine from the first run is still in front. k-none now matches
    // the empty tenant, while k-other still matches nothing.
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"k-mine", "k-none"}));
    const auto left = items();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, other);
    EXPECT_NE(left[0].id, none);
}

TEST_F(SyncTest, ASecondSyncDuringARunReturnsAtOnce)
{
    queue("k-a");
    // Holds the first run open on its only request, long enough for a second call to arrive in the
    // middle of it.
    env.sim.addFault(sim::Fault::delay("/connector/api/sell", 300, 1));
    QSignalSpy syncing(env.sync.get(), &SyncEngine::syncingChanged);

    // The task starts at once and returns at its first wait, so syncing() is already true on the
    // next line. It is kept in a variable and awaited later instead of being blocked on here.
    auto running = env.sync->sync();
    ASSERT_TRUE(env.sync->syncing());
    blockOn(env.sync->sync());  // returns without waiting for the first run
    EXPECT_TRUE(env.sync->syncing());
    // The 1 comes from the first run marking the row as syncing. A second pass over the row would
    // have raised it.
    EXPECT_EQ(items()[0].attempts, 1) << "the second call touched nothing";

    // A task can be moved but not copied, hence the std::move.
    blockOn(std::move(running));
    EXPECT_FALSE(env.sync->syncing());
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-a"});
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"k-a"});
    EXPECT_EQ(syncing.count(), 2);  // on, off: one run
}

TEST_F(SyncTest, PaymentsAndUnknownKinds)
{
    // The sale goes first because the payment below needs the id of a transaction the server
    // really has.
    queue("k-a");
    sync();
    const int saleId = env.sim.withState([](sim::State &s) { return s.sales.at(0).id; });

    env.clock.advanceMs(1000);
    // The unknown kind is the oldest row, so the payments behind it also show that it does not
    // hold up the queue.
    blockOn(env.outbox->enqueue(QStringLiteral("refund"), Json{{"amount", 1}}, Json::object(), tenant));
    env.clock.advanceMs(1000);
    // The sale's id travels in the separate metadata argument, not in the payload. The engine
    // builds the request path from it.
    blockOn(env.outbox->enqueue(kOutboxPayment, Json{{"amount", 5.5}, {"method", "card"}, {"account_id", nullptr}},
                                Json{{"transactionId", saleId}}, tenant));
    env.clock.advanceMs(1000);
    // No transaction has this id in the simulator, so this payment is refused by the server, while
    // the refund row fails without being sent.
    blockOn(env.outbox->enqueue(kOutboxPayment, Json{{"amount", 3}, {"method", "cash"}, {"account_id", nullptr}},
                                Json{{"transactionId", 9999}}, tenant));
    // Drops the sale's own POST from the log, so the paths below belong to this run alone.
    env.sim.clearRequests();

    sync();
    std::vector<std::string> paths;
    for (const auto &r : env.sim.requests())
        if (r.method == "POST") paths.push_back(r.method + " " + r.path);
    // Two requests for three rows: the refund never reached the network.
    EXPECT_EQ(paths, (std::vector<std::string>{QStringLiteral("POST /connector/api/transaction/%1/payment").arg(saleId).toStdString(),
                                               "POST /connector/api/transaction/9999/payment"}));
    const auto paid = env.sim.withState([](sim::State &s) { return s.sales.at(0).payments.size(); });
    EXPECT_EQ(paid, 2u) << "the sale's own payment and the replayed one";

    const auto left = items();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].kind, "refund");
    EXPECT_EQ(left[0].status, OutboxStatus::Failed);
    EXPECT_EQ(left[0].error, QStringLiteral("Operación en cola de tipo desconocido: \"refund\""));
    EXPECT_EQ(left[1].error, QStringLiteral("Transacción no encontrada."));
    // Two rows failed in this run, and the error kept is that of the later one.
    EXPECT_EQ(env.sync->lastError(), QStringLiteral("Transacción no encontrada."));
}

TEST_F(SyncTest, StartSyncCountsRunsNowAndAgainWhenTheNetworkReturns)
{
    // A network object and engine of the test's own, so it can switch the connection and listen to
    // the signals without touching the fixture's engine, which is never started here.
    DeviceNetwork device;
    SyncEngine engine(env.outbox.get(), env.writes.get(), env.api.get(), env.store.get(), &device, env.logger.get());
    queue("k-a");
    queue("k-b");
    QSignalSpy pending(&engine, &SyncEngine::pendingChanged);

    engine.startSync();
    // An empty queue alone is not enough: the engine must also be idle before its signals are
    // counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().empty() && !engine.syncing(); }, 5000));
    EXPECT_EQ(pending.count(), 2);  // counted first (2), then 0 after the run
    EXPECT_EQ(engine.pending(), 0);

    // The flag has to go down first, so that setting it to online again is a change the engine can
    // react to.
    device.setOnline(false);
    // Queued while offline, with no call to sync(): the return of the network is what should send
    // it.
    queue("k-c");
    device.setOnline(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().empty() && !engine.syncing(); }, 5000));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-b", "k-c"}));
}

} // namespace
} // namespace tdx

namespace tdx {
namespace {

// Queue repair by hand: a refused sale is sent again alone with the key it was queued with (a
// second send of a sale the server already has records nothing new); a discarded row is gone for
// good, never sent by a later run; neither repair runs while a run is on its way.
TEST_F(SyncTest, RepairRetriesWithTheSameKeyAndDiscardsForGood)
{
    env.sim.withState([](sim::State &s) { s.refusedProducts[kRefusedProduct] = kRefusal; });
    const auto a = queue("k-a", kRefusedProduct);
    const auto b = queue("k-b", kRefusedProduct);
    queue("k-c", kRefusedProduct);
    sync();
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(env.sync->pending(), 3);
    EXPECT_EQ(env.sync->refused(), 3);

    // Still refused: the row stays failed, with the server's reason as the answer.
    const auto rowOf = [&](std::int64_t id) {
        // Reads the queue afresh on each call, so a repair gets the row's current state and not an
        // old copy.
        for (const OutboxItem &i : items())
            if (i.id == id) return i;
        // A row that has left the queue gives an empty item, not a test failure.
        return OutboxItem{};
    };
    // retry() answers with the reason when the row was not taken, and with nothing when it was.
    EXPECT_EQ(blockOn(env.sync->retry(rowOf(a))), QString::fromUtf8(kRefusal));
    EXPECT_EQ(rowOf(a).status, OutboxStatus::Failed);

    // Lifts the refusal for the three rows at once, so that k-b and k-c stay behind only because
    // the retry sends a single row.
    env.sim.withState([](sim::State &s) { s.refusedProducts.clear(); });
    env.sim.clearRequests();
    EXPECT_EQ(blockOn(env.sync->retry(rowOf(a))), std::nullopt);
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"k-a"}) << "only that row, with its own key";
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"k-a"});
    EXPECT_EQ(env.sync->pending(), 2);
    // Both counts drop together, as the rows left, k-b and k-c, are failed ones.
    EXPECT_EQ(env.sync->refused(), 2);
    // Gone from the queue: a second retry of the same row sends nothing.
    OutboxItem sent;
    // Built by hand with just the id, because rowOf(a) would no longer find the row and would
    // return an item without it.
    sent.id = a;
    EXPECT_EQ(blockOn(env.sync->retry(sent)), QStringLiteral("Ese elemento ya no está en la cola."));
    EXPECT_EQ(sentKeys().size(), 1u);

    // Discarded: logged with who and what, and no run ever sends it.
    EXPECT_EQ(blockOn(env.sync->discard(rowOf(b), "Admin (admin)", "la venta #2 por Q 12.50")), std::nullopt);
    // Only k-c is left, after k-a was sent and k-b discarded.
    EXPECT_EQ(env.sync->pending(), 1);
    const QStringList log = syncLog();
    EXPECT_EQ(log.last(), QStringLiteral("warn: Descartado sell #%1 por Admin (admin): la venta #2 por Q 12.50").arg(b));
    // The first run delivers k-c. The second finds nothing to send, which shows that the discarded
    // row does not come back.
    sync();
    sync();
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"k-a", "k-c"}));
    EXPECT_EQ(storedKeys(), (std::vector<std::string>{"k-a", "k-c"}));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(env.sync->refused(), 0);

    // While a run is on its way, neither repair touches the queue.
    const auto d = queue("k-d");
    // The delay keeps the run waiting on k-d while both repairs are tried.
    env.sim.addFault(sim::Fault::delay("/connector/api/sell", 300, 1));
    QCoro::Task<> run = env.sync->sync();
    ASSERT_TRUE(env.sync->syncing());
    // Read while the run holds the row, so the repairs are asked about the very sale that is on
    // its way.
    const OutboxItem queued = rowOf(d);
    EXPECT_EQ(blockOn(env.sync->discard(queued, "Admin", "la venta")), QStringLiteral("Hay una sincronización en curso; inténtalo cuando termine."));
    EXPECT_EQ(blockOn(env.sync->retry(queued)), QStringLiteral("Hay una sincronización en curso; inténtalo cuando termine."));
    // The run must finish before the store is checked. k-d arriving there shows that the rejected
    // discard left the row alone.
    blockOn(std::move(run));
    EXPECT_EQ(storedKeys().back(), "k-d");
}

} // namespace
} // namespace tdx
