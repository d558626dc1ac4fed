// The electronic-invoicing service's taxpayer lookup. Like the tax authority behind it, the
// lookup matches by prefix: an incomplete NIT answers the first taxpayer whose NIT begins with
// it, with that taxpayer's own (longer) NIT in `tax_code`. A NIT it cannot resolve is answered
// with the bare word INVALID, not JSON, under the web framework's default text/html type.
#include "sim/routes.h"

#include <cctype>

namespace tdx::sim {
namespace {

// Digits and the check letter K, upper case; hyphens, spaces and anything else dropped.
std::string normalizeNit(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isdigit(u)) out += c;
        else if (c == 'k' || c == 'K') out += 'K';
    }
    return out;
}

const SimTaxpayer *resolve(const State &state, const std::string &nit)
{
    if (nit.empty()) return nullptr;
    for (const auto &t : state.taxpayers)
        if (t.nit == nit) return &t;
    for (const auto &t : state.taxpayers)
        if (t.nit.compare(0, nit.size(), nit) == 0) return &t;
    return nullptr;
}

}  // namespace

void registerFelRoutes(Router &router)
{
    router.get("/api/pos/fel/nit/([^/]+)", Access::Session, [](Call &call) {
        if (!call.state.business.nitLookupEnabled)
            throw HttpError(422, "La consulta de NIT no está habilitada para este negocio.");
        const SimTaxpayer *t = resolve(call.state, normalizeNit(call.param(1)));
        if (!t) {
            call.text(200, "INVALID", "text/html; charset=UTF-8");
            return;
        }
        // Absent parts come as empty text, as the service sends them.
        call.ok({{"found", true},
                 {"type", t->type},
                 {"tax_name", t->taxName},
                 {"first_name", t->firstName},
                 {"middle_name", t->middleName},
                 {"last_name", t->lastName},
                 {"business_name", t->businessName},
                 {"email", t->email},
                 {"address", t->address},
                 {"tax_code", t->nit}});
    });
}

}  // namespace tdx::sim
