// Branch administration: editing a branch's contact data and choosing its invoice numbering
// scheme and printed layout. Both need `business_settings.access`, as on the ERP.
//
// The invoice formats are fixed for every seed: the demo branches use scheme 1 or 2 (by branch
// id) and layout 1. Scheme ids go out as numbers, layout ids as numeric text, as the ERP mixes
// them.
#include "sim/route_helpers.h"
#include "sim/routes.h"

#include <algorithm>
#include <cmath>

namespace tdx::sim {
namespace {

struct SchemeRow {
    int id;
    const char *name;
    const char *prefix;
};
struct LayoutRow {
    int id;
    const char *name;
};

constexpr SchemeRow kSchemes[] = {
    {1, "Facturas Sucursal Central", "FC-"},
    {2, "Facturas Zona 10", "FZ-"},
    {3, "Notas de envío", "NE-"},
};
constexpr LayoutRow kLayouts[] = {
    {1, "Ticket 80 mm"},
    {2, "Factura carta con logo"},
};

bool knownScheme(int id)
{
    return std::any_of(std::begin(kSchemes), std::end(kSchemes), [id](const SchemeRow &s) { return s.id == id; });
}
bool knownLayout(int id)
{
    return std::any_of(std::begin(kLayouts), std::end(kLayouts), [id](const LayoutRow &l) { return l.id == id; });
}

// An invoice id member: absent → untouched (nullopt), null → cleared (optional holding none),
// else a whole number (or its text) that must name a known row.
std::optional<std::optional<int>> idField(const Json &body, const char *key, bool (*known)(int), const char *message)
{
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return std::optional<std::optional<int>>(std::in_place, std::nullopt);
    double d = NAN;
    if (it->is_number()) d = it->get<double>();
    else if (it->is_string()) {
        try {
            std::size_t used = 0;
            d = std::stod(it->get<std::string>(), &used);
            if (used != it->get_ref<const std::string &>().size()) d = NAN;
        } catch (...) {
            d = NAN;
        }
    }
    if (!std::isfinite(d) || d != std::floor(d) || !known(int(d))) invalid(key, message);
    return std::optional<int>(int(d));
}

Json editedLocationJson(const State &s, const SimLocation &l)
{
    return {{"id", l.id},
            {"business_id", s.business.id},
            {"location_id", l.code},
            {"name", l.name},
            {"city", l.city},
            {"mobile", textOrNull(l.mobile)},
            {"email", textOrNull(l.email)},
            {"website", textOrNull(l.website)},
            {"invoice_scheme_id", idOrNull(l.invoiceSchemeId)},
            {"invoice_layout_id", idOrNull(l.invoiceLayoutId)}};
}

}  // namespace

void registerLocationAdminRoutes(Router &router)
{
    router.get("/connector/api/invoice-formats", Access::Session, [](Call &call) {
        requirePermission(call, "business_settings.access");
        Json schemes = Json::array();
        for (const auto &s : kSchemes) schemes.push_back({{"id", s.id}, {"name", s.name}, {"prefix", s.prefix}});
        Json layouts = Json::array();
        for (const auto &l : kLayouts) layouts.push_back({{"id", std::to_string(l.id)}, {"name", l.name}});
        call.ok({{"schemes", schemes}, {"layouts", layouts}});
    });

    // Body: any of name, mobile, email, city, website (texts) and invoice_scheme_id,
    // invoice_layout_id (id or null). Absent members keep their value; an empty contact text
    // clears it. A name another branch already has is refused with HTTP 200, as the ERP does.
    router.put("/connector/api/business-location/(\\d+)", Access::Session, [](Call &call) {
        requirePermission(call, "business_settings.access");
        const int id = call.intParam(1);
        auto it = std::find_if(call.state.locations.begin(), call.state.locations.end(),
                               [id](const SimLocation &l) { return l.id == id; });
        if (it == call.state.locations.end()) throw HttpError(404, "Sucursal no encontrada.");
        const Json body = call.body();
        if (!body.is_object()) invalid("name", "El cuerpo debe ser un objeto.");

        SimLocation updated = *it;
        if (auto v = textField(body, "name")) {
            if (v->empty()) invalid("name", "El nombre de la sucursal es obligatorio.");
            const bool taken = std::any_of(call.state.locations.begin(), call.state.locations.end(),
                                           [&](const SimLocation &l) { return l.id != id && l.name == *v; });
            if (taken) {
                call.ok({{"success", false}, {"msg", "Ya existe una sucursal con ese nombre."}});
                return;
            }
            updated.name = *v;
        }
        if (auto v = textField(body, "mobile")) updated.mobile = *v;
        if (auto v = textField(body, "city")) updated.city = *v;
        if (auto v = textField(body, "website")) updated.website = *v;
        if (auto v = textField(body, "email")) {
            if (!v->empty() && !plausibleEmail(*v)) invalid("email", "El correo electrónico no es válido.");
            updated.email = *v;
        }
        if (auto v = idField(body, "invoice_scheme_id", knownScheme, "El esquema de facturación no es válido."))
            updated.invoiceSchemeId = *v;
        if (auto v = idField(body, "invoice_layout_id", knownLayout, "El diseño de factura no es válido."))
            updated.invoiceLayoutId = *v;
        *it = std::move(updated);
        call.ok({{"success", true}, {"msg", "Sucursal actualizada con éxito."},
                 {"data", Json::array({editedLocationJson(call.state, *it)})}});
    });
}

}  // namespace tdx::sim
