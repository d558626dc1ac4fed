#include "sim/routes.h"

namespace tdx::sim {
namespace {

// Compares without stopping at the first differing byte, so answer times do not reveal how
// much of a password was right.
bool sameSecret(std::string_view given, std::string_view expected)
{
    if (given.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return diff == 0;
}

Json loginUserJson(const SimUser &u)
{
    return {
        {"id", u.id},
        {"username", u.username},
        {"name", u.fullName()},
        {"first_name", u.firstName},
        {"surname", u.lastName},
        {"last_name", u.lastName},
        {"email", u.email},
        {"role", u.role},
    };
}

Json locationsJson(const State &s, const SimUser &u)
{
    Json list = Json::array();
    for (int id : u.locationIds)
        if (const auto *loc = s.locationById(id))
            list.push_back({{"id", loc->id}, {"name", loc->name}, {"location_id", loc->code}});
    return list;
}

// Missing fields answer 422 with field errors, the shape the program reads its message from.
std::string requiredText(const Json &body, const char *field, const char *label)
{
    if (!body.is_object() || !body.contains(field) || !body.at(field).is_string() || body.at(field).get<std::string>().empty())
        throw HttpError(422, Json{{"message", std::string("El campo ") + label + " es obligatorio."},
                                  {"errors", {{field, {std::string("El campo ") + label + " es obligatorio."}}}}});
    return body.at(field).get<std::string>();
}

}  // namespace

void registerSessionRoutes(Router &router)
{
    router.post("/api/pos/auth/login", Access::Public, [](Call &call) {
        auto body = call.body();
        auto username = requiredText(body, "username", "usuario");
        auto password = requiredText(body, "password", "contraseña");

        const SimUser *user = call.state.findUser(username);
        // Unknown user and wrong password answer alike, so the answer does not reveal which
        // user names exist.
        if (!user || !sameSecret(password, user->password)) throw HttpError(401, "Las credenciales no coinciden con nuestros registros.");
        if (!user->active) throw HttpError(403, "Tu usuario está desactivado. Contacta al administrador.");

        // A new point-of-sale login revokes the user's earlier tokens, on every device.
        auto token = call.state.issueToken(user->id);
        const auto &b = call.state.business;
        call.ok({
            {"token", token},
            {"tenant", b.tenant},
            {"user", loginUserJson(*user)},
            {"business", {{"id", b.id}, {"name", b.name}, {"currency_symbol", b.currencySymbol},
                          {"currency_code", b.currencyCode}}},
            {"locations", locationsJson(call.state, *user)},
        });
    });

    router.post("/api/pos/auth/logout", Access::Session, [](Call &call) {
        call.state.revokeToken(call.token());
        call.ok({{"message", "Sesión cerrada."}});
    });

    router.get("/connector/api/user/loggedin", Access::Session, [](Call &call) {
        const auto &u = call.user();
        Json permissions = Json::array();
        for (const auto &p : u.permissions) permissions.push_back(p);
        call.ok({{"data", {
            {"id", u.id},
            {"user_type", "user"},
            {"surname", u.lastName},
            {"first_name", u.firstName},
            {"last_name", u.lastName},
            {"username", u.username},
            {"email", u.email},
            {"language", "es"},
            {"business_id", call.state.business.id},
            {"status", u.active ? "active" : "inactive"},
            {"role_name", u.role},
            {"cmmsn_percent", "0.00"},
            {"all_permissions", permissions},
        }}});
    });

    // The body itself, without the usual data envelope.
    router.get("/api/pos/fel/config", Access::Session, [](Call &call) {
        const auto &b = call.state.business;
        call.ok({{"country_code", b.countryCode}, {"fel_enabled", b.felEnabled},
                 {"nit_lookup_enabled", b.nitLookupEnabled}});
    });
}

}  // namespace tdx::sim
