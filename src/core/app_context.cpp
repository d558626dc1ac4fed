#include "core/app_context.h"

#include "lib/config.h"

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

    ctx->secureStore = std::make_unique<SecureStore>(ctx->keyValue.get());
    ctx->session = std::make_unique<Session>(ctx->secureStore.get());
    ctx->router = std::make_unique<Router>();
    ctx->modules = std::make_unique<ModuleRegistry>();
    return ctx;
}

} // namespace tdx
