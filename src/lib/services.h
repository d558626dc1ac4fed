#pragma once
// Every service of the program, wired in one place from a data folder and an ERP origin. The
// program, the tests, the soak driver and the benchmarks all build them here, so a service added
// or rewired changes in one place for all of them. No widgets: services are testable without a
// window.
#include "host/host_facilities.h"
#include "host/host_paths.h"
#include "host/http_service.h"
#include "host/key_value_store.h"
#include "host/secret_vault.h"
#include "host/sql_service.h"
#include "lib/api.h"
#include "lib/app_events.h"
#include "lib/auth.h"
#include "lib/clock.h"
#include "lib/connectivity.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/module_state.h"
#include "lib/offline_db.h"
#include "lib/outbox.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"
#include "lib/secure_store.h"
#include "lib/session.h"
#include "lib/sync.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tdx {

class BranchCatalogs;
class PosState;
class RegisterLedger;

struct ServiceOptions {
    // The data folder (settings file, offline database, interface storage) and the cookie jar's.
    HostPaths paths = HostPaths::standard();
    // The ERP origin. Empty: the two build-time origins are allowed and `api_base` stays as the
    // settings store has it (the program). Set: the only origin allowed besides `alsoAllowed`,
    // and saved as `api_base` (tests, soak, benchmarks against an erp-sim).
    QString origin;
    QStringList alsoAllowed;
    // Null = the OS credential store.
    std::unique_ptr<SecretVault> vault;
    // Null = the wall clock.
    std::unique_ptr<Clock> clock;
    // Printer, biometrics, opener, clipboard and file dialogs; each one left null is the
    // desktop's own (completeWithDesktop). Tests put fakes here.
    HostFacilities host;
};

struct Services {
    // Builds every service; nothing starts (no probe, no sync run, no timer) until startUp.
    explicit Services(ServiceOptions options = {});
    virtual ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    HostPaths paths;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<SecretVault> vault;
    std::unique_ptr<KeyValueStore> keyValue;
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<HttpService> http;
    // Never null: printer, biometrics, opener, clipboard, file chooser, save dialog.
    HostFacilities host;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<InterfaceStorage> storage;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<AppEvents> events;
    std::unique_ptr<ErpClient> api;
    std::unique_ptr<Session> session;
    std::unique_ptr<Auth> auth;
    // The operating system's network flag; it follows the OS only once startUp watches it.
    std::unique_ptr<DeviceNetwork> device;
    std::unique_ptr<Connectivity> connectivity;
    // The kinds of queued write the modules registered in their setup: how each is sent,
    // replayed and worded.
    std::unique_ptr<WriteOperations> writes;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<SyncEngine> sync;
    std::unique_ptr<QueryClient> queryClient;
    std::unique_ptr<OfflineDb> offlineDb;
    // The open cash register of the point of sale, created by that module's setup.
    std::unique_ptr<PosState> pos;
    // The open register's own book (sales, cancelled and held tickets, the close), same setup.
    std::unique_ptr<RegisterLedger> ledger;
    // The whole catalog of each branch the counter sells from, created by the same setup.
    std::unique_ptr<BranchCatalogs> catalogs;
    // Created by startUp, after the restore, so restoring is not saved straight back.
    std::unique_ptr<QueryPersister> queryPersister;
    // What other modules' setups create for themselves. Last, so it goes first: it may hold
    // on to any service above.
    ModuleState moduleState;

    BusinessRef business() const { return BusinessRef(session.get()); }
};

} // namespace tdx
