// Controls for soak runs against a separate tdx-erp-sim process: seeded chaos, the products the
// ERP refuses with HTTP 200, overselling, and the ledger of what the server recorded (sales with
// their idempotency keys and payments), which the soak compares with what the program reported;
// and, for other clients, the shape of the payment accounts and the purchases as received.
#include "sim/chaos.h"
#include "sim/erp_sim.h"
#include "sim/routes.h"

#include <cmath>

namespace tdx::sim {
namespace {

// The active faults without the chaos ones, in their order.
void removeChaos(ErpSim &sim)
{
    std::vector<Fault> kept;
    for (auto &f : sim.faults())
        if (f.kind != FaultKind::Chaos) kept.push_back(std::move(f));
    sim.clearFaults();
    for (auto &f : kept) sim.addFault(std::move(f));
}

Json activeChaos(const ErpSim &sim)
{
    for (const auto &f : sim.faults())
        if (f.kind == FaultKind::Chaos) return f.toJson();
    return nullptr;
}

double cents(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

void registerChaosControls(Router &router)
{
    // Replaces any earlier chaos; explicit faults added before it still apply first.
    router.post("/__sim/chaos", Access::Control, [](Call &call) {
        Json body = call.body();
        if (body.is_null()) body = Json::object();
        Fault fault;
        try {
            fault = Fault::chaotic(ChaosConfig::fromJson(body));
        } catch (const std::invalid_argument &e) {
            throw HttpError(400, e.what());
        }
        removeChaos(call.sim);
        call.sim.addFault(fault);
        call.json(201, {{"data", fault.toJson()}});
    });

    router.get("/__sim/chaos", Access::Control, [](Call &call) { call.ok({{"data", activeChaos(call.sim)}}); });

    // Answers the statistics of the chaos it ends.
    router.del("/__sim/chaos", Access::Control, [](Call &call) {
        Json last = activeChaos(call.sim);
        removeChaos(call.sim);
        call.ok({{"data", last}});
    });

    // Body {"<product id>": "message", ...}: a sale holding one of them is refused with HTTP 200
    // and that message. Replaces the earlier list.
    router.put("/__sim/refused-products", Access::Control, [](Call &call) {
        const Json body = call.body();
        if (!body.is_object()) throw HttpError(400, "a JSON object of product id -> message");
        std::map<int, std::string> refused;
        for (const auto &[key, message] : body.items()) {
            char *end = nullptr;
            const long id = std::strtol(key.c_str(), &end, 10);
            if (key.empty() || *end != '\0' || id <= 0 || !message.is_string())
                throw HttpError(400, "a JSON object of product id -> message");
            refused[int(id)] = message.get<std::string>();
        }
        call.sim.withState([&](State &s) { s.refusedProducts = refused; });
        call.ok({{"ok", true}});
    });

    // Body {"allow_overselling": true|false}.
    router.patch("/__sim/business", Access::Control, [](Call &call) {
        const Json body = call.body();
        const Json allow = body.is_object() ? body.value("allow_overselling", Json()) : Json();
        if (!allow.is_boolean()) throw HttpError(400, "'allow_overselling' must be true or false");
        call.sim.withState([&](State &s) { s.business.allowOverselling = allow.get<bool>(); });
        call.ok({{"ok", true}});
    });

    // Body {"bare": true|false}: whether the payment accounts come as a bare list, as some
    // deployments send them, instead of {"data": [...]}.
    router.patch("/__sim/payment-accounts", Access::Control, [](Call &call) {
        const Json body = call.body();
        const Json bare = body.is_object() ? body.value("bare", Json()) : Json();
        if (!bare.is_boolean()) throw HttpError(400, "'bare' must be true or false");
        call.sim.withState([&](State &s) { s.paymentAccountsBare = bare.get<bool>(); });
        call.ok({{"ok", true}});
    });

    // Every recorded purchase: id, status, payment status, total, and the body exactly as the
    // client sent it (null for the seed's purchases), so a test sees which members were left out.
    router.get("/__sim/purchases", Access::Control, [](Call &call) {
        Json list = call.sim.withState([](State &s) {
            Json out = Json::array();
            for (const SimPurchase &p : s.purchases)
                out.push_back({{"id", p.id},
                               {"status", p.status},
                               {"payment_status", p.paymentStatus()},
                               {"final_total", cents(p.finalTotal())},
                               {"received", p.received}});
            return out;
        });
        call.ok({{"data", list}});
    });

    // Every recorded sale: id, idempotency key, status, product ids and every payment (those of
    // the sale and those added later), amounts as numbers.
    router.get("/__sim/sales", Access::Control, [](Call &call) {
        Json list = call.sim.withState([](State &s) {
            Json out = Json::array();
            for (const SimSale &sale : s.sales) {
                Json products = Json::array();
                for (const auto &l : sale.lines) products.push_back(l.productId);
                Json payments = Json::array();
                for (const auto &p : sale.payments)
                    payments.push_back({{"id", p.id}, {"amount", cents(p.amount)}, {"method", p.method},
                                        {"idempotency_key", p.idempotencyKey}});
                out.push_back({{"id", sale.id},
                               {"idempotency_key", sale.idempotencyKey},
                               {"status", sale.status},
                               {"products", products},
                               {"payments", payments}});
            }
            return out;
        });
        call.ok({{"data", list}});
    });
}

}  // namespace tdx::sim
