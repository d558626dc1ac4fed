// The ERP client over real HTTP against erp-sim: retries, the two failure kinds and the events.
#include "lib/config.h"
#include "support/sim_env.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/wait.h"

using namespace tdx;
using sim::Fault;

namespace {

struct ApiClient : ::testing::Test {
    test::SimEnv env;
    QSignalSpy serverDown{env.events.get(), &AppEvents::serverDown};
    QSignalSpy unauthorized{env.events.get(), &AppEvents::unauthorized};

    // Logs in and waits for the background refreshes, so their requests stay out of the counts.
    void loginAndSettle()
    {
        env.login();
        WAIT_TRUE(env.session->fel().has_value() && !env.session->permissions().isEmpty());
        serverDown.clear();
        unauthorized.clear();
    }

    int requestsTo(const std::string &path)
    {
        int n = 0;
        for (const auto &r : env.sim.requests())
            if (r.path.rfind(path, 0) == 0) ++n;
        return n;
    }
    template <typename F>
    ApiError apiErrorOf(F &&call)
    {
        try {
            call();
        } catch (const ApiError &e) {
            return e;
        }
        ADD_FAILURE() << "no ApiError";
        return ApiError(0, {}, nullptr);
    }
};

} // namespace

TEST(ApiClientRetry, A500IsTriedThreeTimesWithGrowingWaits)
{
    test::SimEnv env(/*realRetryDelays=*/true);
    env.login();
    env.sim.addFault(Fault::reply("/connector/api/business-details", 500, R"({"message":"Error interno del ERP"})"));
    env.sim.clearRequests();
    QElapsedTimer t;
    t.start();
    try {
        blockOn(env.api->get("connector/api/business-details"));
        FAIL();
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_EQ(e.message, "Error interno del ERP");
    }
    EXPECT_GE(t.elapsed(), 880);  // 300 ms + 600 ms between the three attempts
    int attempts = 0;
    for (const auto &r : env.sim.requests()) attempts += r.path == "/connector/api/business-details";
    EXPECT_EQ(attempts, 3);
}

TEST_F(ApiClient, DefinitiveAnswersAreNotRetriedAndCarryTheServersMessage)
{
    env.login();
    struct Case {
        int status;
        std::string body, type;
        QString message;
        Json expectBody;
    };
    const std::vector<Case> cases = {
        {422, R"({"message_x":1,"errors":{"username":["El usuario es obligatorio"],"password":["x"]}})", "application/json",
         "El usuario es obligatorio", Json::parse(R"({"message_x":1,"errors":{"username":["El usuario es obligatorio"],"password":["x"]}})")},
        {400, R"({"error":{"message":"Producto sin existencia"}})", "application/json", "Producto sin existencia",
         Json::parse(R"({"error":{"message":"Producto sin existencia"}})")},
        {403, R"({"message":""})", "application/json", "", Json::parse(R"({"message":""})")},
        {404, "<html><body>Not Found</body></html>", "text/html", "HTTP 404", "<html><body>Not Found</body></html>"},
        {409, "", "application/json", "HTTP 409", nullptr},
    };
    for (const Case &c : cases) {
        env.sim.clearFaults();
        env.sim.addFault(Fault::reply("/connector/api/business-details", c.status, c.body, c.type));
        env.sim.clearRequests();
        const ApiError e = apiErrorOf([&] { blockOn(env.api->get("connector/api/business-details")); });
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.message, c.message) << c.status;
        EXPECT_EQ(e.body, c.expectBody) << c.status;
        EXPECT_EQ(requestsTo("/connector/api/business-details"), 1) << c.status;
    }
    EXPECT_EQ(unauthorized.count(), 0);
    EXPECT_EQ(serverDown.count(), 0);
}

// An empty success is null. A page answered with success (a captive portal's, a proxy's) is not
// the ERP's answer: no answer at all, and the server counts as down. A read answered with a
// plain word ("INVALID") is the ERP's answer, as text: not retried, the server not down. A write
// answered with text stays in doubt. An error body keeps its text.
TEST_F(ApiClient, EmptySuccessIsNullATextPageIsNoAnswerAndAPlainWordIsAReadsAnswer)
{
    env.login();
    env.sim.addFault(Fault::reply("/connector/api/empty", 204, ""));
    env.sim.addFault(Fault::reply("/connector/api/empty200", 200, ""));
    env.sim.addFault(Fault::reply("/connector/api/text", 200, "INVALID\n", "text/html; charset=UTF-8"));
    env.sim.addFault(Fault::reply("/connector/api/portal", 200, "<html><body>Inicie sesión</body></html>", "text/html"));
    env.sim.addFault(Fault::reply("/connector/api/cut", 200, "{\"data\": [1, 2", "application/json"));
    env.sim.addFault(Fault::reply("/connector/api/broken", 500, "Internal Server Error", "text/plain"));
    EXPECT_TRUE(blockOn(env.api->post("connector/api/empty")).is_null());
    EXPECT_TRUE(blockOn(env.api->get("connector/api/empty200")).is_null());
    serverDown.clear();
    env.sim.clearRequests();
    EXPECT_EQ(blockOn(env.api->get("/connector/api/text")), Json("INVALID"));
    EXPECT_EQ(requestsTo("/connector/api/text"), 1) << "an answer is not retried";
    EXPECT_EQ(serverDown.count(), 0);
    EXPECT_THROW(blockOn(env.api->get("/connector/api/portal")), OfflineError);
    EXPECT_EQ(serverDown.count(), 1) << "once, on the read's last attempt";
    EXPECT_THROW(blockOn(env.api->get("/connector/api/cut")), OfflineError);
    EXPECT_EQ(serverDown.count(), 2);
    EXPECT_THROW(blockOn(env.api->post("connector/api/text", Json::object())), OfflineError);
    EXPECT_EQ(serverDown.count(), 3);
    EXPECT_THROW(blockOn(env.api->post("connector/api/portal", Json::object())), OfflineError);
    EXPECT_EQ(serverDown.count(), 4);
    try {
        blockOn(env.api->post("connector/api/broken", Json::object()));
        ADD_FAILURE() << "no failure";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.status, 500);
        EXPECT_EQ(e.body, "Internal Server Error");
    }
}

// A read follows a redirect inside its own origin only; nothing follows one to another origin
// (the other built-in origin included), where the token and the tenant would go.
TEST_F(ApiClient, RedirectsStayInsideTheOrigin)
{
    env.login();
    const std::string here = env.sim.baseUrl();
    env.sim.addFault(Fault::reply("/connector/api/moved", 302, "", "text/plain"));
    env.sim.addFault(Fault::reply("/connector/api/away", 302, "", "text/plain"));
    auto faults = env.sim.faults();
    env.sim.clearFaults();
    faults[0].location = here + "/connector/api/business-details";
    faults[1].location = "http://127.0.0.1:8787/connector/api/business-details";
    for (const Fault &f : faults) env.sim.addFault(f);

    const Json moved = blockOn(env.api->get("connector/api/moved"));
    EXPECT_TRUE(moved.contains("data")) << "followed to the same server";
    EXPECT_THROW(blockOn(env.api->get("connector/api/away")), OfflineError);
}

// The time limit covers the whole exchange, body included, and the size limit holds before the
// answer fills the memory: a proxy that stalls mid-answer or sends 33 MB ends as no answer.
TEST_F(ApiClient, AStalledOrOversizedAnswerIsNoAnswer)
{
    env.login();
    env.sim.addFault(Fault::stallBody("/connector/api/stalled", 10000));
    RequestOptions read;
    read.timeoutMs = 300;
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/stalled", read)), OfflineError);
    RequestOptions write = read;
    write.method = "POST";
    write.body = Json::object();
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/stalled", write)), OfflineError);

    // 33 MB announced by its length, and 33 MB packed a thousand to one by the server's
    // compression (unpacked, the same 33 MB in memory).
    const std::string filler(33 * 1024 * 1024, 'x');
    for (const char *type : {"application/octet-stream", "application/json"}) {
        SCOPED_TRACE(type);
        env.sim.clearFaults();
        env.sim.addFault(Fault::reply("/connector/api/huge", 200, "{\"data\":\"" + filler + "\"}", type));
        EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/huge", RequestOptions{})), OfflineError);
    }
}

TEST_F(ApiClient, A401RaisesUnauthorizedOncePerRequestButNotForTheAnonymousLogin)
{
    loginAndSettle();
    env.sim.issueToken(sim::demo::kAdminUser);  // logged in elsewhere: our token is revoked
    EXPECT_THROW(blockOn(env.api->get("connector/api/business-details")), ApiError);
    EXPECT_EQ(unauthorized.count(), 1);
    EXPECT_THROW(blockOn(env.api->post("api/pos/auth/logout")), ApiError);
    EXPECT_EQ(unauthorized.count(), 2);

    EXPECT_THROW(blockOn(env.auth->login("admin", "mala")), ApiError);
    EXPECT_EQ(unauthorized.count(), 2);
}

// A request sent before a new sign-in that comes back 401 speaks of the old token: the new
// session is not signed out by it.
TEST_F(ApiClient, A401ForAnEarlierTokenLeavesTheNewSessionAlone)
{
    loginAndSettle();
    env.sim.addFault(Fault::delay("/connector/api/business-details", 300, 1));
    auto pending = env.api->get("connector/api/business-details");  // sent now, answered later
    const std::string fresh = env.sim.issueToken(sim::demo::kAdminUser);  // the old token is revoked
    blockOn(env.store->set(STORE_KEYS.token, fresh));
    EXPECT_THROW(blockOn(std::move(pending)), ApiError);
    EXPECT_EQ(unauthorized.count(), 0);
    EXPECT_NO_THROW(blockOn(env.api->get("connector/api/business-details"))) << "the new session works";
}

TEST_F(ApiClient, NetworkFailuresRaiseServerDownOnlyOnTheLastAttempt)
{
    env.login();
    // Each dropped attempt costs two drops: the network stack resends once on its own.
    env.sim.addFault(Fault::drop("/connector/api/business-details", 4));
    const Json body = blockOn(env.api->get("connector/api/business-details"));
    EXPECT_TRUE(body.contains("data"));
    EXPECT_EQ(serverDown.count(), 0);

    env.sim.addFault(Fault::drop("/connector/api/business-details"));
    EXPECT_THROW(blockOn(env.api->get("connector/api/business-details")), OfflineError);
    EXPECT_EQ(serverDown.count(), 1);

    RequestOptions quiet;
    quiet.silentOffline = true;
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/business-details", quiet)), OfflineError);
    EXPECT_EQ(serverDown.count(), 1);
}

TEST_F(ApiClient, ATimedOutWriteIsOfflineAndSentOnce)
{
    env.login();
    env.sim.addFault(Fault::delay("/connector/api/slow", 1500));
    env.sim.clearRequests();
    RequestOptions o;
    o.method = "POST";
    o.body = Json{{"a", 1}};
    o.timeoutMs = 150;
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/slow", o)), OfflineError);
    EXPECT_EQ(serverDown.count(), 1);
    EXPECT_EQ(requestsTo("/connector/api/slow"), 1);
}

TEST_F(ApiClient, CallerCancellationIsOffline)
{
    env.login();
    env.sim.addFault(Fault::delay("/connector/api/business-details", 1000));
    AbortSignal cancel;
    QTimer::singleShot(50, &cancel, &AbortSignal::abort);
    RequestOptions o;
    o.signal = &cancel;
    o.silentOffline = true;
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/business-details", o)), OfflineError);
    AbortSignal already;
    already.abort();
    o.signal = &already;
    EXPECT_THROW(blockOn(env.api->apiFetch("connector/api/business-details", o)), OfflineError);
}

TEST_F(ApiClient, SessionHeadersFollowTheStoreOnEveryRequest)
{
    env.login();
    env.sim.clearRequests();
    blockOn(env.api->get("connector/api/business-details"));
    const auto r = env.sim.requests().back();
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-Tenant"), sim::demo::kTenant);
    EXPECT_EQ(r.header("Authorization").rfind("Bearer ", 0), 0u);
    EXPECT_GT(r.header("Authorization").size(), 7u);

    blockOn(env.store->set(STORE_KEYS.tenant, ""));
    blockOn(env.store->remove(STORE_KEYS.token));
    env.sim.clearRequests();
    EXPECT_THROW(blockOn(env.api->get("connector/api/business-details")), ApiError);
    EXPECT_FALSE(env.sim.requests().back().hasHeader("X-Tenant"));
    EXPECT_FALSE(env.sim.requests().back().hasHeader("Authorization"));
}

TEST_F(ApiClient, MultipartUploadSendsTheFormWithItsBoundary)
{
    env.login();
    env.sim.addFault(Fault::reply("/connector/api/upload", 200, R"({"ok":true})"));
    env.sim.clearRequests();
    const Json res = blockOn(env.api->apiUpload("connector/api/upload",
                                                {FormPart{"name", "Café", {}, {}}, FormPart{"image", "\xff\xd8jpeg", "foto.jpg", "image/jpeg"}}));
    EXPECT_EQ(res["ok"], true);
    // The upload by its path: the login's permission refresh may land after it.
    const auto requests = env.sim.requests();
    const auto upload = std::find_if(requests.begin(), requests.end(),
                                     [](const sim::LoggedRequest &q) { return q.path.rfind("/connector/api/upload", 0) == 0; });
    ASSERT_NE(upload, requests.end());
    const sim::LoggedRequest &r = *upload;
    EXPECT_EQ(r.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(r.body.find("filename=\"foto.jpg\""), std::string::npos);
    EXPECT_NE(r.body.find("Café"), std::string::npos);
}

TEST_F(ApiClient, HealthProbeNeedsTheErpItself)
{
    EXPECT_TRUE(blockOn(env.api->pingHealth()));

    // A portal answering HTML: the authenticated fallback decides.
    env.login();
    env.sim.addFault(Fault::htmlHealth());
    EXPECT_TRUE(blockOn(env.api->pingHealth()));

    env.sim.clearFaults();
    env.sim.addFault(Fault::reply("/api/health", 200, R"({"service":"otro","ok":true})"));
    env.sim.addFault(Fault::reply("/connector/api/business-details", 401, R"({"message":"Unauthenticated."})"));
    EXPECT_FALSE(blockOn(env.api->pingHealth()));

    env.sim.clearFaults();
    env.sim.addFault(Fault::reply("/api/health", 200, "{not json", "application/json"));
    env.sim.clearRequests();
    EXPECT_FALSE(blockOn(env.api->pingHealth()));
    EXPECT_EQ(requestsTo("/connector/api/business-details"), 0);  // no fallback for broken JSON

    // One timer covers health and fallback together.
    env.sim.clearFaults();
    env.sim.addFault(Fault::htmlHealth());
    env.sim.addFault(Fault::delay("/connector/api/business-details", 1500));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(blockOn(env.api->pingHealth(300)));
    EXPECT_LT(t.elapsed(), 1200);
    EXPECT_EQ(serverDown.count(), 0);
    EXPECT_EQ(unauthorized.count(), 0);
}

TEST(ApiClientOrigin, AnOriginOutsideTheAllowListIsOffline)
{
    test::SimEnv env;
    blockOn(env.store->set(STORE_KEYS.apiBase, "http://127.0.0.1:9"));  // not allowed in this env
    QSignalSpy down(env.events.get(), &AppEvents::serverDown);
    EXPECT_THROW(blockOn(env.api->post("connector/api/sell", Json::object())), OfflineError);
    EXPECT_EQ(down.count(), 1);
    EXPECT_FALSE(blockOn(env.api->pingHealth()));
}

TEST(Qs, BuildsFormEncodedQueries)
{
    struct Case {
        Json record;
        QString expected;
    };
    const std::vector<Case> cases = {
        {Json::parse(R"({"page":1,"q":"","location_id":null,"active":0})"), "?page=1&active=0"},
        {Json::object(), ""},
        {Json::parse(R"({"q":null,"name":""})"), ""},
        {Json::parse(R"({"q":"café con leche","r":"a&b=c/d"})"), "?q=caf%C3%A9+con+leche&r=a%26b%3Dc%2Fd"},
        {Json::parse(R"({"ok":true,"no":false,"price":12.5,"big":1e21})"), "?ok=true&no=false&price=12.5&big=1000000000000000000000"},
        // A whole number held as a double is written as a whole number.
        {Json{{"location_id", 2.0}, {"per_page", 50.0}, {"zero", -0.0}}, "?location_id=2&per_page=50&zero=0"},
        {Json{{"small", 1e-7}, {"third", 0.1 + 0.2}, {"neg", -3.0}}, "?small=0.0000001&third=0.30000000000000004&neg=-3"},
    };
    for (const Case &c : cases) EXPECT_EQ(qs(c.record), c.expected) << c.record.dump();
}

TEST(ExtractMessage, FollowsTheOrderOfTheErrorShapes)
{
    struct Case {
        const char *json;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {R"("texto")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"({"message":"uno","error":{"message":"dos"}})", QString("uno")},
        {R"({"message":5,"error":{"message":"dos"}})", QString("dos")},
        {R"({"errors":{"z":["primero"],"a":["segundo"]}})", QString("primero")},
        {R"({"errors":{"z":"no es lista","a":["segundo"]}})", std::nullopt},
        {R"({"errors":{"z":[1]}})", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(extractMessage(Json::parse(c.json)), c.expected) << c.json;
}
