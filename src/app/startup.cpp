#include "app/startup.h"

#include "core/app_context.h"

namespace tdx {

void startUp(AppContext &ctx)
{
    // 1. The built-in modules.
    registerCoreModules(*ctx.modules);
    // 2-3. Query cache restore and persistence join here with the query cache.
    // 4. The connectivity monitor: a check now, the listeners and the 20 s poll.
    ctx.device->startWatching();
    // The server coming back drains the outbox.
    SyncEngine *sync = ctx.sync.get();
    ctx.connectivity->setOnRecovered([sync] { sync->syncInBackground(); });
    ctx.connectivity->startConnectivity();
    // 5. The sync engine: count the outbox, a run now, on network return and every 60 s.
    ctx.sync->startSync();
}

} // namespace tdx
