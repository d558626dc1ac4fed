#pragma once
// What a screen asked erp-sim for: the query of each GET to a path.
#include "sim/erp_sim.h"

#include <QString>
#include <QUrlQuery>

#include <string>
#include <vector>

namespace tdx::test {

// The query strings of the GET requests whose path starts with `path`, oldest first.
inline std::vector<QUrlQuery> queriesTo(const sim::ErpSim &sim, const std::string &path)
{
    std::vector<QUrlQuery> out;
    for (const auto &r : sim.requests()) {
        if (r.method != "GET" || r.path.rfind(path, 0) != 0) continue;
        const auto q = r.path.find('?');
        out.emplace_back(q == std::string::npos ? QString() : QString::fromStdString(r.path.substr(q + 1)));
    }
    return out;
}

} // namespace tdx::test
