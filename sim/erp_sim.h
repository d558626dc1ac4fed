// erp-sim: the local ERP server that tests and the demo talk to over real HTTP.
#pragma once

#include "sim/fault.h"
#include "sim/state.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tdx::sim {

struct Options {
    std::string seed = "demo";
    int port = 0;  // 0 = any free port
};

// One request as the sim received it, for tests that assert what the program sent.
struct LoggedRequest {
    std::string method;
    std::string path;  // as sent on the request line, query included, not decoded
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;

    // First header with that name, letter case ignored; "" when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // The body parsed as JSON; null for an empty or unparsable body.
    Json json() const;
    Json toJson() const;
};

class Router;

class ErpSim {
public:
    explicit ErpSim(Options options = {});  // throws std::invalid_argument for an unknown seed
    ~ErpSim();
    ErpSim(const ErpSim &) = delete;
    ErpSim &operator=(const ErpSim &) = delete;

    // Binds 127.0.0.1 and serves on a background thread; connections are accepted once this
    // returns. Throws std::runtime_error when the port cannot be bound.
    void start();
    // Stops serving and cuts open keep-alive connections so that clients notice at once.
    void stop();
    bool isRunning() const;

    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    const std::string &seedName() const;

    // Back to the seed state: tokens, faults and the request log are cleared too.
    void reset();

    std::vector<LoggedRequest> requests() const;
    void clearRequests();

    void addFault(Fault fault);
    void clearFaults();
    std::vector<Fault> faults() const;  // active faults, in matching order

    // A session token for a seed user, issued as a login would (the user's earlier tokens are
    // revoked). Lets fixtures skip the login request. Throws std::invalid_argument for an
    // unknown user name.
    std::string issueToken(const std::string &username);
    bool isTokenValid(const std::string &token) const;

    // Runs f on the live state under the state lock, e.g. to change a business setting.
    template <class F>
    decltype(auto) withState(F &&f)
    {
        std::lock_guard lock(stateMutex());
        return std::forward<F>(f)(stateRef());
    }

private:
    struct Impl;
    std::mutex &stateMutex();
    State &stateRef();
    std::unique_ptr<Impl> d;
};

}  // namespace tdx::sim
