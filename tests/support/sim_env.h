#pragma once
// The program's services (no window), built as the program builds them, talking to an erp-sim
// started in-process on a free port.
#include "host/async.h"
#include "lib/services.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <memory>

namespace tdx::test {

// The temporary folder and the erp-sim (seed "demo"), started before the services that talk
// to it and stopped after they are gone.
struct SimServer {
    TempDir dir;
    sim::ErpSim sim;

    SimServer();
    ~SimServer();
    QString base() const { return QString::fromStdString(sim.baseUrl()); }
    QString dataDir() const { return dir.path() + QStringLiteral("/data"); }
};

// Every service on the temporary folder, `api_base` pointing at the sim, credentials in memory
// and a clock that moves only when told. Nothing runs until a test starts it: the device network
// is never watched (always online) and the sync engine runs when a test calls sync().
struct SimEnv : SimServer, Services {
    ManualClock &clock;
    MemoryVault &vault;
    // The settings store under the short name these tests use.
    std::unique_ptr<SecureStore> &store;

    // Read retries wait 1/10 of the real time so tests stay quick; `realRetryDelays` keeps
    // the real waits.
    explicit SimEnv(bool realRetryDelays = false);

    // Logs in through the real login endpoint (default: the demo admin).
    void login(const char *user = sim::demo::kAdminUser);
};

} // namespace tdx::test
