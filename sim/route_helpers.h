#pragma once
// What the endpoint families share: decimals and empty values as the ERP writes them, the 422
// of a bad field, the permission an endpoint needs, and the fields of a request body.
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace tdx::sim {

// Decimal columns as the ERP serialises them: "12.5000".
inline std::string decimal(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", std::round(v * 10000.0) / 10000.0);
    return buf;
}

inline Json idOrNull(int id) { return id > 0 ? Json(id) : Json(nullptr); }
inline Json idOrNull(const std::optional<int> &id) { return id ? Json(*id) : Json(nullptr); }
inline Json textOrNull(const std::string &s) { return s.empty() ? Json(nullptr) : Json(s); }

// A member's text, empty when absent or not text.
inline std::string textOf(const Json &record, const char *key)
{
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

[[noreturn]] inline void invalid(const std::string &field, const std::string &message)
{
    throw HttpError(422, Json{{"message", message}, {"errors", {{field, {message}}}}});
}

inline void requirePermission(const Call &call, const std::string &permission)
{
    const auto &perms = call.user().permissions;
    if (std::find(perms.begin(), perms.end(), permission) == perms.end()) throw HttpError(403, "Unauthorized action.");
}

// An optional text member: absent or null is none, anything but text is a 422.
inline std::optional<std::string> textField(const Json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) invalid(key, std::string("El campo ") + key + " debe ser texto.");
    return it->get<std::string>();
}

inline bool plausibleEmail(const std::string &e)
{
    const auto at = e.find('@');
    return at != std::string::npos && at > 0 && e.find('.', at) != std::string::npos && e.back() != '.' &&
           e.find(' ') == std::string::npos;
}

// A whole-number query parameter; none when absent, empty or not whole.
inline std::optional<int> wholeQuery(const Call &call, const char *name)
{
    const std::optional<std::string> text = call.query(name);
    if (!text || text->empty()) return std::nullopt;
    return intOf(Json(*text));
}

}  // namespace tdx::sim
