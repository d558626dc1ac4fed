#include "sim/routes.h"

namespace tdx::sim {

void registerSystemRoutes(Router &router)
{
    // The program trusts only this exact answer: any other 200 (a portal, a parked domain)
    // counts as the server being down.
    router.get("/api/health", Access::Public, [](Call &call) {
        call.ok({{"service", "tdx-erp"}, {"ok", true}});
    });
}

}  // namespace tdx::sim
