#pragma once
// One context, built by main (or a test) and handed to whoever needs a piece of it.
#include "core/modules/module_registry.h"
#include "core/router.h"
#include "host/host_commands.h"
#include "host/host_paths.h"
#include "host/http_service.h"
#include "host/key_value_store.h"
#include "host/opener.h"
#include "host/secret_vault.h"
#include "host/sql_service.h"
#include "lib/api.h"
#include "lib/app_events.h"
#include "lib/auth.h"
#include "lib/clock.h"
#include "lib/connectivity.h"
#include "lib/interface_storage.h"
#include "lib/logger.h"
#include "lib/offline_db.h"
#include "lib/outbox.h"
#include "lib/pos/pos_store.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"
#include "lib/secure_store.h"
#include "lib/session.h"
#include "lib/sync.h"

#include <QStringList>
#include <memory>

namespace tdx {

struct ContextOptions {
    HostPaths paths = HostPaths::standard();
    // Origins the HTTP service may reach; empty = the two build-time ERP origins.
    QStringList allowedOrigins;
    // Null = the OS credential store.
    std::unique_ptr<SecretVault> vault;
    // Null = the wall clock.
    std::unique_ptr<Clock> clock;
    // Null = the desktop's browser.
    Opener::Launcher launcher;
};

struct AppContext {
    HostPaths paths;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<SecretVault> vault;
    std::unique_ptr<KeyValueStore> keyValue;
    std::unique_ptr<SqlService> sql;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<Opener> opener;
    std::unique_ptr<HostCommands> commands;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<InterfaceStorage> storage;
    std::unique_ptr<Logger> logger;
    std::unique_ptr<AppEvents> events;
    std::unique_ptr<ErpClient> api;
    std::unique_ptr<Session> session;
    std::unique_ptr<Auth> auth;
    std::unique_ptr<DeviceNetwork> device;
    std::unique_ptr<Connectivity> connectivity;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<SyncEngine> sync;
    std::unique_ptr<QueryClient> queryClient;
    std::unique_ptr<OfflineDb> offlineDb;
    // The open cash register of the point of sale.
    std::unique_ptr<PosState> pos;
    // Created by startUp, after the restore, so restoring is not saved straight back.
    std::unique_ptr<QueryPersister> queryPersister;
    std::unique_ptr<Router> router;
    std::unique_ptr<ModuleRegistry> modules;

    BusinessRef business() const { return BusinessRef(session.get()); }

    static std::unique_ptr<AppContext> create(ContextOptions options = {});
};

} // namespace tdx
