// Seeded random faults for soak runs: a share of the matching requests is dropped before or
// after the route commits, delayed past the client's time-out, or answered with a 5xx. The
// draws come from one seeded generator, so a run's fault sequence depends only on the seed and
// on the order in which requests arrive.
#pragma once

#include "sim/json.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tdx::sim {

struct Fault;
class Router;

// The soak controls under /__sim/ (chaos on and off, refused products, overselling, the ledger
// of recorded sales and payments); registered with the other test controls.
void registerChaosControls(Router &router);

enum class ChaosKind {
    Drop,             // cut before the route runs: nothing is stored
    DropAfterCommit,  // the route runs and stores, then the connection is cut without the answer
    Delay,            // wait `delay_ms` (past the client's time-out), then run the route
    Status,           // answer 500, 502 or 503 without running the route
};

std::string chaosKindName(ChaosKind kind);

struct ChaosConfig {
    std::uint64_t seed = 1;
    double rate = 0.2;  // share of matching requests that get a fault, 0..1
    std::vector<ChaosKind> kinds{ChaosKind::Drop, ChaosKind::DropAfterCommit, ChaosKind::Delay, ChaosKind::Status};
    std::string pathPrefix = "/connector/api/";
    std::string method = "POST";  // empty: any method
    int delayMs = 3000;
    // A broken connection stays broken for this many matching requests in all: Qt's network
    // access resends a request once by itself when the connection closes before any answer, and
    // a one-request cut would be healed by that resend without the program ever noticing.
    int burst = 2;

    // The wire form of POST /__sim/chaos (every member optional):
    //   {"seed": 7, "rate": 0.2, "kinds": ["drop", "drop_after_commit", "delay", "status"],
    //    "path": "/connector/api/", "method": "POST", "delay_ms": 3000, "burst": 2}
    // Throws std::invalid_argument with a readable reason.
    static ChaosConfig fromJson(const Json &j);
    Json toJson() const;
};

class Chaos {
public:
    explicit Chaos(ChaosConfig config);

    const ChaosConfig &config() const { return m_config; }
    // The fault for one matching request (Drop, DropAfterCommit, Delay or Status), or none.
    std::optional<Fault> draw(const std::string &path);
    // {"requests": n, "faults": {"drop": n, ...}, "by_path": {"sell": {...}, "payment": {...}}}
    Json stats() const;

private:
    mutable std::mutex m_mutex;
    ChaosConfig m_config;
    std::mt19937_64 m_rng;
    int m_stillDown = 0;  // follow-up drops left of the last broken connection
    long m_requests = 0;
    std::map<std::string, long> m_counts;
    std::map<std::string, std::map<std::string, long>> m_byPath;
};

}  // namespace tdx::sim
