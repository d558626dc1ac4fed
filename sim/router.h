// Routing of ERP endpoints. Each endpoint family lives in its own routes_<family>.cpp with one
// register function listed in routes.h; handlers get a Call and never touch httplib's server.
#pragma once

#include "sim/json.h"
#include "sim/state.h"

#include <httplib.h>

#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tdx::sim {

class ErpSim;

enum class Access {
    Public,   // no token needed (health, login)
    Session,  // needs a live Bearer token issued by the sim; see Router::authenticate
    Control,  // test controls under /__sim/: not logged, never faulted, run without the state lock
};

// Thrown by handlers to answer an error; the body is sent as JSON.
struct HttpError : std::runtime_error {
    HttpError(int status, Json body);
    HttpError(int status, const std::string &message);  // body {"message": message}
    HttpError(int status, const char *message) : HttpError(status, std::string(message)) {}
    int status;
    Json body;
};

// One request being answered. For Public and Session routes the state lock is held for the
// whole handler, so handlers must not block.
class Call {
public:
    Call(ErpSim &sim, State &state, const httplib::Request &req, httplib::Response &res,
         std::smatch match);

    ErpSim &sim;
    State &state;
    const httplib::Request &req;
    httplib::Response &res;

    // Capture group i (1-based) of the route pattern.
    std::string param(size_t i) const;
    int intParam(size_t i) const;  // 404 when not an integer
    std::optional<std::string> query(const std::string &name) const;
    std::string header(const std::string &name) const;

    // The body as JSON; 400 when it is not valid JSON. An empty body gives null.
    Json body() const;

    // The session of a Session route.
    const SimUser &user() const;
    const std::string &token() const { return token_; }

    void json(int status, const Json &body);
    void ok(const Json &body) { json(200, body); }
    void text(int status, const std::string &body, const std::string &contentType);

private:
    friend class Router;
    std::smatch match_;  // points into req.path
    const SimUser *user_ = nullptr;
    std::string token_;
};

using Handler = std::function<void(Call &)>;

class Router {
public:
    struct Route {
        std::string method;
        std::string pattern;
        std::regex regex;
        Access access;
        Handler handler;
    };

    // Patterns are ECMAScript regular expressions matched against the whole path (no query).
    void add(std::string method, std::string pattern, Access access, Handler handler);
    void get(std::string pattern, Access access, Handler h) { add("GET", std::move(pattern), access, std::move(h)); }
    void post(std::string pattern, Access access, Handler h) { add("POST", std::move(pattern), access, std::move(h)); }
    void put(std::string pattern, Access access, Handler h) { add("PUT", std::move(pattern), access, std::move(h)); }
    void patch(std::string pattern, Access access, Handler h) { add("PATCH", std::move(pattern), access, std::move(h)); }
    void del(std::string pattern, Access access, Handler h) { add("DELETE", std::move(pattern), access, std::move(h)); }

    // First route, in registration order, whose method and pattern match. `match` points into
    // `path`, which must outlive it.
    const Route *find(const std::string &method, const std::string &path, std::smatch &match) const;

    // Resolves the Bearer token of a Session route into the call's user, or throws 401.
    static void authenticate(Call &call);

private:
    std::vector<Route> routes_;
};

}  // namespace tdx::sim
