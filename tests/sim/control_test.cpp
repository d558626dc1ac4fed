// Request log, reset and the server's life cycle.
#include "sim_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tdx::sim::testing {
namespace {

using Controls = SimTest;

// Tries a bare TCP connection, because the fixture's HTTP client does not let a test choose the
// address. True means only that the handshake succeeded; nothing is sent, and the socket is closed
// either way.
bool canConnect(const char *ip, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &addr.sin_addr);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

TEST_F(Controls, RequestLogKeepsWhatTheClientSent)
{
    const auto token = loginToken(demo::kAdminUser);
    auto c = client();
    // With encoding on, the client could rewrite the escapes or the plus sign itself, and the path
    // check below would no longer say anything about the log.
    c.set_url_encode(false);  // send the query exactly as written here
    c.Get("/connector/api/sell?per_page=10&q=caf%C3%A9+negro", session(token));

    auto log = sim.requests();
    // The login made by loginToken comes first and the GET second; the indexes below rely on that
    // order.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/api/pos/auth/login");
    EXPECT_EQ(log[0].header("content-type"), "application/json");
    EXPECT_FALSE(log[0].hasHeader("Authorization"));
    EXPECT_EQ(log[0].json(), (Json{{"username", demo::kAdminUser}, {"password", demo::kPassword}}));

    EXPECT_EQ(log[1].method, "GET");
    EXPECT_EQ(log[1].path, "/connector/api/sell?per_page=10&q=caf%C3%A9+negro") << "query kept as sent";
    // Header names are looked up in other spellings here and above ("content-type", "x-tenant")
    // because HTTP treats them without regard to case.
    EXPECT_EQ(log[1].header("AUTHORIZATION"), "Bearer " + token);
    EXPECT_EQ(log[1].header("x-tenant"), demo::kTenant);
    EXPECT_EQ(log[1].body, "");
    // A request without a body yields a null Json instead of a parse error, so callers can ask for
    // json() on a GET.
    EXPECT_TRUE(log[1].json().is_null());
    // The HTTP library adds REMOTE_ADDR to the headers on the server side, so the log has to
    // filter it out to hold only what came over the wire.
    for (const auto &[name, value] : log[1].headers) EXPECT_NE(name, "REMOTE_ADDR") << "not sent by the client";
}

TEST_F(Controls, RequestLogOverHttpLeavesControlsOutAndCanBeCleared)
{
    client().Get("/api/health");
    // A delay of 0 ms is a valid fault that changes nothing, which makes it a harmless control
    // call to look for in the log.
    client().Post("/__sim/fault", R"({"kind":"delay","delay_ms":0})", "application/json");
    client().Delete("/__sim/fault");

    auto listed = body(client().Get("/__sim/requests"));
    // Four requests have gone out by now, but only the health probe counts: the two fault calls
    // and this listing itself are control routes.
    ASSERT_EQ(listed.at("data").size(), 1u);
    const auto &entry = listed.at("data").at(0);
    EXPECT_EQ(entry.at("method"), "GET");
    EXPECT_EQ(entry.at("path"), "/api/health");
    EXPECT_TRUE(entry.at("headers").contains("Host"));
    EXPECT_EQ(entry.at("body"), "");

    auto cleared = client().Delete("/__sim/requests");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(Controls, ResetReturnsToTheSeedState)
{
    for (const bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "POST /__sim/reset" : "reset()");
        // The login must come before the users are cleared. On the second pass it also depends on
        // the first reset having brought the admin user back.
        const auto token = loginToken(demo::kAdminUser);
        sim.withState([](State &s) {
            s.business.allowOverselling = true;
            s.users.clear();
        });
        // Set without a count, so it would still answer 500 to the health probe at the end if the
        // reset left it in place.
        sim.addFault(Fault::reply("/api/health", 500, "{}"));

        if (overHttp) {
            auto res = client().Post("/__sim/reset", "", "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200);
        } else {
            sim.reset();
        }

        EXPECT_FALSE(sim.isTokenValid(token));
        EXPECT_TRUE(sim.faults().empty());
        // Checked before the health probe below, which adds an entry of its own. On the HTTP pass
        // it also shows that the reset call is not logged.
        EXPECT_TRUE(sim.requests().empty());
        sim.withState([](State &s) {
            EXPECT_FALSE(s.business.allowOverselling);
            EXPECT_NE(s.findUser(demo::kCashierUser), nullptr);
        });
        auto health = client().Get("/api/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
    }
}

TEST_F(Controls, ListensOnLoopbackOnlyAtItsBaseUrl)
{
    EXPECT_GT(sim.port(), 0);
    EXPECT_EQ(sim.baseUrl(), "http://127.0.0.1:" + std::to_string(sim.port()));
    EXPECT_TRUE(canConnect("127.0.0.1", sim.port()));
    // Bound to 127.0.0.1 itself, not to every address: other addresses of this machine (here
    // another loopback address) are refused.
    EXPECT_FALSE(canConnect("127.0.0.2", sim.port()));
}

TEST_F(Controls, StopClosesTheDoorAndStartReopensItAtTheSameAddress)
{
    const int port = sim.port();
    auto keepAlive = client();
    keepAlive.set_keep_alive(true);
    // Opens the connection and leaves it idle, so that stop() has one to deal with.
    ASSERT_TRUE(keepAlive.Get("/api/health"));

    // An idle keep-alive connection must not hold stop() for the server's keep-alive time.
    auto started = std::chrono::steady_clock::now();
    sim.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    EXPECT_FALSE(sim.isRunning());
    // A fresh client has no open connection to reuse, so its failure shows that the port no longer
    // accepts anyone.
    EXPECT_FALSE(client().Get("/api/health"));

    sim.start();
    // The port must survive the restart, because clients hold a base URL that contains it.
    EXPECT_EQ(sim.port(), port);
    auto res = client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(Controls, StartFailsLoudlyWhenThePortIsTaken)
{
    // Asks for the port the fixture's server already holds. Construction succeeds; the conflict
    // appears only when start() tries to bind.
    ErpSim second({.seed = "demo", .port = sim.port()});
    EXPECT_THROW(second.start(), std::runtime_error);
}

// Needs no running server, hence TEST and not TEST_F: an unknown seed already fails in the
// constructor, before start().
TEST(ErpSimSeeds, UnknownSeedIsRefusedAndKnownSeedsBuild)
{
    EXPECT_THROW(ErpSim({.seed = "nada"}), std::invalid_argument);
    for (const auto &name : seedNames()) {
        SCOPED_TRACE(name);
        State s = buildSeed(name);
        EXPECT_EQ(s.business.currencySymbol, "Q");
        EXPECT_EQ(s.locations.size(), 2u);
        ASSERT_NE(s.findUser(demo::kAdminUser), nullptr);
        ASSERT_NE(s.findUser(demo::kCashierUser), nullptr);
        // Seeds carry no sessions, which is why a token from before a reset stops working.
        EXPECT_TRUE(s.tokens.empty());
    }
    // The number after the colon sets how many products are built. The refused forms are a missing
    // number, letters, a negative count, a number that is too large, and a trailing space, so the
    // whole suffix has to be a valid count and not just its beginning.
    EXPECT_EQ(buildSeed("demo:3500").products.size(), 3500u);
    for (const char *bad : {"demo:", "demo:x", "demo:-5", "demo:1234567", "demo:12 "}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(buildSeed(bad), std::invalid_argument);
    }
}

}  // namespace
}  // namespace tdx::sim::testing
