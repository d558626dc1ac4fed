#pragma once
// What the report endpoints share: the period and branch a request asks for, money as the ERP
// writes it.
#include "sim/route_helpers.h"
#include "sim/routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tdx::sim::reports {

inline double cents(double v) { return std::round(v * 100.0) / 100.0; }

inline std::string reportMoney(double v)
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

// Sales carry IVA inside their prices; the sim books all of it as 12 %.
constexpr double kIvaRate = 0.12;

// Figures a test lays over a report (State::reportFigures) win over the computed ones.
inline Json withOverrides(const State &s, const std::string &report, Json computed)
{
    const auto it = s.reportFigures.find(report);
    if (it == s.reportFigures.end() || !it->second.is_object()) return computed;
    for (const auto &[name, value] : it->second.items()) computed[name] = value;
    return computed;
}

} // namespace tdx::sim::reports
