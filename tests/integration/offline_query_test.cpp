// Read caches against erp-sim: the offline query falls back to its snapshot only when the
// server cannot be reached, and login and logout wipe the query cache but not snapshots.
#include "lib/offline_query.h"
#include "lib/query_persist.h"
#include "support/sim_env.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tdx;
using sim::Fault;

// Checks what a screen sees from an offline query in each state of the server, and what survives a
// change of session. A good answer is shown and stored as a snapshot; when the connection fails,
// the query shows that snapshot with its original time, or an error if the tenant has none. Tests
// move the environment's clock by hand, so saved times can be compared exactly. The waiting macro
// keeps the event loop running for up to 10 seconds; being an ASSERT, it ends the whole test on a
// timeout, including any cases left in a loop.
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 10000)) << "never held: " #cond

namespace {

// Faults are matched against this path as the server sees it, with the leading slash that the
// fetcher's own path lacks.
const char *kPath = "/connector/api/business-details";
const QString kScope = QStringLiteral("business-details");

// The lambda keeps the bare pointer, so the client must outlive every fetch. The tests declare env
// before screen, which means the screen is destroyed first.
QueryFetcher businessDetails(ErpClient *api)
{
    return [api] { return api->get(QStringLiteral("connector/api/business-details")); };
}

} // namespace

TEST(OfflineQuery, AGoodAnswerIsShownAndKeptAsTheSnapshot)
{
    test::SimEnv env;
    env.login();
    QObject screen;
    OfflineQuery *q = offlineQuery(*env.queryClient, *env.offlineDb, *env.session, kScope, businessDetails(env.api.get()), &screen);
    // Holds straight after creation because no event loop has run yet to deliver an answer.
    EXPECT_TRUE(q->isLoading());
    WAIT_FOR(!q->isFetching());
    ASSERT_TRUE(q->hasData());
    EXPECT_FALSE(q->fromCache());
    EXPECT_EQ(q->savedAt(), env.clock.nowMs());
    EXPECT_EQ(q->data()["data"]["name"], sim::demo::kBusinessName);
    // One entry per tenant.
    EXPECT_NE(env.queryClient->find(Json::array({kScope.toStdString(), sim::demo::kTenant})), nullptr);
    const auto snap = env.offlineDb->read(kScope, QString(sim::demo::kTenant));
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->data, q->data());
}

TEST(OfflineQuery, OnlyALackOfConnectionFallsBackToTheSnapshot)
{
    struct Case {
        const char *name;
        std::optional<Fault> fault;  // none: the sim is stopped
        const char *snapshotTenant;  // nullptr: no snapshot
        bool fromSnapshot;
        int status;  // of the ApiError shown; 0 = OfflineError
    };
    const std::vector<Case> cases = {
        {"no answer, snapshot", Fault::drop(kPath), sim::demo::kTenant, true, 0},
        {"server stopped, snapshot", std::nullopt, sim::demo::kTenant, true, 0},
        {"no answer, no snapshot", Fault::drop(kPath), nullptr, false, 0},
        {"no answer, another tenant's snapshot", Fault::drop(kPath), "otra-empresa", false, 0},
        {"403 with a snapshot", Fault::reply(kPath, 403, R"({"message":"No autorizado"})"), sim::demo::kTenant, false, 403},
        {"500 with a snapshot", Fault::reply(kPath, 500, R"({"message":"Error interno"})"), sim::demo::kTenant, false, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case keeps a fault, a stopped server or a snapshot from
        // leaking into the next one.
        test::SimEnv env;
        env.login();
        const std::int64_t savedAt = env.clock.nowMs();
        // "De ayer" differs from the name the server would send, so seeing it proves that the data
        // came from the snapshot.
        if (c.snapshotTenant) env.offlineDb->cache(kScope, QString(c.snapshotTenant), Json{{"data", {{"name", "De ayer"}}}});
        // Moves one hour on (3,600,000 ms), so the time the snapshot was saved can be told apart
        // from the time of the failed fetch.
        env.clock.advanceMs(3'600'000);
        // The connection is broken only now because the login above needs a working server.
        if (c.fault) env.sim.addFault(*c.fault);
        else env.sim.stop();

        QObject screen;
        OfflineQuery *q = offlineQuery(*env.queryClient, *env.offlineDb, *env.session, kScope, businessDetails(env.api.get()), &screen);
        WAIT_FOR(!q->isFetching());
        if (c.fromSnapshot) {
            EXPECT_FALSE(q->isError());
            EXPECT_TRUE(q->fromCache());
            EXPECT_EQ(q->savedAt(), savedAt);
            EXPECT_EQ(q->data()["data"]["name"], "De ayer");
            continue;
        }
        EXPECT_TRUE(q->isError());
        EXPECT_FALSE(q->hasData());
        EXPECT_FALSE(q->fromCache());
        // An error carries no saved time, even in the 403 and 500 cases, where a snapshot for this
        // tenant does exist.
        EXPECT_FALSE(q->savedAt().has_value());
        if (c.status == 0) {
            EXPECT_THROW(std::rethrow_exception(q->error()), OfflineError);
        } else {
            try {
                std::rethrow_exception(q->error());
            } catch (const ApiError &e) {
                EXPECT_EQ(e.status, c.status);
            } catch (...) {
                // Turns any other exception type into a recorded failure, and the remaining cases
                // still run.
                ADD_FAILURE() << "expected ApiError";
            }
        }
    }
}

TEST(OfflineQuery, ALiveScreenFallsBackWhenTheServerGoesAwayAndRecoversWhenItReturns)
{
    test::SimEnv env;
    env.login();
    QObject screen;
    OfflineQuery *q = offlineQuery(*env.queryClient, *env.offlineDb, *env.session, kScope, businessDetails(env.api.get()), &screen);
    WAIT_FOR(q->hasData() && !q->isFetching());
    // The time of the first good answer, which is also the time its snapshot must carry.
    const std::int64_t firstSeen = env.clock.nowMs();

    env.clock.advanceMs(10 * 60'000);
    env.sim.addFault(Fault::drop(kPath));
    q->refetch();
    WAIT_FOR(!q->isFetching());
    EXPECT_TRUE(q->fromCache());
    // The fallback must report when the data was obtained, not the refetch ten minutes later. The
    // name is the same either way, so fromCache and savedAt are what tell the two apart.
    EXPECT_EQ(q->savedAt(), firstSeen);
    EXPECT_EQ(q->data()["data"]["name"], sim::demo::kBusinessName);

    env.sim.clearFaults();
    q->refetch();
    WAIT_FOR(!q->isFetching());
    EXPECT_FALSE(q->fromCache());
    // Back on a live answer, the saved time jumps from firstSeen to the present, 600,000 ms later.
    EXPECT_EQ(q->savedAt(), env.clock.nowMs());
}

TEST(ReadCaches, LoginAndLogoutEmptyTheQueryCacheAndItsCopyButKeepSnapshots)
{
    test::SimEnv env;
    env.login();
    auto persister = persistQueryCache(*env.queryClient, *env.storage, env.clock);
    // Copied before the steps run, so the snapshot can be looked up under the same tenant even
    // after logout.
    const std::optional<QString> tenant = env.session->tenant();

    struct Step {
        const char *name;
        std::function<void()> run;
    };
    // The order matters: the first step replaces the session while it is still open, and the
    // second logs out the cashier that the first one logged in.
    const std::vector<Step> steps = {
        {"login as another user without logging out", [&] { env.login(sim::demo::kCashierUser); }},
        {"logout", [&] { blockOn(env.auth->logout()); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        env.queryClient->setData(Json::array({"contacts", "list"}), "de la sesión anterior");
        // Puts the first entry into storage at once. The second entry, set below, is left waiting,
        // so each step has to deal with both a stored copy and a pending save.
        persister->saveNow();
        env.offlineDb->cache("dashboard", tenant, "resumen");
        ASSERT_TRUE(env.storage->getItem(QUERY_CACHE_STORAGE_KEY));
        env.queryClient->setData(Json::array({"products"}), "cambio sin guardar aún");
        ASSERT_TRUE(persister->hasPendingSave());

        step.run();
        // Checked without waiting, so the wipe must be complete by the time login or logout
        // returns.
        EXPECT_EQ(env.queryClient->size(), 0u);
        EXPECT_FALSE(env.storage->getItem(QUERY_CACHE_STORAGE_KEY));
        EXPECT_EQ(env.offlineDb->read("dashboard", tenant)->data, "resumen");
        // The save that was pending writes the empty cache, nothing of the previous session.
        WAIT_FOR(!persister->hasPendingSave());
        const auto text = env.storage->getItem(QUERY_CACHE_STORAGE_KEY);
        // Both outcomes are accepted, no stored copy or a stored one, as long as neither the saved
        // entry nor the pending one appears in it.
        if (text) {
            EXPECT_FALSE(text->contains("sesión anterior"));
            EXPECT_FALSE(text->contains("sin guardar"));
        }
    }
}
