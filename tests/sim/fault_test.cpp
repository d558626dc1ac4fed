// Fault injection: what a client sees for each kind, which requests a fault hits, and how long
// it lasts.
#include "sim_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tdx::sim::testing {
namespace {

using Faults = SimTest;
using Clock = std::chrono::steady_clock;

// Sends a raw request and returns every byte the server sent back before closing.
std::string rawExchange(int port, const std::string &request)
{
    // Uses a bare socket because an HTTP client reports only an error; here the test must see
    // whether even part of a status line was sent.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    // Bounds each recv to 3 seconds. If the server kept the connection open, recv would then
    // return -1 and end the loop instead of hanging the test.
    timeval timeout{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test process.
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string received;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) received.append(buf, static_cast<size_t>(n));
    close(fd);
    return received;
}

TEST_F(Faults, DropGivesTheClientATransportErrorAndNoBytes)
{
    sim.addFault(Fault::drop("/api/health", 1));
    auto res = client().Get("/api/health");
    EXPECT_FALSE(res);
    EXPECT_NE(res.error(), httplib::Error::Success);
    EXPECT_EQ(sim.faults().size(), 0u) << "a one-time fault is used up";

    // The first drop was used up by the client above, so the raw exchange needs one of its own.
    sim.addFault(Fault::drop("/api/health", 1));
    EXPECT_EQ(rawExchange(sim.port(), "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), "");

    auto after = client().Get("/api/health");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(Faults, DropCutsAPostAfterItWasReceived)
{
    // Has no count, so a second attempt by the client would be dropped as well and would show up
    // as another log entry.
    sim.addFault(Fault::drop("/api/pos/auth/login"));
    auto res = login(demo::kAdminUser);
    EXPECT_FALSE(res);
    // The request reached the server (a sale sent this way may or may not have been booked).
    auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].json().at("username"), demo::kAdminUser);
    // No token was issued, so the drop took effect before the login route did its work, although
    // the request was logged.
    sim.withState([](State &s) { EXPECT_TRUE(s.tokens.empty()); });
}

TEST_F(Faults, DropCutsAKeepAliveConnectionThatAlreadyServedARequest)
{
    auto c = client();
    c.set_keep_alive(true);
    auto first = c.Get("/api/health");
    ASSERT_TRUE(first);
    // The count of 1 matters twice: it lets the third request through, and if the client quietly
    // retried after the cut, the retry would get a 200 and fail the next check.
    sim.addFault(Fault::drop("/api/health", 1));
    EXPECT_FALSE(c.Get("/api/health"));
    // The same client has to open a new connection here, since the drop closed the one it was
    // keeping alive.
    auto third = c.Get("/api/health");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200);
}

TEST_F(Faults, DelayHoldsTheAnswerThenAnswersNormally)
{
    sim.addFault(Fault::delay("/api/health", 150, 1));
    // The clock starts before the request, so the measured time includes the whole delay. Only the
    // lower bound is checked, because a busy machine may add to it.
    auto started = Clock::now();
    auto res = client().Get("/api/health");
    auto elapsed = Clock::now() - started;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The body comes from the health route itself, which shows that a delay postpones the route's
    // answer and does not replace it.
    EXPECT_EQ(body(res).at("service"), "tdx-erp");
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));
}

TEST_F(Faults, DelayDoesNotHoldUpStop)
{
    sim.addFault(Fault::delay("/api/health", 60000));
    // The call blocks for as long as the delay holds, so it needs its own thread. Its result is
    // ignored, since the server goes away underneath it.
    std::thread caller([this] { client().Get("/api/health"); });
    while (sim.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // By now the request is in the log, so stop() meets one that has already arrived. Stopping
    // earlier could pass without any delay being held.
    auto started = Clock::now();
    sim.stop();
    caller.join();
    // join() is inside the measured time, so the waiting client must be released too. Ten seconds
    // leaves slack for a slow machine yet stays far below the 60 of the delay.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

TEST_F(Faults, StatusAnswersTheGivenStatusBodyAndContentType)
{
    struct Case {
        int status;
        std::string body;
        std::string contentType;
    };
    // Covers an HTML page, an empty body and accented text as well as plain JSON, because the
    // fault must pass the body through byte for byte without parsing it.
    const Case cases[] = {
        {503, R"({"message":"Mantenimiento programado."})", "application/json"},
        {404, "<html><body>Not Found</body></html>", "text/html"},
        {200, "", "application/json"},
        {422, R"({"errors":{"nit":["El NIT no es válido."]}})", "application/json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Used once, so each case's fault is gone before the next is added. The earliest matching
        // fault answers first, so one left over would serve its own body to all later cases.
        sim.addFault(Fault::reply("/api/health", c.status, c.body, c.contentType, 1));
        auto res = client().Get("/api/health");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.body);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
    }
    auto normal = client().Get("/api/health");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
    EXPECT_EQ(body(normal).at("ok"), true);
}

// The route runs and stores; the client hears the fault's answer instead of the route's.
TEST_F(Faults, ReplyAfterCommitStoresThenAnswersWhatItIsTold)
{
    const std::string token = loginToken(demo::kAdminUser);
    const auto expenses = [this] { return sim.withState([](State &s) { return s.expenses.size(); }); };
    // The seed may already hold expenses, so the test counts from here instead of assuming zero.
    const std::size_t before = expenses();
    sim.addFault(Fault::replyAfterCommit("/connector/api/expense", 200, "{}", "application/json", 1));
    const Json expense = {{"location_id", demo::kCentralLocationId}, {"final_total", 150},
                          {"payment", Json::array({{{"amount", 150}, {"method", "cash"}, {"account_id", nullptr}}})}};
    auto res = client().Post("/connector/api/expense", session(token), dumpJson(expense), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "{}");
    // The client was told "{}", which names no record, while the expense exists: the situation in
    // which a write's outcome is in doubt.
    EXPECT_EQ(expenses(), before + 1) << "stored as the route stores it";
    EXPECT_TRUE(sim.faults().empty());

    // The fault is spent, so the same payload now gets the route's own answer. It carries no
    // idempotency key and is booked a second time, hence before + 2.
    res = client().Post("/connector/api/expense", session(token), dumpJson(expense), "application/json");
    ASSERT_TRUE(res);
    EXPECT_TRUE(body(res).contains("data") || body(res).contains("id")) << res->body;
    EXPECT_EQ(expenses(), before + 2);

    // The kind must survive the trip through JSON, since faults set over HTTP arrive in that form.
    const Json wire = Fault::replyAfterCommit("/x", 201, "{}").toJson();
    EXPECT_EQ(wire.at("kind"), "reply_after_commit");
    EXPECT_EQ(Fault::fromJson(wire).kind, FaultKind::ReplyAfterCommit);
    EXPECT_EQ(Fault::fromJson(wire).status, 201);
}

TEST_F(Faults, HtmlHealthAnswersAPortalPageOnlyForTheHealthProbe)
{
    sim.addFault(Fault::htmlHealth());
    auto res = client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Checks that the type is not JSON as well as that it is HTML, since the header may carry a
    // charset and cannot be compared whole.
    EXPECT_EQ(res->get_header_value("Content-Type").find("json"), std::string::npos);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(res->body.find("<html"), std::string::npos);

    // The ERP behind the portal still answers its other paths.
    auto details = client().Get("/connector/api/business-details", session(loginToken(demo::kAdminUser)));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->status, 200);
}

TEST_F(Faults, FaultsHitOnlyTheirMethodAndPathPrefix)
{
    // The token must be fetched before the fault is added: the login is itself a POST under
    // "/api/pos/" and would be answered with 500.
    const auto token = loginToken(demo::kAdminUser);
    Fault f = Fault::reply("/api/pos/", 500, R"({"message":"boom"})");
    f.method = "POST";
    sim.addFault(f);

    auto get = client().Get("/api/pos/fel/config", session(token));
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200) << "GET is not the faulted method";
    auto health = client().Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << "outside the prefix";
    // The login path, "/api/pos/auth/login", matches both the prefix and the method, so the answer
    // is the fault's 500 and not a session.
    auto post = login(demo::kCashierUser);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 500);
    EXPECT_EQ(sim.faults().size(), 1u) << "a fault without times stays until cleared";
}

TEST_F(Faults, TimesCountsMatchingRequestsAndClearEndsTheRest)
{
    sim.addFault(Fault::reply("/api/health", 503, "{}", "application/json", 2));
    // Both faults match the same path, and the one added first wins until its two uses are spent;
    // only then does this one answer.
    sim.addFault(Fault::reply("/api/health", 502, "{}"));  // behind the first, until cleared

    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        auto res = client().Get("/api/health");
        // A transport failure is recorded as -1, so it shows up in the compared list instead of
        // dereferencing an empty result.
        seen.push_back(res ? res->status : -1);
    }
    EXPECT_EQ(seen, (std::vector<int>{503, 503, 502, 502}));

    auto cleared = client().Delete("/__sim/fault");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_TRUE(sim.faults().empty());
    auto res = client().Get("/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(Faults, ControlRoutesAreNeverFaulted)
{
    // The prefix "/" matches every path and the fault has no count. If control routes were not
    // exempt, nothing sent over HTTP could clear it again.
    sim.addFault(Fault::drop("/"));
    auto log = client().Get("/__sim/requests");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->status, 200);
    auto cleared = client().Delete("/__sim/fault");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    // Proves the DELETE took effect, since this request would still be dropped otherwise.
    EXPECT_TRUE(client().Get("/api/health"));
}

TEST_F(Faults, FaultsCanBeSetOverHttp)
{
    // The entries leave out different fields on purpose, to pin the defaults: no path means "/",
    // or "/api/health" for html_health, and no content_type means JSON. The lower-case "post" must
    // be stored as "POST" to match real requests.
    const Json faults = Json::array({
        {{"kind", "drop"}, {"path", "/connector/api/sell"}, {"method", "post"}, {"times", 3}},
        {{"kind", "delay"}, {"path", "/api/"}, {"delay_ms", 1500}},
        {{"kind", "status"}, {"status", 503}, {"body", {{"message", "Mantenimiento."}}}},
        {{"kind", "status"}, {"path", "/x"}, {"status", 404}, {"body", "<h1>404</h1>"}, {"content_type", "text/html"}},
        {{"kind", "html_health"}, {"times", 1}},
    });
    auto res = postJson("/__sim/fault", faults);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;

    auto active = sim.faults();
    ASSERT_EQ(active.size(), 5u);
    EXPECT_EQ(active[0].kind, FaultKind::Drop);
    EXPECT_EQ(active[0].method, "POST");
    EXPECT_EQ(active[0].times, 3);
    EXPECT_EQ(active[1].kind, FaultKind::Delay);
    EXPECT_EQ(active[1].delayMs, 1500);
    // An absent count stays empty and does not become a number, which is what keeps the fault
    // active until it is cleared.
    EXPECT_FALSE(active[1].times.has_value());
    EXPECT_EQ(active[2].pathPrefix, "/");
    // The body was given as a JSON object but is stored as text, so it is parsed again here;
    // comparing strings would depend on spacing.
    EXPECT_EQ(Json::parse(active[2].body), (Json{{"message", "Mantenimiento."}}));
    EXPECT_EQ(active[2].contentType, "application/json");
    EXPECT_EQ(active[3].body, "<h1>404</h1>");
    EXPECT_EQ(active[3].contentType, "text/html");
    EXPECT_EQ(active[4].kind, FaultKind::HtmlHealth);
    EXPECT_EQ(active[4].pathPrefix, "/api/health");

    auto listed = body(client().Get("/__sim/fault"));
    EXPECT_EQ(listed.at("data").size(), 5u);
    EXPECT_EQ(listed.at("data").at(0).at("kind"), "drop");
}

TEST_F(Faults, MalformedFaultsAreRefusedWithAReason)
{
    // The array in "not an object" fails because of its element: a list of faults is accepted, but
    // each entry must be an object. Status 99 lies just below the lowest HTTP status, 100.
    const std::pair<const char *, std::string> cases[] = {
        {"not JSON", "drop please"},
        {"not an object", R"(["drop"])"},
        {"no kind", R"({"path":"/api/health"})"},
        {"unknown kind", R"({"kind":"explode"})"},
        {"times zero", R"({"kind":"drop","times":0})"},
        {"times as text", R"({"kind":"drop","times":"2"})"},
        {"path without slash", R"({"kind":"drop","path":"api/health"})"},
        {"delay without delay_ms", R"({"kind":"delay"})"},
        {"negative delay", R"({"kind":"delay","delay_ms":-5})"},
        {"status without status", R"({"kind":"status","body":"x"})"},
        {"status out of range", R"({"kind":"status","status":99})"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        auto res = client().Post("/__sim/fault", text, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_FALSE(body(res).value("message", "").empty());
    }
    // A refused fault must leave nothing behind, or a typing error in a test's setup could disturb
    // later requests.
    EXPECT_TRUE(sim.faults().empty());
}

}  // namespace
}  // namespace tdx::sim::testing
