/*
 * Converts the session records between JSON and their structs, for server replies and for the
 * settings store. User, business and location keep the received object in `raw` and write that
 * back, so members the structs do not know survive a round trip; FelConfig has no `raw` and writes
 * its three fields.
 */
#include "lib/auth_records.h"

#include "lib/wire.h"

namespace tdx {

namespace {
using wire::optText;
using wire::text;
// Read back from the settings file too, which may have been damaged or edited: 1e300 is no id.
long long integer(const Json &j, const char *key) { return wire::id(j, key); }
using wire::flag;
} // namespace

void from_json(const Json &j, AuthUser &u)
{
    // Returning early leaves the struct as it was, which after get<AuthUser>() means the defaults:
    // id 0 and no texts.
    if (!j.is_object()) return;
    u.raw = j;
    u.id = integer(j, "id");
    u.name = optText(j, "name");
    u.username = optText(j, "username");
    u.email = optText(j, "email");
    u.surname = optText(j, "surname");
    u.first_name = optText(j, "first_name");
    u.role = optText(j, "role");
}
// `raw` wins over the typed fields, so changing only `name` on a record that was read is not
// written out. A record built by hand with id 7 and a name gives just {"id": 7}.
void to_json(Json &j, const AuthUser &u) { j = u.raw.is_object() && !u.raw.empty() ? u.raw : Json{{"id", u.id}}; }

void from_json(const Json &j, AuthBusiness &b)
{
    if (!j.is_object()) return;
    b.raw = j;
    b.name = text(j, "name");
    b.currency_symbol = text(j, "currency_symbol");
}
void to_json(Json &j, const AuthBusiness &b)
{
    j = b.raw.is_object() && !b.raw.empty() ? b.raw : Json{{"name", toStd(b.name)}, {"currency_symbol", toStd(b.currency_symbol)}};
}

void from_json(const Json &j, AuthLocation &l)
{
    if (!j.is_object()) return;
    l.raw = j;
    l.id = integer(j, "id");
    l.name = text(j, "name");
}
void to_json(Json &j, const AuthLocation &l)
{
    j = l.raw.is_object() && !l.raw.empty() ? l.raw : Json{{"id", l.id}, {"name", toStd(l.name)}};
}

void from_json(const Json &j, FelConfig &f)
{
    if (!j.is_object()) return;
    f.country_code = text(j, "country_code");
    f.fel_enabled = flag(j, "fel_enabled");
    f.nit_lookup_enabled = flag(j, "nit_lookup_enabled");
}
void to_json(Json &j, const FelConfig &f)
{
    j = Json{{"country_code", toStd(f.country_code)}, {"fel_enabled", f.fel_enabled}, {"nit_lookup_enabled", f.nit_lookup_enabled}};
}

} // namespace tdx
