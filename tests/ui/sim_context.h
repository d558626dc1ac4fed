#pragma once
// The program's context on a fresh data folder, talking to an erp-sim started by the test.
#include "app/modules.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/config.h"
#include "sim/erp_sim.h"

#include <memory>

namespace tdx::test {

// Credentials stay in memory; `api_base` points at the simulator, the only origin allowed
// besides `extraOrigins`. The built-in modules are registered and set up, as at start-up.
inline std::unique_ptr<AppContext> simContext(const QString &root, const sim::ErpSim &sim, QStringList extraOrigins = {})
{
    ServiceOptions o;
    o.paths = HostPaths::under(root);
    o.vault = std::make_unique<MemoryVault>();
    o.origin = QString::fromStdString(sim.baseUrl());
    o.alsoAllowed = std::move(extraOrigins);
    auto ctx = AppContext::create(std::move(o));
    installModules(*ctx);
    return ctx;
}

} // namespace tdx::test
