#include "app/startup.h"

#include "core/app_context.h"

namespace tdx {

void startUp(AppContext &ctx)
{
    // 1. The built-in modules.
    registerCoreModules(*ctx.modules);
    // 2-5. Query cache restore and persistence, connectivity and sync are wired here
    //      as those services join the context.
}

} // namespace tdx
