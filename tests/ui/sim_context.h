#pragma once
// The program's context on a fresh data folder, talking to an erp-sim started by the test.
#include "app/modules.h"
#include "core/app_context.h"
#include "host/async.h"
#include "lib/config.h"
#include "sim/erp_sim.h"
#include "support/pending_work.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace tdx::test {

// Credentials stay in memory; `api_base` points at the simulator, the only origin allowed
// besides `extraOrigins`. The built-in modules are registered and set up, as at start-up. The
// desktop's printer counts its running jobs, for waitForPendingWork.
inline std::unique_ptr<AppContext> simContext(const QString &root, const sim::ErpSim &sim, QStringList extraOrigins = {})
{
    ServiceOptions o;
    o.paths = HostPaths::under(root);
    o.vault = std::make_unique<MemoryVault>();
    o.origin = QString::fromStdString(sim.baseUrl());
    o.alsoAllowed = std::move(extraOrigins);
    o.host.printer = pendingDesktopPrinter();
    auto ctx = AppContext::create(std::move(o));
    installModules(*ctx);
    return ctx;
}

// A fixture holding a test's program: a temporary folder, an erp-sim started in SetUp and the
// context talking to it. Fixtures that need more call SimAppTest::SetUp() first.
struct SimAppTest : ::testing::Test {
    TempDir dir;
    sim::ErpSim sim;
    std::unique_ptr<AppContext> ctx;

    void SetUp() override { start(); }
    // Starts the sim and builds the context, allowing `extraOrigins` besides the sim's.
    void start(QStringList extraOrigins = {})
    {
        sim.start();
        ctx = simContext(dir.path(), sim, std::move(extraOrigins));
    }
};

} // namespace tdx::test
