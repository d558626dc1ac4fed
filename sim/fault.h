// Fault injection: make the next requests to some paths fail the way real networks do.
#pragma once

#include "sim/chaos.h"
#include "sim/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tdx::sim {

enum class FaultKind {
    // Close the connection without answering: the client sees a network failure. Each attempt
    // counts against `times`, and Qt's network access resends a request once (POSTs too) when
    // the connection closes before any answer byte, so one program request takes two drops.
    Drop,
    Delay,       // wait, then answer normally
    Status,      // answer a given status, body and content type
    HtmlHealth,  // answer 200 with an HTML page, as a captive portal or parked domain does
    // Run the route (it stores what it stores), then close the connection without the answer:
    // the client cannot tell whether the server committed.
    DropAfterCommit,
    // Run the route (it stores what it stores), then answer the given status, body and content
    // type instead of its own answer: a server that records and says something else (a 2xx
    // that names no id).
    ReplyAfterCommit,
    // Seeded random faults (see chaos.h); stays until cleared and picks a fault per request.
    Chaos,
    // Answer 200 with a head and the first bytes of a JSON body, then stall for `delayMs`
    // before ending it: a proxy that hangs in the middle of an answer.
    StallBody,
};

struct Fault {
    FaultKind kind = FaultKind::Status;
    std::string pathPrefix = "/";  // matched against the path without its query
    std::string method;            // empty = any method; otherwise upper case, e.g. "POST"
    std::optional<int> times;      // how many requests it applies to; none = until cleared
    int delayMs = 0;               // Delay
    int status = 500;              // Status, ReplyAfterCommit
    std::string body;              // Status, ReplyAfterCommit, HtmlHealth (HtmlHealth has a default page)
    std::string contentType = "application/json";  // Status, ReplyAfterCommit
    std::string location;                           // Status: a Location header (a redirect)
    std::shared_ptr<Chaos> chaos;                   // Chaos: shared by every copy of the fault
    // Query parameters the request must carry with exactly these values (e.g. {"page", "3"}:
    // the third page of a list); empty matches any query.
    std::map<std::string, std::string> query;

    static Fault drop(std::string pathPrefix = "/", std::optional<int> times = {});
    static Fault delay(std::string pathPrefix, int ms, std::optional<int> times = {});
    static Fault reply(std::string pathPrefix, int status, std::string body,
                       std::string contentType = "application/json", std::optional<int> times = {});
    static Fault htmlHealth(std::optional<int> times = {});
    static Fault dropAfterCommit(std::string pathPrefix = "/", std::optional<int> times = {});
    static Fault replyAfterCommit(std::string pathPrefix, int status, std::string body,
                                  std::string contentType = "application/json", std::optional<int> times = {});
    static Fault chaotic(ChaosConfig config);
    static Fault stallBody(std::string pathPrefix, int ms, std::optional<int> times = {});

    // `params`: the request's decoded query parameters.
    bool matches(const std::string &requestMethod, const std::string &path,
                 const std::multimap<std::string, std::string> &params = {}) const;
    // The same fault, only for requests whose query has `name` = `value`.
    Fault onlyWith(std::string name, std::string value) const;

    // The wire form used by POST /__sim/fault:
    //   {"kind": "drop"|"delay"|"status"|"html_health"|"drop_after_commit"|"reply_after_commit", "path": "/api/",
    //    "method": "POST", "times": 2, "delay_ms": 1500, "status": 503,
    //    "body": <text or any JSON>, "content_type": "text/html", "location": "http://..."}
    // or {"kind": "stall_body", "path": ..., "delay_ms": 5000}
    // or {"kind": "chaos", ...} with the members of ChaosConfig::fromJson.
    // Only "kind" is required. A body that is not text is sent as its JSON text.
    // Throws std::invalid_argument with a readable reason.
    static Fault fromJson(const Json &j);
    Json toJson() const;
};

std::string faultKindName(FaultKind kind);

}  // namespace tdx::sim
