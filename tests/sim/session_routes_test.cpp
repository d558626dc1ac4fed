// Health, login, logout, logged-in user, FEL config and business details as the program sees them.
#include "sim_fixture.h"

#include <algorithm>
#include <set>
#include <thread>

namespace tdx::sim::testing {
namespace {

using SessionRoutes = SimTest;

// Compares whole JSON values, so only an equal string counts: "sell" does not match "sell.view".
bool contains(const Json &list, const std::string &value)
{
    return std::find(list.begin(), list.end(), Json(value)) != list.end();
}

TEST_F(SessionRoutes, HealthAnswersTheExactProbeBody)
{
    auto res = client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("json"), std::string::npos);
    // The whole body is compared, so an added field fails the test just as a changed one does.
    EXPECT_EQ(body(res), (Json{{"service", "tdx-erp"}, {"ok", true}}));
}

TEST_F(SessionRoutes, LoginAnswersTheSessionOfEachDemoUser)
{
    // The two users differ in role and in branches: the administrator gets both, the cashier only
    // the central one.
    struct Case {
        const char *username;
        int id;
        const char *role;
        std::vector<int> locationIds;
    };
    const Case cases[] = {
        {demo::kAdminUser, demo::kAdminId, "Administrador", {demo::kCentralLocationId, demo::kZona10LocationId}},
        {demo::kCashierUser, demo::kCashierId, "Cajero", {demo::kCentralLocationId}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.username);
        auto res = login(c.username);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        auto j = body(res);
        const auto token = j.at("token").get<std::string>();
        EXPECT_EQ(token.size(), 64u);
        // Asks the simulator itself, so the token is known to be registered and not merely well
        // formed.
        EXPECT_TRUE(sim.isTokenValid(token));
        EXPECT_EQ(j.at("tenant"), demo::kTenant);
        EXPECT_EQ(j.at("user").at("id"), c.id);
        EXPECT_EQ(j.at("user").at("username"), c.username);
        EXPECT_EQ(j.at("user").at("role"), c.role);
        EXPECT_FALSE(j.at("user").at("first_name").get<std::string>().empty());
        EXPECT_EQ(j.at("business").at("name"), demo::kBusinessName);
        EXPECT_EQ(j.at("business").at("currency_symbol"), "Q");
        std::vector<int> ids;
        for (const auto &loc : j.at("locations")) {
            ids.push_back(loc.at("id").get<int>());
            EXPECT_FALSE(loc.at("name").get<std::string>().empty());
        }
        // Comparing vectors checks the order of the branches as well as which ones are sent.
        EXPECT_EQ(ids, c.locationIds);
    }
}

TEST_F(SessionRoutes, LoginRefusesWrongOrIncompleteCredentials)
{
    struct Case {
        const char *name;
        std::string body;
        int status;
        const char *fieldWithError;  // member of "errors", or nullptr
    };
    // The status tells three kinds of failure apart: 401 for complete credentials that do not
    // match, 422 for a field that is absent, empty or not text, and 400 for a body that cannot be
    // parsed. The first three cases show that the password is compared in full and with its letter
    // case. "tiendix12" is one character short and is refused.
    const Case cases[] = {
        {"wrong password", R"({"username":"admin","password":"tiendix124"})", 401, nullptr},
        {"password in other case", R"({"username":"admin","password":"TIENDIX123"})", 401, nullptr},
        {"password prefix", R"({"username":"admin","password":"tiendix12"})", 401, nullptr},
        {"unknown user", R"({"username":"nadie","password":"tiendix123"})", 401, nullptr},
        {"empty password", R"({"username":"admin","password":""})", 422, "password"},
        {"missing user name", R"({"password":"tiendix123"})", 422, "username"},
        {"user name not text", R"({"username":7,"password":"tiendix123"})", 422, "username"},
        {"body not JSON", "username=admin&password=tiendix123", 400, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client().Post("/api/pos/auth/login", c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        auto j = body(res);
        ASSERT_TRUE(j.is_object()) << res->body;
        EXPECT_FALSE(j.value("message", "").empty());
        EXPECT_FALSE(j.contains("token"));
        // Only the 422 cases name a field. Its entry under "errors" is a list of messages, of
        // which the first is checked.
        if (c.fieldWithError) {
            EXPECT_TRUE(j.at("errors").at(c.fieldWithError).at(0).is_string());
        }
    }
    // No login in this test succeeds, so a single token in the state would mean that a refused
    // attempt had opened a session.
    sim.withState([](State &s) { EXPECT_TRUE(s.tokens.empty()); });
}

TEST_F(SessionRoutes, SecondLoginRevokesOnlyThatUsersEarlierToken)
{
    // The cashier logs in between the two administrator logins, so a second login that cleared all
    // sessions would be caught by the cashier's status.
    const auto adminFirst = loginToken(demo::kAdminUser);
    const auto cashier = loginToken(demo::kCashierUser);
    const auto adminSecond = loginToken(demo::kAdminUser);
    ASSERT_NE(adminFirst, adminSecond);

    // Gives -1 when no answer came, so a lost connection shows as a failed comparison instead of
    // reading a missing result.
    auto status = [&](const std::string &token) {
        auto res = client().Get("/connector/api/user/loggedin", session(token));
        return res ? res->status : -1;
    };
    EXPECT_EQ(status(adminFirst), 401);
    EXPECT_EQ(status(adminSecond), 200);
    EXPECT_EQ(status(cashier), 200);
}

TEST_F(SessionRoutes, ConcurrentLoginsOfOneUserLeaveExactlyOneLiveToken)
{
    // Sized in advance and not resized later, so each thread can write to its own element through
    // a reference that stays valid.
    std::vector<std::string> tokens(6);
    std::vector<std::thread> threads;
    for (auto &t : tokens) threads.emplace_back([&] { t = loginToken(demo::kAdminUser); });
    // All threads must have finished before the tokens are read below.
    for (auto &th : threads) th.join();

    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), tokens.size());
    // Which login came last is not fixed, so the test counts live tokens instead of naming one.
    // Six different tokens with one still valid means each login replaced the one before it, even
    // when they overlapped.
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [&](const auto &t) { return sim.isTokenValid(t); }), 1);
}

TEST_F(SessionRoutes, LogoutRevokesTheToken)
{
    const auto token = loginToken(demo::kCashierUser);
    auto res = client().Post("/api/pos/auth/logout", session(token), "", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(sim.isTokenValid(token));

    // Checks over HTTP what isTokenValid said above, on two routes with different prefixes.
    for (const char *path : {"/connector/api/user/loggedin", "/api/pos/fel/config"}) {
        auto after = client().Get(path, session(token));
        ASSERT_TRUE(after);
        EXPECT_EQ(after->status, 401) << path;
    }
    // Logging out needs a live session itself, so repeating it with the ended token is refused and
    // does not answer 200 again.
    auto again = client().Post("/api/pos/auth/logout", session(token), "", "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 401);
}

TEST_F(SessionRoutes, AuthenticatedRoutesRefuseRequestsWithoutAValidSession)
{
    // This token stays live throughout. The cases that send it in a wrong form or for another
    // tenant are therefore refused for that reason alone, not because the session has ended.
    const auto token = loginToken(demo::kAdminUser);
    const auto revoked = loginToken(demo::kCashierUser);
    loginToken(demo::kCashierUser);  // revokes `revoked`

    struct Route {
        const char *method;
        const char *path;
    };
    const Route routes[] = {
        {"GET", "/connector/api/user/loggedin"},
        {"GET", "/api/pos/fel/config"},
        {"GET", "/connector/api/business-details"},
        {"POST", "/api/pos/auth/logout"},
    };
    struct Case {
        const char *name;
        httplib::Headers headers;
    };
    // The unknown token has 64 characters, the length of a real one, so it is refused for not
    // being registered and not for its size.
    const Case cases[] = {
        {"no Authorization", {{"X-Tenant", demo::kTenant}}},
        {"unknown token", session(std::string(64, 'a'))},
        {"revoked token", session(revoked)},
        {"token without Bearer", {{"Authorization", token}}},
        {"other scheme", {{"Authorization", "Basic " + token}}},
        {"token of another tenant", session(token, "otra-tienda")},
    };
    for (const auto &route : routes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(route.method) + " " + route.path + ": " + c.name);
            // Only the logout route is a POST, and it is sent with an empty body.
            auto res = std::string(route.method) == "GET" ? client().Get(route.path, c.headers)
                                                          : client().Post(route.path, c.headers, "", "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 401);
            // The same body comes back for each cause on each route, 4 routes by 6 cases, so the
            // answer does not tell the client what was wrong with its session.
            EXPECT_EQ(body(res), (Json{{"message", "Unauthenticated."}}));
        }
    }
    // None of the refused logouts ended the real session.
    EXPECT_TRUE(sim.isTokenValid(token));
}

TEST_F(SessionRoutes, SessionWorksWithTheRightTenantOrNone)
{
    const auto token = loginToken(demo::kAdminUser);
    for (const std::string &tenant : {std::string(demo::kTenant), std::string()}) {
        SCOPED_TRACE("X-Tenant '" + tenant + "'");
        auto res = client().Get("/connector/api/user/loggedin", session(token, tenant));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    // Bearer is matched regardless of letter case, as HTTP auth schemes are.
    auto res = client().Get("/api/pos/fel/config", {{"Authorization", "bearer " + token}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(SessionRoutes, LoggedInUserCarriesThatUsersPermissions)
{
    // The two logins are for different users, so the second does not revoke the first.
    auto admin = body(client().Get("/connector/api/user/loggedin", session(loginToken(demo::kAdminUser))));
    auto cashier = body(client().Get("/connector/api/user/loggedin", session(loginToken(demo::kCashierUser))));

    ASSERT_TRUE(admin.at("data").at("all_permissions").is_array());
    EXPECT_EQ(admin.at("data").at("id"), demo::kAdminId);
    EXPECT_TRUE(contains(admin.at("data").at("all_permissions"), "profit_loss_report.view"));
    EXPECT_TRUE(contains(admin.at("data").at("all_permissions"), "sell.view"));

    const auto &perms = cashier.at("data").at("all_permissions");
    EXPECT_EQ(cashier.at("data").at("id"), demo::kCashierId);
    EXPECT_EQ(cashier.at("data").at("username"), demo::kCashierUser);
    EXPECT_TRUE(contains(perms, "sell.create"));
    // The permissions the cashier lacks matter as much as those held: sales may be created, but
    // neither the profit report nor the dashboard data may be seen.
    EXPECT_FALSE(contains(perms, "profit_loss_report.view"));
    EXPECT_FALSE(contains(perms, "dashboard.data"));
    EXPECT_LT(perms.size(), admin.at("data").at("all_permissions").size());
}

TEST_F(SessionRoutes, FelConfigIsTheBareRecord)
{
    // The fields stand at the top level, not under "data" as in the business details. A cashier's
    // session is enough to read them.
    auto j = body(client().Get("/api/pos/fel/config", session(loginToken(demo::kCashierUser))));
    EXPECT_EQ(j, (Json{{"country_code", "GT"}, {"fel_enabled", true}, {"nit_lookup_enabled", true}}));

    // The next answer must follow the change, so the record has to be built from the state on each
    // request. Logging in again ends the earlier session, which is no longer needed.
    sim.withState([](State &s) { s.business.nitLookupEnabled = false; });
    j = body(client().Get("/api/pos/fel/config", session(loginToken(demo::kCashierUser))));
    EXPECT_EQ(j.at("nit_lookup_enabled"), false);
}

TEST_F(SessionRoutes, BusinessDetailsSendsNumbersAsTextAndTheOversellingSetting)
{
    const auto token = loginToken(demo::kAdminUser);
    auto res = client().Get("/connector/api/business-details", session(token));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("json"), std::string::npos);
    const auto data = body(res).at("data");
    EXPECT_EQ(data.at("name"), demo::kBusinessName);
    EXPECT_EQ(data.at("currency_symbol"), "Q");
    EXPECT_EQ(data.at("currency").at("code"), "GTQ");
    // Numbers and switches arrive as text here: the percentage is "25.00" with two decimals, and
    // the overselling setting is "0" or "1" instead of a boolean.
    EXPECT_EQ(data.at("default_profit_percent"), "25.00");
    EXPECT_EQ(data.at("pos_settings").at("allow_overselling"), "0");

    sim.withState([](State &s) { s.business.allowOverselling = true; });
    // The same token is used again, since changing a business setting does not end the session.
    auto after = body(client().Get("/connector/api/business-details", session(token)));
    EXPECT_EQ(after.at("data").at("pos_settings").at("allow_overselling"), "1");
}

TEST_F(SessionRoutes, UnknownPathsAnswer404WithAJsonMessage)
{
    // No session is sent, yet the answer is 404 and not 401. The second path adds a segment to a
    // real route, so routes must match as a whole and not by their beginning.
    for (const char *path : {"/api/nothing", "/connector/api/user/loggedin/extra", "/__sim/nothing"}) {
        auto res = client().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_TRUE(body(res).at("message").is_string()) << path;
    }
    // Login exists only as a POST. A GET on it counts as an unknown path and gets 404, not 405.
    auto wrongMethod = client().Get("/api/pos/auth/login");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 404);
}

TEST_F(SessionRoutes, IssuedTokensBehaveLikeLoginTokens)
{
    const auto fromLogin = loginToken(demo::kCashierUser);
    const auto issued = sim.issueToken(demo::kCashierUser);
    // Issuing a token directly keeps the rule of one session per user, so it ends the one from the
    // login. A test that needs both for the same user cannot have them.
    EXPECT_FALSE(sim.isTokenValid(fromLogin));
    auto res = client().Get("/connector/api/user/loggedin", session(issued));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // An unknown user name throws instead of giving back a token that would not work.
    EXPECT_THROW(sim.issueToken("nadie"), std::invalid_argument);
}

}  // namespace
}  // namespace tdx::sim::testing
