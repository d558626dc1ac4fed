#include "lib/services.h"

#include "host/async.h"
#include "lib/config.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_ledger.h"

#include <QDir>

namespace tdx {

Services::Services(ServiceOptions o)
{
    paths = o.paths;
    clock = o.clock ? std::move(o.clock) : std::make_unique<Clock>();
    vault = o.vault ? std::move(o.vault) : std::make_unique<KeychainVault>(APP.bundleId);
    // Host services, in the host's order: HTTP, opener (with the other facilities), key-value
    // store, SQL.
    const QStringList origins =
        o.origin.isEmpty() ? QStringList{APP.prodApiBase, APP.devApiBase} : QStringList{o.origin} + o.alsoAllowed;
    http = std::make_unique<HttpService>(origins, paths.cacheDir);
    host = std::move(o.host);
    completeWithDesktop(host);
    keyValue = std::make_unique<KeyValueStore>(paths.dataDir, vault.get(), QSet<QString>{STORE_KEYS.token});
    sql = std::make_unique<SqlService>(paths.dataDir);

    secureStore = std::make_unique<SecureStore>(keyValue.get());
    storage = std::make_unique<InterfaceStorage>(QDir(paths.dataDir).filePath(QStringLiteral("ui-storage")));
    logger = std::make_unique<Logger>(*clock);
    events = std::make_unique<AppEvents>();
    api = std::make_unique<ErpClient>(http.get(), secureStore.get(), events.get());
    session = std::make_unique<Session>(secureStore.get());
    auth = std::make_unique<Auth>(session.get(), api.get(), secureStore.get(), logger.get());
    device = std::make_unique<DeviceNetwork>();
    connectivity = std::make_unique<Connectivity>(api.get(), events.get(), device.get(), logger.get(), clock.get());
    writes = std::make_unique<WriteOperations>();
    outbox = std::make_unique<Outbox>(sql.get(), storage.get(), clock.get(), logger.get(), writes.get());
    sync = std::make_unique<SyncEngine>(outbox.get(), writes.get(), api.get(), secureStore.get(), device.get(), logger.get());
    sync->followSession(session.get());
    queryClient = std::make_unique<QueryClient>(clock.get());
    queryClient->followNetwork(device.get());
    queryClient->followServer(connectivity.get());
    offlineDb = std::make_unique<OfflineDb>(sql.get(), storage.get(), clock.get());
    // Login and logout wipe cached reads (memory and disk); snapshots stay, split by tenant.
    registerQueryCacheClearing(*session, *queryClient, *storage);

    // An installation configured for this origin, as if chosen on the login screen (written
    // only when it differs, so a data folder already set up starts as the program does).
    if (!o.origin.isEmpty()) {
        const Json origin = o.origin.toStdString();
        if (blockOn(secureStore->get(STORE_KEYS.apiBase)) != origin) blockOn(secureStore->set(STORE_KEYS.apiBase, origin));
    }
}

Services::~Services()
{
    // A job still running on the host's printer (a drawer pulse, a receipt) ends when the printer
    // goes, and the code waiting on it then logs and reads settings. Members go in reverse order,
    // which would free the logger and the settings before the printer: the host's facilities go
    // first, while everything their waiting code touches is still there.
    host = HostFacilities{};
}

} // namespace tdx
