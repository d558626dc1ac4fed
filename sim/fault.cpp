/*
 * Builds fault descriptions, tests requests against them and converts them to and from JSON. A
 * Fault starts either in one of the factory functions, which take their arguments unchecked, or in
 * fromJson, which validates a control request and throws std::invalid_argument with the reason.
 * matches then compares a request with its method, path prefix and query conditions, and toJson
 * writes the fault back out. Nothing here waits, answers or counts down `times`; a Fault only
 * carries those settings. Copies are independent except for the Chaos object, which they share
 * through a pointer.
 */
#include "sim/fault.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tdx::sim {
namespace {

// What a captive portal or a parked domain answers: a 200 that is not the ERP.
constexpr const char *kPortalPage =
    "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>Acceso a Internet</title></head>"
    "<body><h1>Bienvenido a la red de invitados</h1><p>Acepta los términos para navegar.</p></body></html>\n";

std::string upper(std::string s)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char holding a non-ASCII byte can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

int intMember(const Json &j, const char *name, int fallback)
{
    if (!j.contains(name)) return fallback;
    const auto &v = j.at(name);
    if (!v.is_number_integer()) throw std::invalid_argument(std::string("'") + name + "' must be an integer");
    return v.get<int>();
}

std::string textMember(const Json &j, const char *name, std::string fallback)
{
    if (!j.contains(name)) return fallback;
    const auto &v = j.at(name);
    if (!v.is_string()) throw std::invalid_argument(std::string("'") + name + "' must be text");
    return v.get<std::string>();
}

}  // namespace

std::string faultKindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Drop: return "drop";
    case FaultKind::Delay: return "delay";
    case FaultKind::Status: return "status";
    case FaultKind::HtmlHealth: return "html_health";
    case FaultKind::DropAfterCommit: return "drop_after_commit";
    case FaultKind::ReplyAfterCommit: return "reply_after_commit";
    case FaultKind::Chaos: return "chaos";
    case FaultKind::StallBody: return "stall_body";
    }
    // Reached only by a value outside the enumerators. Without a default case above, compilers
    // that check switches can point out a kind that has no name yet.
    return "?";
}

Fault Fault::drop(std::string pathPrefix, std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::Drop;
    f.pathPrefix = std::move(pathPrefix);
    f.times = times;
    return f;
}

Fault Fault::delay(std::string pathPrefix, int ms, std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::Delay;
    f.pathPrefix = std::move(pathPrefix);
    f.delayMs = ms;
    f.times = times;
    return f;
}

Fault Fault::reply(std::string pathPrefix, int status, std::string body, std::string contentType,
                   std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::Status;
    f.pathPrefix = std::move(pathPrefix);
    f.status = status;
    f.body = std::move(body);
    f.contentType = std::move(contentType);
    f.times = times;
    return f;
}

Fault Fault::htmlHealth(std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::HtmlHealth;
    f.pathPrefix = "/api/health";
    f.status = 200;
    f.body = kPortalPage;
    f.contentType = "text/html; charset=utf-8";
    f.times = times;
    return f;
}

Fault Fault::dropAfterCommit(std::string pathPrefix, std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::DropAfterCommit;
    f.pathPrefix = std::move(pathPrefix);
    f.times = times;
    return f;
}

Fault Fault::replyAfterCommit(std::string pathPrefix, int status, std::string body, std::string contentType,
                              std::optional<int> times)
{
    // Both kinds carry the same fields, so only the kind differs from what reply builds.
    Fault f = reply(std::move(pathPrefix), status, std::move(body), std::move(contentType), times);
    f.kind = FaultKind::ReplyAfterCommit;
    return f;
}

Fault Fault::stallBody(std::string pathPrefix, int ms, std::optional<int> times)
{
    Fault f;
    f.kind = FaultKind::StallBody;
    f.pathPrefix = std::move(pathPrefix);
    f.delayMs = ms;
    f.times = times;
    return f;
}

Fault Fault::chaotic(ChaosConfig config)
{
    Fault f;
    f.kind = FaultKind::Chaos;
    // Path and method are copied out before the config is moved into the Chaos object below; after
    // the move they could be empty. The method goes through upper because matches compares it with
    // an upper-cased request method.
    f.pathPrefix = config.pathPrefix;
    f.method = upper(config.method);
    f.chaos = std::make_shared<Chaos>(std::move(config));
    return f;
}

// All conditions must hold, and an empty method or query imposes none. The prefix is compared as
// plain text: "/api/" matches "/api/health" but not "/api", which is shorter than the prefix.
bool Fault::matches(const std::string &requestMethod, const std::string &path,
                    const std::multimap<std::string, std::string> &params) const
{
    if (!method.empty() && upper(requestMethod) != method) return false;
    if (path.compare(0, pathPrefix.size(), pathPrefix) != 0) return false;
    for (const auto &[name, value] : query) {
        const auto [from, to] = params.equal_range(name);
        // A parameter may occur several times and one equal value is enough: page=1&page=3
        // satisfies page = 3. An absent parameter gives an empty range, for which none_of is true,
        // so the request does not match.
        if (std::none_of(from, to, [&](const auto &p) { return p.second == value; })) return false;
    }
    return true;
}

// Works on a copy, so calls can be chained to require several parameters. Repeating a name
// replaces its earlier value. For a chaos fault the copy still points to the same Chaos object.
Fault Fault::onlyWith(std::string name, std::string value) const
{
    Fault f = *this;
    f.query[std::move(name)] = std::move(value);
    return f;
}

Fault Fault::fromJson(const Json &j)
{
    if (!j.is_object()) throw std::invalid_argument("a fault is a JSON object");
    auto kind = textMember(j, "kind", "");
    // Chaos returns here, so none of the member checks below apply to it; its members are read by
    // ChaosConfig::fromJson.
    if (kind == "chaos") return chaotic(ChaosConfig::fromJson(j));
    Fault f;
    if (kind == "drop") f.kind = FaultKind::Drop;
    else if (kind == "delay") f.kind = FaultKind::Delay;
    else if (kind == "stall_body") f.kind = FaultKind::StallBody;
    else if (kind == "status") f.kind = FaultKind::Status;
    else if (kind == "html_health") f = htmlHealth();
    else if (kind == "drop_after_commit") f.kind = FaultKind::DropAfterCommit;
    else if (kind == "reply_after_commit") f.kind = FaultKind::ReplyAfterCommit;
    else throw std::invalid_argument(
        "'kind' must be drop, delay, status, html_health, drop_after_commit, reply_after_commit or chaos");

    // htmlHealth() has already set its own path, which serves as the default for that kind; the
    // others default to "/", which matches every absolute path.
    f.pathPrefix = textMember(j, "path", f.kind == FaultKind::HtmlHealth ? f.pathPrefix : "/");
    if (f.pathPrefix.empty() || f.pathPrefix.front() != '/') throw std::invalid_argument("'path' must start with /");
    f.method = upper(textMember(j, "method", ""));
    if (j.contains("query")) {
        const Json &q = j.at("query");
        if (!q.is_object()) throw std::invalid_argument("'query' must be an object of parameter names and values");
        for (const auto &[name, value] : q.items()) {
            if (value.is_string()) f.query[name] = value.get<std::string>();
            else if (value.is_number_integer()) f.query[name] = std::to_string(value.get<long long>());
            else throw std::invalid_argument("'query' values must be text or whole numbers");
        }
    }
    if (j.contains("times")) {
        int times = intMember(j, "times", 0);
        if (times < 1) throw std::invalid_argument("'times' must be at least 1 (leave it out for until cleared)");
        f.times = times;
    }
    if (f.kind == FaultKind::Delay || f.kind == FaultKind::StallBody) {
        // The fallback of -1 makes a missing delay fail the same check as a negative one, while 0
        // is accepted. The status below uses the same trick.
        f.delayMs = intMember(j, "delay_ms", -1);
        if (f.delayMs < 0) throw std::invalid_argument("a delay needs 'delay_ms' >= 0");
    }
    if (f.kind == FaultKind::Status || f.kind == FaultKind::ReplyAfterCommit) {
        f.status = intMember(j, "status", -1);
        if (f.status < 100 || f.status > 599) throw std::invalid_argument("a status fault needs 'status' between 100 and 599");
        f.contentType = "application/json";
        if (j.contains("body")) {
            const auto &body = j.at("body");
            if (body.is_string()) {
                f.body = body.get<std::string>();
                f.contentType = "text/plain; charset=utf-8";
            } else {
                // Any non-text body, null included, becomes its JSON text and keeps
                // application/json, while a text body switches the default to text/plain. An
                // explicit "content_type" wins over both.
                f.body = dumpJson(body);
            }
        }
        f.contentType = textMember(j, "content_type", f.contentType);
        f.location = textMember(j, "location", "");
    }
    // For this kind only the page can be replaced, and only by text; status 200 and the HTML
    // content type stay as htmlHealth() set them.
    if (f.kind == FaultKind::HtmlHealth && j.contains("body")) f.body = textMember(j, "body", f.body);
    return f;
}

Json Fault::toJson() const
{
    // A chaos fault is written as its config plus the current stats, not with the common members
    // below.
    if (kind == FaultKind::Chaos && chaos) {
        Json j = chaos->config().toJson();
        j["kind"] = "chaos";
        j["stats"] = chaos->stats();
        return j;
    }
    Json j = {{"kind", faultKindName(kind)}, {"path", pathPrefix}};
    if (!method.empty()) j["method"] = method;
    if (!query.empty()) j["query"] = query;
    if (times) j["times"] = *times;
    if (kind == FaultKind::Delay || kind == FaultKind::StallBody) j["delay_ms"] = delayMs;
    if (kind == FaultKind::Status || kind == FaultKind::HtmlHealth || kind == FaultKind::ReplyAfterCommit) {
        j["status"] = status;
        // The body goes out as text even if it came in as JSON. Writing the content type as well
        // keeps a round trip exact: {"a":1} returns as a string, which fromJson would otherwise
        // label text/plain.
        j["body"] = body;
        j["content_type"] = contentType;
        if (!location.empty()) j["location"] = location;
    }
    return j;
}

}  // namespace tdx::sim
