#pragma once
// A program's services (no window) wired to an erp-sim started in-process on a free port.
#include "host/async.h"
#include "host/http_service.h"
#include "host/key_value_store.h"
#include "host/secret_vault.h"
#include "host/sql_service.h"
#include "lib/api.h"
#include "lib/app_events.h"
#include "lib/auth.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/offline_db.h"
#include "lib/outbox.h"
#include "lib/query_client.h"
#include "lib/secure_store.h"
#include "lib/session.h"
#include "lib/sync.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <memory>

namespace tdx::test {

struct SimEnv {
    TempDir dir;
    sim::ErpSim sim;
    ManualClock clock;
    MemoryVault vault;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<KeyValueStore> keyValue;
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<SecureStore> store;
    std::unique_ptr<InterfaceStorage> storage;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<AppEvents> events;
    std::unique_ptr<ErpClient> api;
    std::unique_ptr<Session> session;
    std::unique_ptr<Auth> auth;
    // The outbox on the data folder's tdx.offline.db and its sync engine (no device network:
    // always online). Nothing runs until a test calls sync().
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<SyncEngine> sync;
    // The query cache (cleared with its persisted copy by login and logout, as in the
    // program) and the snapshot store on the same tdx.offline.db.
    std::unique_ptr<QueryClient> queryClient;
    std::unique_ptr<OfflineDb> offlineDb;

    // Starts the sim (seed "demo") and points api_base at it. Read retries wait 1/10 of
    // the real time so tests stay quick; `realRetryDelays` keeps the real waits.
    explicit SimEnv(bool realRetryDelays = false);
    ~SimEnv();

    QString base() const { return QString::fromStdString(sim.baseUrl()); }
    QString dataDir() const { return dir.path() + QStringLiteral("/data"); }
    // Logs in through the real login endpoint (default: the demo admin).
    void login(const char *user = sim::demo::kAdminUser);
};

} // namespace tdx::test
