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
    ctx.connectivity->startConnectivity();
    // 5. The sync engine joins here with the outbox.
}

} // namespace tdx
