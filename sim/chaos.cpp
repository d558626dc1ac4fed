/*
 * Turns JSON settings into a checked configuration and then decides, request by request, whether a
 * fault is injected. The configuration seeds one generator, and draw consumes it under a mutex
 * that also guards the outage counter and the statistics. A cut connection leaves follow-up drops
 * behind, so one call to draw can settle the answer of the next ones.
 */
#include "sim/chaos.h"

#include "sim/fault.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tdx::sim {
namespace {

// Which family a faulted request belongs to, for the run's statistics.
std::string familyOf(const std::string &path)
{
    // The size test keeps the subtraction from wrapping on short paths. Payment is tested before
    // sell, so "/connector/api/sell/7/payment" counts as a payment.
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, "/payment") == 0) return "payment";
    if (path.starts_with("/connector/api/sell")) return "sell";
    return "other";
}

ChaosKind kindFromName(const std::string &name)
{
    if (name == "drop") return ChaosKind::Drop;
    if (name == "drop_after_commit") return ChaosKind::DropAfterCommit;
    if (name == "delay") return ChaosKind::Delay;
    if (name == "status") return ChaosKind::Status;
    throw std::invalid_argument("chaos 'kinds' are drop, drop_after_commit, delay and status");
}

}  // namespace

std::string chaosKindName(ChaosKind kind)
{
    switch (kind) {
    case ChaosKind::Drop: return "drop";
    case ChaosKind::DropAfterCommit: return "drop_after_commit";
    case ChaosKind::Delay: return "delay";
    case ChaosKind::Status: return "status";
    }
    return "?";
}

// Starts from the defaults and replaces only the keys present. A key present with null fails its
// type check rather than meaning "default".
ChaosConfig ChaosConfig::fromJson(const Json &j)
{
    if (!j.is_object()) throw std::invalid_argument("chaos settings are a JSON object");
    ChaosConfig c;
    if (j.contains("seed")) {
        const Json &v = j.at("seed");
        if (!v.is_number_integer() && !v.is_number_unsigned()) throw std::invalid_argument("'seed' must be an integer");
        // A negative seed wraps modulo 2^64, so -1 becomes 18446744073709551615 and is still
        // repeatable.
        c.seed = v.is_number_unsigned() ? v.get<std::uint64_t>() : std::uint64_t(v.get<std::int64_t>());
    }
    if (j.contains("rate")) {
        const Json &v = j.at("rate");
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
            throw std::invalid_argument("'rate' must be a number from 0 to 1");
        c.rate = v.get<double>();
    }
    if (j.contains("kinds")) {
        const Json &v = j.at("kinds");
        if (!v.is_array() || v.empty()) throw std::invalid_argument("'kinds' must be a non-empty list");
        // The list replaces the default kinds instead of adding to them. Duplicates stay and act
        // as weights: drop, drop, delay picks a drop two times in three.
        c.kinds.clear();
        for (const Json &k : v) {
            if (!k.is_string()) throw std::invalid_argument("chaos 'kinds' are texts");
            c.kinds.push_back(kindFromName(k.get<std::string>()));
        }
    }
    if (j.contains("path")) {
        const Json &v = j.at("path");
        if (!v.is_string() || v.get_ref<const std::string &>().empty() || v.get_ref<const std::string &>().front() != '/')
            throw std::invalid_argument("'path' must start with /");
        c.pathPrefix = v.get<std::string>();
    }
    if (j.contains("method")) {
        if (!j.at("method").is_string()) throw std::invalid_argument("'method' must be text");
        c.method = j.at("method").get<std::string>();
        std::transform(c.method.begin(), c.method.end(), c.method.begin(), [](unsigned char ch) { return std::toupper(ch); });
    }
    if (j.contains("delay_ms")) {
        const Json &v = j.at("delay_ms");
        if (!v.is_number_integer() || v.get<int>() < 0) throw std::invalid_argument("'delay_ms' must be an integer >= 0");
        c.delayMs = v.get<int>();
    }
    if (j.contains("burst")) {
        const Json &v = j.at("burst");
        if (!v.is_number_integer() || v.get<int>() < 1) throw std::invalid_argument("'burst' must be an integer >= 1");
        c.burst = v.get<int>();
    }
    return c;
}

Json ChaosConfig::toJson() const
{
    Json k = Json::array();
    for (ChaosKind kind : kinds) k.push_back(chaosKindName(kind));
    return {{"seed", seed}, {"rate", rate},   {"kinds", k},         {"path", pathPrefix},
            {"method", method}, {"delay_ms", delayMs}, {"burst", burst}};
}

// m_config is declared before m_rng and so is initialised first; the seed must come from the
// member, because the parameter has been moved from by then.
Chaos::Chaos(ChaosConfig config) : m_config(std::move(config)), m_rng(m_config.seed) {}

std::optional<Fault> Chaos::draw(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    ++m_requests;
    const std::string family = familyOf(path);
    auto count = [&](const std::string &name) {
        ++m_counts[name];
        ++m_byPath[family][name];
    };
    // Follow-ups hit the next requests whatever their path, take no random number and are counted
    // under their own name, so "drop" counts only drawn drops.
    if (m_stillDown > 0) {
        // The same outage: Qt's own resend (or the next request) finds the connection broken.
        --m_stillDown;
        count("drop_follow_up");
        return Fault::drop(m_config.pathPrefix);
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // unit lies in [0, 1), so rate 0 never faults and rate 1 always does; at 0.2 a draw of 0.13
    // faults and 0.2 does not. The empty test also keeps size() - 1 below from wrapping.
    if (m_config.kinds.empty() || unit(m_rng) >= m_config.rate) return std::nullopt;
    const ChaosKind kind = m_config.kinds[std::uniform_int_distribution<std::size_t>(0, m_config.kinds.size() - 1)(m_rng)];
    count(chaosKindName(kind));
    switch (kind) {
    case ChaosKind::Drop:
        // burst includes this request: with burst 2 one follow-up drop remains, with burst 1 none.
        m_stillDown = m_config.burst - 1;
        return Fault::drop(m_config.pathPrefix);
    case ChaosKind::DropAfterCommit:
        m_stillDown = m_config.burst - 1;
        return Fault::dropAfterCommit(m_config.pathPrefix);
    case ChaosKind::Delay:
        return Fault::delay(m_config.pathPrefix, m_config.delayMs);
    case ChaosKind::Status: {
        static const int statuses[] = {500, 502, 503};
        // Both bounds are inclusive, so 0 to 2 must stay in step with the three statuses.
        const int status = statuses[std::uniform_int_distribution<int>(0, 2)(m_rng)];
        return Fault::reply(m_config.pathPrefix, status,
                            dumpJson({{"message", "Servicio no disponible (" + std::to_string(status) + ")"}}));
    }
    }
    return std::nullopt;
}

// Takes the same lock as draw, so the totals belong to one moment. Names and families appear only
// once they have had a fault, while "requests" counts every call to draw.
Json Chaos::stats() const
{
    std::lock_guard lock(m_mutex);
    Json faults = Json::object();
    for (const auto &[name, n] : m_counts) faults[name] = n;
    Json byPath = Json::object();
    for (const auto &[family, counts] : m_byPath) {
        Json f = Json::object();
        for (const auto &[name, n] : counts) f[name] = n;
        byPath[family] = f;
    }
    return {{"requests", m_requests}, {"faults", faults}, {"by_path", byPath}};
}

}  // namespace tdx::sim
