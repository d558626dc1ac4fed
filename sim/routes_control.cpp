// Test controls for clients outside the test process (scripts, the demo). They mirror ErpSim's
// C++ controls and live under /__sim/, a prefix no ERP path uses.
#include "sim/chaos.h"
#include "sim/erp_sim.h"
#include "sim/routes.h"

namespace tdx::sim {

void registerControlRoutes(Router &router)
{
    router.post("/__sim/reset", Access::Control, [](Call &call) {
        call.sim.reset();
        call.ok({{"ok", true}, {"seed", call.sim.seedName()}});
    });

    // One fault object, or a list of them, added after the active ones.
    router.post("/__sim/fault", Access::Control, [](Call &call) {
        auto body = call.body();
        std::vector<Fault> parsed;
        try {
            if (body.is_array())
                for (const auto &item : body) parsed.push_back(Fault::fromJson(item));
            else
                parsed.push_back(Fault::fromJson(body));
        } catch (const std::invalid_argument &e) {
            throw HttpError(400, e.what());
        }
        Json added = Json::array();
        for (auto &f : parsed) {
            added.push_back(f.toJson());
            call.sim.addFault(std::move(f));
        }
        call.json(201, {{"data", added}});
    });

    router.get("/__sim/fault", Access::Control, [](Call &call) {
        Json list = Json::array();
        for (const auto &f : call.sim.faults()) list.push_back(f.toJson());
        call.ok({{"data", list}});
    });

    router.del("/__sim/fault", Access::Control, [](Call &call) {
        call.sim.clearFaults();
        call.ok({{"ok", true}});
    });

    router.get("/__sim/requests", Access::Control, [](Call &call) {
        Json list = Json::array();
        for (const auto &r : call.sim.requests()) list.push_back(r.toJson());
        call.ok({{"data", list}});
    });

    router.del("/__sim/requests", Access::Control, [](Call &call) {
        call.sim.clearRequests();
        call.ok({{"ok", true}});
    });

    registerChaosControls(router);
}

}  // namespace tdx::sim
