#pragma once
// What the report endpoints share: the period and branch a request asks for, money as the ERP
// writes it, and the permission a report needs.
#include "sim/routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tdx::sim::reports {

inline double cents(double v) { return std::round(v * 100.0) / 100.0; }

inline std::string money(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", cents(v));
    return buf;
}

// The first ten characters of a transaction date within [start, end], both "YYYY-MM-DD".
inline bool inRange(const std::string &date, const std::string &start, const std::string &end)
{
    const std::string day = date.substr(0, 10);
    return (start.empty() || day >= start) && (end.empty() || day <= end);
}

// The period and branch of a report request.
struct Period {
    std::string start, end;
    int location = 0;  // 0: every branch

    explicit Period(const Call &call)
        : start(call.query("start_date").value_or("")), end(call.query("end_date").value_or(""))
    {
        const std::optional<std::string> text = call.query("location_id");
        location = text && !text->empty() ? std::atoi(text->c_str()) : 0;
    }
    bool covers(int locationId, const std::string &date) const
    {
        return (location == 0 || locationId == location) && inRange(date, start, end);
    }
};

inline void requirePermission(const Call &call, const char *permission)
{
    const auto &perms = call.user().permissions;
    if (std::find(perms.begin(), perms.end(), permission) == perms.end()) throw HttpError(403, "Unauthorized action.");
}

} // namespace tdx::sim::reports
