// What this computer keeps of a session — the settings file and the credential store — when the
// file is damaged or a second data folder shares the OS user, against erp-sim over real HTTP.
#include "lib/config.h"
#include "lib/pos/counter_writes.h"
#include "support/sim_env.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace tdx {
namespace {

// The OS user's one credential store, seen by the services of several data folders.
class SharedVault : public SecretVault {
public:
    explicit SharedVault(MemoryVault &store) : m_store(store) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return co_await m_store.read(key); }
    QCoro::Task<> write(QString key, QString value) override { co_await m_store.write(key, value); }
    QCoro::Task<> remove(QString key) override { co_await m_store.remove(key); }

private:
    MemoryVault &m_store;
};

// The program's services on the data folder under `root`, talking to the running erp-sim.
std::unique_ptr<Services> servicesUnder(const QString &root, const test::SimServer &server, MemoryVault &vault)
{
    ServiceOptions o;
    o.paths = HostPaths::under(root);
    o.origin = server.base();
    o.vault = std::make_unique<SharedVault>(vault);
    o.clock = std::make_unique<ManualClock>();
    auto services = std::make_unique<Services>(std::move(o));
    // The counter's writes, as its module's setup registers them in the program.
    registerCounterWrites(*services->writes);
    return services;
}

void signIn(Services &s, const char *user)
{
    blockOn(s.auth->login(QString::fromLatin1(user), QString::fromLatin1(sim::demo::kPassword)));
}

Json sale(const std::string &key)
{
    return Json{{"sells", Json::array({{{"location_id", sim::demo::kCentralLocationId},
                                        {"contact_id", 1},
                                        {"transaction_date", "2024-05-01 10:15:00"},
                                        {"status", "final"},
                                        {"idempotency_key", key},
                                        {"products", Json::array({{{"product_id", 101},
                                                                   {"variation_id", 101},
                                                                   {"quantity", 1},
                                                                   {"unit_price", 6.25}}})},
                                        {"payments", Json::array({{{"amount", 6.25}, {"method", "cash"}}})}}})}};
}

bool serverHasSale(test::SimServer &server, const std::string &key)
{
    return server.sim.withState([&key](sim::State &s) {
        for (const auto &stored : s.sales)
            if (stored.idempotencyKey == key) return true;
        return false;
    });
}

// A torn settings file used to fail every call: the login said "Ocurrió un error inesperado."
// for ever and the queue was never sent. Now the shop signs in again and the queue follows.
TEST(DamagedSettings, TheShopSignsInAgainAndItsQueueIsSent)
{
    test::SimServer server;
    MemoryVault vault;
    const QString root = server.dir.path();
    {
        auto before = servicesUnder(root, server, vault);
        signIn(*before, sim::demo::kCashierUser);
        blockOn(before->outbox->enqueue(kOutboxSell, sale("k-queued"), Json::object(), QString(sim::demo::kTenant)));
    }
    {
        QFile torn(server.dataDir() + "/tdx.secure.json");
        ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
        torn.write(R"({"api_base":"http://127.0.0.1:8787","tenant_id":"la-esp)");
    }

    auto s = servicesUnder(root, server, vault);
    blockOn(s->auth->hydrate());
    EXPECT_EQ(s->session->status(), SessionStatus::Guest);
    EXPECT_TRUE(s->secureStore->damageNotice().contains("tdx.secure.json.damaged-")) << s->secureStore->damageNotice().toStdString();
    EXPECT_EQ(QDir(server.dataDir()).entryList({"tdx.secure.json.damaged-*"}).size(), 1);
    s->sync->startSync();  // as at start-up: without a session the queue waits
    EXPECT_FALSE(serverHasSale(server, "k-queued"));

    signIn(*s, sim::demo::kCashierUser);
    EXPECT_EQ(s->session->status(), SessionStatus::Authenticated);
    EXPECT_TRUE(s->secureStore->damageNotice().isEmpty());
    WAIT_TRUE(serverHasSale(server, "k-queued"));
    WAIT_EQ(s->sync->pending(), 0);
}

// A health time-out of 1e300 used to become a 0 ms timer: every probe failed and the program
// stayed offline for good.
TEST(DamagedSettings, AHealthTimeOutOutOfRangeStillLetsTheProbeAnswer)
{
    test::SimEnv env;
    blockOn(env.store->set(STORE_KEYS.healthTimeout, 1e300));
    EXPECT_TRUE(blockOn(env.api->pingHealth()));
}

// The login's user (or business) may carry credentials of its own; the file is plain text.
TEST(Secrets, ACredentialInsideTheLoginAnswerNeverReachesTheSettingsFile)
{
    test::SimEnv env;
    const std::string token = env.sim.issueToken(sim::demo::kAdminUser);
    const Json answer = {{"token", token},
                         {"tenant", sim::demo::kTenant},
                         {"user", {{"id", 1}, {"name", "Ana"}, {"token", "usr-tok-1"}, {"api_token", "usr-tok-2"}}},
                         {"business", {{"id", 1}, {"name", "La Esperanza"}, {"currency_symbol", "Q"}, {"api_key", "biz-key-3"}}},
                         {"locations", Json::array({{{"id", 1}, {"name", "Central"}, {"access_token", "loc-tok-4"}}})}};
    env.sim.addFault(sim::Fault::reply("/api/pos/auth/login", 200, answer.dump(), "application/json", 1));
    env.login();
    ASSERT_EQ(env.session->status(), SessionStatus::Authenticated);
    EXPECT_EQ(displayName(env.session->user()), "Ana");

    const QByteArray file = test::readAll(env.dataDir() + "/tdx.secure.json");
    EXPECT_TRUE(file.contains("La Esperanza"));
    for (const std::string &secret : {token, std::string("usr-tok"), std::string("biz-key"), std::string("loc-tok")})
        EXPECT_FALSE(file.contains(secret.c_str())) << secret;
}

// The demo beside the shop, same OS user: its own server never receives the shop's token.
TEST(Secrets, ASecondDataFolderNeverSendsTheFirstFoldersToken)
{
    test::SimServer server;
    MemoryVault vault;
    auto shop = servicesUnder(server.dir.path() + "/shop", server, vault);
    signIn(*shop, sim::demo::kAdminUser);
    WAIT_TRUE(!shop->session->permissions().isEmpty() && shop->session->fel().has_value());  // its own requests are done

    auto demo = servicesUnder(server.dir.path() + "/demo", server, vault);
    blockOn(demo->auth->hydrate());
    EXPECT_EQ(demo->session->status(), SessionStatus::Guest);
    server.sim.clearRequests();
    try {
        blockOn(demo->api->get("connector/api/business-details"));
    } catch (const ApiError &) {
        // 401 without a session: what matters is what was sent
    }
    ASSERT_FALSE(server.sim.requests().empty());
    for (const auto &r : server.sim.requests()) EXPECT_FALSE(r.hasHeader("Authorization")) << r.path;

    // And the shop keeps its own session.
    auto shopAgain = servicesUnder(server.dir.path() + "/shop", server, vault);
    blockOn(shopAgain->auth->hydrate());
    EXPECT_EQ(shopAgain->session->status(), SessionStatus::Authenticated);
}

} // namespace
} // namespace tdx
