// The business's users: the staff list and the edit of names, e-mail and the active flag.
// Listing needs `user.view` and editing `user.update`, as the ERP decides who manages users.
#include "sim/route_helpers.h"
#include "sim/routes.h"

#include <algorithm>

namespace tdx::sim {
namespace {

// Serves both the list and the answer to an edit. surname and last_name carry the same stored
// field, which matches the edit route accepting either name. Empty texts are meant to go out
// through textOrNull, while username is sent as it is.
Json userJson(const SimUser &u)
{
    return {{"id", u.id},
            {"surname", textOrNull(u.lastName)},
            {"first_name", textOrNull(u.firstName)},
            {"last_name", textOrNull(u.lastName)},
            {"username", u.username},
            {"email", textOrNull(u.email)},
            {"contact_number", textOrNull(u.mobile)},
            {"status", u.active ? "active" : "inactive"},
            {"is_active", u.active ? 1 : 0},
            {"role_name", textOrNull(u.role)},
            {"business_id", 1}};
}

}  // namespace

void registerUserRoutes(Router &router)
{
    router.get("/connector/api/user", Access::Session, [](Call &call) {
        requirePermission(call, "user.view");
        // Inactive users are listed too, told apart by status and is_active.
        Json data = Json::array();
        for (const auto &u : call.state.users) data.push_back(userJson(u));
        call.ok({{"data", data}});
    });

    // Body: any of first_name, last_name, surname, email, mobile (texts) and is_active (1/0 or
    // true/false). Absent members keep their value.
    router.put("/connector/api/user/(\\d+)", Access::Session, [](Call &call) {
        requirePermission(call, "user.update");
        const int id = call.intParam(1);
        auto it = std::find_if(call.state.users.begin(), call.state.users.end(), [id](const SimUser &u) { return u.id == id; });
        if (it == call.state.users.end()) throw HttpError(404, "Usuario no encontrado.");
        const Json body = call.body();
        if (!body.is_object()) invalid("first_name", "El cuerpo debe ser un objeto.");

        // Changes gather in a copy that replaces the stored user only at the end, so a refusal
        // halfway changes nothing: a good first_name sent with a bad email leaves both as they
        // were.
        SimUser updated = *it;
        if (auto v = textField(body, "first_name")) {
            // Only a first_name that is sent empty is refused; leaving it out is fine.
            if (v->empty()) invalid("first_name", "El nombre es obligatorio.");
            updated.firstName = *v;
        }
        // last_name wins when both are sent, even if it is empty; surname is read only in its
        // absence.
        if (auto v = textField(body, "last_name")) updated.lastName = *v;
        else if (auto s = textField(body, "surname")) updated.lastName = *s;
        if (auto v = textField(body, "email")) {
            if (!plausibleEmail(*v)) invalid("email", "El correo electrónico no es válido.");
            updated.email = *v;
        }
        if (auto v = textField(body, "mobile")) updated.mobile = *v;
        // null counts as absent. Any number but 0 activates, and so do exactly the texts "1" and
        // "true"; other texts deactivate. Lists and objects are refused.
        if (auto a = body.find("is_active"); a != body.end() && !a->is_null()) {
            if (a->is_boolean()) updated.active = a->get<bool>();
            else if (a->is_number()) updated.active = a->get<double>() != 0;
            else if (a->is_string()) updated.active = a->get<std::string>() == "1" || a->get<std::string>() == "true";
            else invalid("is_active", "El campo is_active no es válido.");
        }
        *it = std::move(updated);
        // Reads the stored user, since `updated` has been moved from by now.
        call.ok({{"success", true}, {"msg", "Usuario actualizado con éxito."}, {"data", userJson(*it)}});
    });
}

}  // namespace tdx::sim
