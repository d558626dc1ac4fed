#include "sim/erp_sim.h"

#include "sim/connection_cut.h"
#include "sim/router.h"
#include "sim/routes.h"
#include "sim/seed.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <stdexcept>
#include <thread>

namespace tdx::sim {
namespace {

constexpr const char *kHost = "127.0.0.1";  // a test double: never reachable from outside
// A demo left running for days must not grow without bound; tests read far fewer.
constexpr size_t kMaxLoggedRequests = 5000;

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// httplib adds these to the request's headers itself; a client never sent them.
bool isSyntheticHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

bool isControlPath(const std::string &path) { return path == "/__sim" || path.starts_with("/__sim/"); }

}  // namespace

std::string LoggedRequest::header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

bool LoggedRequest::hasHeader(std::string_view name) const
{
    for (const auto &h : headers)
        if (iequals(h.first, name)) return true;
    return false;
}

Json LoggedRequest::json() const
{
    if (body.empty()) return nullptr;
    auto parsed = Json::parse(body, nullptr, false);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

Json LoggedRequest::toJson() const
{
    Json h = Json::object();
    for (const auto &[k, v] : headers) h[k] = v;
    return {{"method", method}, {"path", path}, {"headers", h}, {"body", body}};
}

struct ErpSim::Impl {
    ErpSim &owner;
    Options options;
    Router router;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    std::mutex stateMutex;
    State state;

    mutable std::mutex logMutex;
    std::deque<LoggedRequest> log;

    mutable std::mutex faultMutex;
    std::vector<Fault> faults;

    // Wakes delayed requests when the server stops, so stop() never waits out a delay.
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;

    Impl(ErpSim &owner, Options opts) : owner(owner), options(std::move(opts)), state(buildSeed(options.seed))
    {
        registerControlRoutes(router);
        registerSystemRoutes(router);
        registerSessionRoutes(router);
        registerBusinessRoutes(router);
        registerSalesRoutes(router);
        registerPurchaseRoutes(router);
        registerExpenseRoutes(router);
        registerReportRoutes(router);
        registerLineReportRoutes(router);
        registerStockMoveRoutes(router);
        registerContactRoutes(router);
        registerUserRoutes(router);
        registerCatalogRoutes(router);
        registerLocationAdminRoutes(router);
        registerFelRoutes(router);
        registerStockReportRoutes(router);
        registerTeamReportRoutes(router);
        registerEcommerceRoutes(router);
    }

    void record(const httplib::Request &req)
    {
        LoggedRequest entry{req.method, req.target, {}, req.body};
        // httplib hands multipart forms over as parts, not as the raw body: log them readably.
        if (req.is_multipart_form_data() && entry.body.empty())
            for (const auto &[name, part] : req.files)
                entry.body += "name=\"" + name + "\"; filename=\"" + part.filename + "\"; type=\"" + part.content_type +
                              "\"\n" + part.content + "\n";
        for (const auto &[k, v] : req.headers)
            if (!isSyntheticHeader(k)) entry.headers.emplace_back(k, v);
        std::lock_guard lock(logMutex);
        log.push_back(std::move(entry));
        while (log.size() > kMaxLoggedRequests) log.pop_front();
    }

    std::optional<Fault> takeFault(const httplib::Request &req)
    {
        std::lock_guard lock(faultMutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!it->matches(req.method, req.path, req.params)) continue;
            // Chaos stays until cleared and picks this request's fault, or none.
            if (it->kind == FaultKind::Chaos) return it->chaos->draw(req.path);
            Fault hit = *it;
            if (it->times && --*it->times <= 0) faults.erase(it);
            return hit;
        }
        return std::nullopt;
    }

    // Returns true when the fault answered (or killed) the request.
    bool applyFault(const Fault &fault, const httplib::Request &req, httplib::Response &res)
    {
        switch (fault.kind) {
        case FaultKind::Drop:
            if (!cutConnection(req.local_port, req.remote_port)) {
                // Not expected; still break the exchange: the head goes out, the body never does.
                res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink &) { return false; });
            }
            return true;
        case FaultKind::Delay: {
            std::unique_lock lock(stopMutex);
            stopCv.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [this] { return stopping; });
            return false;
        }
        case FaultKind::Status:
        case FaultKind::HtmlHealth:
            res.status = fault.status;
            res.set_content(fault.body, fault.contentType.c_str());
            if (!fault.location.empty()) res.set_header("Location", fault.location);
            return true;
        case FaultKind::StallBody: {
            const int ms = fault.delayMs;
            res.status = 200;
            res.set_chunked_content_provider("application/json", [this, ms, sent = 0](size_t, httplib::DataSink &sink) mutable {
                if (sent++ == 0) return sink.write("{\"data\": [", 10);
                std::unique_lock lock(stopMutex);
                stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
                sink.write("]}", 2);
                sink.done();
                return true;
            });
            return true;
        }
        case FaultKind::DropAfterCommit:   // the route runs first; dispatch cuts afterwards
        case FaultKind::ReplyAfterCommit:  // the route runs first; dispatch replaces its answer
        case FaultKind::Chaos:             // resolved into one of the above by takeFault
            return false;
        }
        return false;
    }

    void dispatch(const httplib::Request &req, httplib::Response &res)
    {
        bool cutAfterRoute = false;
        std::optional<Fault> replaceAfterRoute;
        if (!isControlPath(req.path)) {
            record(req);
            auto fault = takeFault(req);
            if (fault && applyFault(*fault, req, res)) return;
            cutAfterRoute = fault && fault->kind == FaultKind::DropAfterCommit;
            if (fault && fault->kind == FaultKind::ReplyAfterCommit) replaceAfterRoute = fault;
        }
        // The route has stored what it stores; the answer never reaches the client.
        struct CutOnExit {
            bool armed;
            const httplib::Request &req;
            ~CutOnExit()
            {
                if (armed) cutConnection(req.local_port, req.remote_port);
            }
        } cutOnExit{cutAfterRoute, req};

        std::smatch match;
        const Router::Route *route = router.find(req.method, req.path, match);
        if (!route) {
            res.status = 404;
            res.set_content(dumpJson({{"message", "No encontrado."}}), "application/json");
            return;
        }
        Call call(owner, state, req, res, std::move(match));
        try {
            if (route->access == Access::Control) {
                route->handler(call);
            } else {
                std::lock_guard lock(stateMutex);
                if (route->access == Access::Session) Router::authenticate(call);
                route->handler(call);
            }
        } catch (const HttpError &e) {
            call.json(e.status, e.body);
        } catch (const std::exception &e) {
            call.json(500, {{"message", std::string("Error interno del simulador: ") + e.what()}});
        }
        // Stored (or refused) as the route decided; the client hears the fault's answer instead.
        if (replaceAfterRoute) {
            res.status = replaceAfterRoute->status;
            res.set_content(replaceAfterRoute->body, replaceAfterRoute->contentType.c_str());
        }
    }
};

ErpSim::ErpSim(Options options) : d(std::make_unique<Impl>(*this, std::move(options))) {}

ErpSim::~ErpSim() { stop(); }

void ErpSim::start()
{
    if (d->server) return;
    // Cutting connections makes httplib write to shut-down sockets; that must not kill the
    // process. Only the default action is replaced, never a handler someone installed.
    if (auto previous = std::signal(SIGPIPE, SIG_IGN); previous != SIG_DFL && previous != SIG_ERR)
        std::signal(SIGPIPE, previous);

    auto server = std::make_unique<httplib::Server>();
    // httplib's default options add SO_REUSEPORT, which would let a second sim (a stale demo
    // server, a parallel test) bind the same port and silently take half of the connections.
    // SO_REUSEADDR alone still allows restarting past TIME_WAIT.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Answers go out as headers then body; without this each reply on a kept-alive
        // connection waits for the client's delayed ACK (about 40 ms). Accepted sockets inherit it.
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { d->dispatch(req, res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);

    // A restart binds the port of the first start, so a test can take the server away and bring
    // it back at the same address.
    int wanted = d->options.port != 0 ? d->options.port : d->port;
    int bound = -1;
    if (wanted != 0)
        bound = server->bind_to_port(kHost, wanted) ? wanted : -1;
    else
        bound = server->bind_to_any_port(kHost);
    if (bound <= 0)
        throw std::runtime_error("erp-sim: cannot listen on " + std::string(kHost) + ":" + std::to_string(wanted));

    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = false;
    }
    d->port = bound;
    auto *raw = server.get();
    d->server = std::move(server);
    d->thread = std::thread([raw] { raw->listen_after_bind(); });
    // The socket already listens, so clients could connect now; waiting for the accept loop
    // keeps stop() right after start() well-defined.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ErpSim::stop()
{
    if (!d->server) return;
    {
        std::lock_guard lock(d->stopMutex);
        d->stopping = true;
    }
    d->stopCv.notify_all();
    d->server->stop();
    // Idle keep-alive connections would otherwise hold the worker threads for their full
    // keep-alive time, and clients would not notice that the server went away.
    cutAllConnections(d->port);
    if (d->thread.joinable()) d->thread.join();
    d->server.reset();
}

bool ErpSim::isRunning() const { return d->server && d->server->is_running(); }

int ErpSim::port() const { return d->port; }

std::string ErpSim::baseUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(d->port); }

const std::string &ErpSim::seedName() const { return d->options.seed; }

void ErpSim::reset()
{
    {
        std::lock_guard lock(d->stateMutex);
        d->state = buildSeed(d->options.seed);
    }
    clearFaults();
    clearRequests();
}

std::vector<LoggedRequest> ErpSim::requests() const
{
    std::lock_guard lock(d->logMutex);
    return {d->log.begin(), d->log.end()};
}

void ErpSim::clearRequests()
{
    std::lock_guard lock(d->logMutex);
    d->log.clear();
}

void ErpSim::addFault(Fault fault)
{
    std::lock_guard lock(d->faultMutex);
    d->faults.push_back(std::move(fault));
}

void ErpSim::clearFaults()
{
    std::lock_guard lock(d->faultMutex);
    d->faults.clear();
}

std::vector<Fault> ErpSim::faults() const
{
    std::lock_guard lock(d->faultMutex);
    return d->faults;
}

std::string ErpSim::issueToken(const std::string &username)
{
    std::lock_guard lock(d->stateMutex);
    const SimUser *user = d->state.findUser(username);
    if (!user) throw std::invalid_argument("erp-sim: no user '" + username + "'");
    return d->state.issueToken(user->id);
}

bool ErpSim::isTokenValid(const std::string &token) const
{
    std::lock_guard lock(d->stateMutex);
    return d->state.tokens.contains(token);
}

std::mutex &ErpSim::stateMutex() { return d->stateMutex; }

State &ErpSim::stateRef() { return d->state; }

}  // namespace tdx::sim
