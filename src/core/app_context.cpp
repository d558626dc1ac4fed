#include "core/app_context.h"

#include "host/printing/printer_bridge.h"
#include "lib/config.h"

#include <QDir>

namespace tdx {

std::unique_ptr<AppContext> AppContext::create(ContextOptions o)
{
    auto ctx = std::make_unique<AppContext>();
    ctx->paths = o.paths;
    ctx->clock = o.clock ? std::move(o.clock) : std::make_unique<Clock>();
    ctx->vault = o.vault ? std::move(o.vault) : std::make_unique<KeychainVault>(APP.bundleId);
    // Host services, in the host's order: HTTP, opener, key-value store, SQL.
    const QStringList origins = o.allowedOrigins.isEmpty() ? QStringList{APP.prodApiBase, APP.devApiBase} : o.allowedOrigins;
    ctx->http = std::make_unique<HttpService>(origins, ctx->paths.cacheDir);
    ctx->opener = std::make_unique<Opener>(o.launcher);
    ctx->keyValue = std::make_unique<KeyValueStore>(ctx->paths.dataDir, ctx->vault.get(), QSet<QString>{STORE_KEYS.token});
    ctx->sql = std::make_unique<SqlService>(ctx->paths.dataDir);
    ctx->commands = std::make_unique<HostCommands>();
    registerPrintingCommands(*ctx->commands);

    ctx->secureStore = std::make_unique<SecureStore>(ctx->keyValue.get());
    ctx->storage = std::make_unique<InterfaceStorage>(QDir(ctx->paths.dataDir).filePath(QStringLiteral("ui-storage")));
    ctx->logger = std::make_unique<Logger>(*ctx->clock);
    ctx->events = std::make_unique<AppEvents>();
    ctx->api = std::make_unique<ErpClient>(ctx->http.get(), ctx->secureStore.get(), ctx->events.get());
    ctx->session = std::make_unique<Session>(ctx->secureStore.get());
    ctx->auth = std::make_unique<Auth>(ctx->session.get(), ctx->api.get(), ctx->secureStore.get(), ctx->logger.get());
    ctx->device = std::make_unique<DeviceNetwork>();
    ctx->connectivity = std::make_unique<Connectivity>(ctx->api.get(), ctx->events.get(), ctx->device.get(),
                                                       ctx->logger.get(), ctx->clock.get());
    ctx->outbox = std::make_unique<Outbox>(ctx->sql.get(), ctx->storage.get(), ctx->clock.get(), ctx->logger.get());
    ctx->sync = std::make_unique<SyncEngine>(ctx->outbox.get(), ctx->api.get(), ctx->secureStore.get(), ctx->device.get(),
                                             ctx->logger.get());
    ctx->queryClient = std::make_unique<QueryClient>(ctx->clock.get());
    ctx->queryClient->followNetwork(ctx->device.get());
    ctx->offlineDb = std::make_unique<OfflineDb>(ctx->sql.get(), ctx->storage.get(), ctx->clock.get());
    // Login and logout wipe cached reads (memory and disk); snapshots stay, split by tenant.
    registerQueryCacheClearing(*ctx->session, *ctx->queryClient, *ctx->storage);
    ctx->pos = std::make_unique<PosState>(ctx->secureStore.get());
    // A register opened by one user is never inherited by the next: closed locally, no ERP call.
    ctx->session->addCacheClearer([pos = ctx->pos.get()] { return pos->close(); });
    ctx->router = std::make_unique<Router>();
    ctx->modules = std::make_unique<ModuleRegistry>();
    return ctx;
}

} // namespace tdx
