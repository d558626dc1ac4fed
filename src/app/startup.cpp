#include "app/startup.h"

#include "app/modules.h"
#include "core/app_context.h"

namespace tdx {

void startUp(AppContext &ctx)
{
    // 1. The built-in modules, and what each sets up for itself.
    installModules(ctx);
    // 2. The persisted query cache, so the first view paints from it.
    hydrateQueryCache(*ctx.queryClient, *ctx.storage, *ctx.clock);
    // 3. Save the query cache 800 ms after the last change.
    ctx.queryPersister = persistQueryCache(*ctx.queryClient, *ctx.storage, *ctx.clock);
    // 4. The connectivity monitor: a check now, the listeners and the 20 s poll.
    ctx.device->startWatching();
    // The server coming back drains the outbox.
    SyncEngine *sync = ctx.sync.get();
    ctx.connectivity->setOnRecovered([sync] { sync->syncInBackground(); });
    ctx.connectivity->startConnectivity();
    // 5. The sync engine: count the outbox, a run now, on network return and every 60 s.
    ctx.sync->startSync();
}

void openStartRoute(AppContext &ctx, const QString &path)
{
    if (path.isEmpty()) return;
    // The shell shows the router's path when it appears, so setting it now opens the route
    // right after sign-in (or at once with a session restored).
    ctx.router->replace(path);
    if (ctx.modules->moduleForPath(ctx.router->path())) return;
    const QString home = ctx.modules->homePath();
    ctx.logger->warn(QStringLiteral("router"), QStringLiteral("Ruta desconocida %1: se abre %2").arg(ctx.router->path(), home),
                     Json{{"route", path.toStdString()}});
    ctx.router->replace(home);
}

} // namespace tdx
