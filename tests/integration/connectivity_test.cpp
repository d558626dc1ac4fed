// The connectivity monitor against a real erp-sim that goes away and comes back.
#include "lib/connectivity.h"
#include "lib/query_client.h"
#include "support/sim_env.h"

#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;

namespace {

struct ConnectivityTest : ::testing::Test {
    test::SimEnv env;
    DeviceNetwork device;
    Connectivity monitor{env.api.get(), env.events.get(), &device, env.logger.get(), &env.clock};
    int recoveries = 0;

    void SetUp() override { monitor.setOnRecovered([this] { ++recoveries; }); }

    QStringList connectivityLog() const
    {
        QStringList out;
        for (const LogEntry &e : env.logger->entries())
            if (e.scope == "connectivity") out << logLevelName(e.level) + ": " + e.message;
        return out;
    }
};

} // namespace

TEST_F(ConnectivityTest, FirstCheckGoesOnlineQuietlyAndStartsOneSync)
{
    EXPECT_EQ(monitor.server(), ServerStatus::Unknown);
    EXPECT_FALSE(monitor.isServerOffline());
    env.clock.set(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    EXPECT_TRUE(blockOn(monitor.check()));
    EXPECT_EQ(monitor.server(), ServerStatus::Online);
    EXPECT_EQ(monitor.lastCheck(), 1'700'000'000'000);
    EXPECT_EQ(recoveries, 1);
    EXPECT_TRUE(connectivityLog().isEmpty());
    blockOn(monitor.check());
    EXPECT_EQ(recoveries, 1);  // still online: no new run
}

TEST_F(ConnectivityTest, ANetworkFailureMarksDownAtOnceAndOnlyAProbeComesBack)
{
    monitor.startConnectivity();
    WAIT_EQ(monitor.server(), ServerStatus::Online);
    EXPECT_EQ(recoveries, 1);

    env.sim.addFault(sim::Fault::drop("/connector/api/"));
    EXPECT_THROW(blockOn(env.api->post("connector/api/sell", Json::object())), OfflineError);
    EXPECT_EQ(monitor.server(), ServerStatus::Offline);  // from tdx:server-down, no probe
    EXPECT_TRUE(connectivityLog().isEmpty());

    env.sim.clearFaults();
    // A successful ordinary request does not end offline mode.
    blockOn(env.api->get("api/health"));
    EXPECT_EQ(monitor.server(), ServerStatus::Offline);

    EXPECT_TRUE(blockOn(monitor.check()));
    EXPECT_EQ(monitor.server(), ServerStatus::Online);
    EXPECT_EQ(connectivityLog(), QStringList{"warn: Servidor recuperado → en línea"});
    EXPECT_EQ(recoveries, 2);
}

TEST_F(ConnectivityTest, AServerThatStopsIsLoggedOnceAndComesBack)
{
    EXPECT_TRUE(blockOn(monitor.check()));
    env.sim.stop();
    EXPECT_FALSE(blockOn(monitor.check()));
    EXPECT_FALSE(blockOn(monitor.check()));
    EXPECT_TRUE(monitor.isServerOffline());
    EXPECT_EQ(connectivityLog(), QStringList{"warn: Servidor no responde → offline"});

    env.sim.start();  // same port
    EXPECT_TRUE(blockOn(monitor.check()));
    EXPECT_EQ(connectivityLog(), (QStringList{"warn: Servidor no responde → offline", "warn: Servidor recuperado → en línea"}));
    EXPECT_EQ(recoveries, 2);
}

TEST_F(ConnectivityTest, TheDeviceNetworkDrivesChecksAndMarkDown)
{
    monitor.startConnectivity();
    WAIT_EQ(monitor.server(), ServerStatus::Online);
    device.setOnline(false);
    EXPECT_EQ(monitor.server(), ServerStatus::Offline);
    EXPECT_FALSE(device.isOnline());
    device.setOnline(true);
    WAIT_EQ(monitor.server(), ServerStatus::Online);
    EXPECT_EQ(recoveries, 2);
}

TEST_F(ConnectivityTest, AHealthPageOfHtmlWithoutSessionCountsAsDown)
{
    env.sim.addFault(sim::Fault::htmlHealth());
    EXPECT_FALSE(blockOn(monitor.check()));  // no session: the fallback is refused
    EXPECT_TRUE(monitor.isServerOffline());
}

// The ERP coming back (the device's own network never changed) refreshes what the screen in
// front of the cashier shows: entries that failed during the outage and stale ones; an entry
// nobody observes waits for its next reader.
TEST_F(ConnectivityTest, TheServerComingBackRefetchesTheObservedScreen)
{
    env.login();
    QueryClient &client = *env.queryClient;
    client.followServer(&monitor);
    ASSERT_TRUE(blockOn(monitor.check()));

    int reads = 0;
    auto fetcher = [&]() -> QCoro::Task<Json> {
        ++reads;
        const Json answer = co_await env.api->get(QStringLiteral("connector/api/business-details"));
        co_return answer;
    };
    QObject screen;
    QueryOptions once;
    once.retry = 0;
    env.sim.addFault(sim::Fault::drop("/connector/api/business-details"));
    QueryObserver *details = client.observe(Json::array({"business-details"}), fetcher, &screen, once);
    WAIT_TRUE(details->isError());
    client.setData(Json::array({"unobserved"}), "u", env.clock.nowMs() - 3600'000);
    monitor.markDown();  // what the failed read's server-down event does once the monitor runs
    const int before = reads;

    env.sim.clearFaults();
    ASSERT_TRUE(blockOn(monitor.check()));
    WAIT_TRUE(details->isSuccess());
    EXPECT_EQ(reads, before + 1);
    EXPECT_EQ(client.find(Json::array({"unobserved"}))->data(), "u");

    // Online to online is no recovery: nothing more is fetched.
    blockOn(monitor.check());
    EXPECT_EQ(reads, before + 1);
}
