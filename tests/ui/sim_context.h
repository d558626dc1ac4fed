#pragma once
// The program's context on a fresh data folder, talking to an erp-sim started by the test.
#include "core/app_context.h"
#include "host/async.h"
#include "lib/config.h"
#include "sim/erp_sim.h"

#include <memory>

namespace tdx::test {

// Credentials stay in memory; `api_base` points at the simulator, the only origin allowed
// besides `extraOrigins`.
inline std::unique_ptr<AppContext> simContext(const QString &root, const sim::ErpSim &sim, QStringList extraOrigins = {})
{
    ContextOptions o;
    o.paths = HostPaths::under(root);
    o.vault = std::make_unique<MemoryVault>();
    o.allowedOrigins = QStringList{QString::fromStdString(sim.baseUrl())} + extraOrigins;
    auto ctx = AppContext::create(std::move(o));
    blockOn(ctx->secureStore->set(STORE_KEYS.apiBase, sim.baseUrl()));
    return ctx;
}

} // namespace tdx::test
