// Contacts: list and search (containment on the name and on the contact code), the full
// record (wrapped in a one-element list, as the ERP sends it), the editor's field metadata,
// create and update. A repeated contact code is refused with HTTP 200 and `success` false,
// like the ERP's own duplicate check.
#include "sim/route_helpers.h"
#include "sim/routes.h"
#include "sim/transaction_wire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tdx::sim {
namespace {

// Keeps the simulator's contacts and serves them over HTTP: a filtered, paged list, a single read,
// the form's metadata, creation and update. A contact is an id with a JSON record. Both writes run
// the same path: applyFields copies the recognised members (the plain texts named here, the rest
// by their own rules), then come the permission check, checkFields and codeTaken, and the shared
// state changes only after all have passed. Reads build their answer from the record through
// listView, which derives the name; fullView extends that with sums over the sales.
const char *const kTexts[] = {
    "contact_type", "prefix", "first_name", "middle_name", "last_name", "landline", "alternate_number",
    "email", "dob", "position", "tax_number", "supplier_business_name", "address_line_1", "address_line_2",
    "city", "state", "country", "zip_code", "land_mark", "street_name", "building_number", "additional_number",
    "shipping_address", "pay_term_type", "contact_status", "mobile", "type",
    "custom_field1", "custom_field2", "custom_field3", "custom_field4", "custom_field5",
    "custom_field6", "custom_field7", "custom_field8", "custom_field9", "custom_field10",
};

// A name as the ERP's database compares it in a search: case and accents do not count (its
// collation folds them), so "nino" finds "Niño". ASCII and the Latin-1 letters of UTF-8
// (Á, É, Í, Ñ, Ó, Ú, Ü …) are what Spanish names need.
std::string searchKey(const std::string &s)
{
    // U+00C0 … U+00FF without their marks; "" keeps the character as it is.
    static const char *const kLatin1[64] = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "",   "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "",   "y",
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The unsigned cast matters: std::tolower is undefined for negative values, which a plain
        // char can hold for bytes from 0x80 up.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(std::tolower(c));
            continue;
        }
        // U+00C0 to U+00FF are encoded as 0xC3 and a byte from 0x80 to 0xBF, so that second byte
        // less 0x80 indexes the table: "Ñ" is C3 91, entry 17, "n". The length test keeps a lone
        // 0xC3 at the end from reading past the text.
        if (c == 0xC3 && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + 1]);
            if (next >= 0x80 && next <= 0xBF && *kLatin1[next - 0x80]) {
                out += kLatin1[next - 0x80];
                ++i;
                continue;
            }
        }
        // Bytes of other characters pass through unchanged. For an empty table entry the lead byte
        // is added here and its second byte on the next turn, so the character survives whole.
        out += char(c);
    }
    return out;
}

// Amounts travel as text with four decimals: 12.5 becomes "12.5000".
std::string decimal4(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The ERP composes the display name from the name parts; a business without them goes by its
// business name.
std::string composeName(const Json &r)
{
    std::string name;
    for (const char *part : {"prefix", "first_name", "middle_name", "last_name"}) {
        const std::string p = textOf(r, part);
        // Skipping empty parts keeps single spaces: "Ana", no middle name and "López" give "Ana
        // López".
        if (p.empty()) continue;
        if (!name.empty()) name += ' ';
        name += p;
    }
    return name.empty() ? textOf(r, "supplier_business_name") : name;
}

Json listView(const SimContact &c)
{
    Json out = Json::object();
    out["id"] = c.id;
    out["name"] = composeName(c.record);
    for (auto it = c.record.begin(); it != c.record.end(); ++it)
        if (it.key() != "id" && it.key() != "opening_balance") out[it.key()] = it.value();
    // A fixed zero, not a sum over the sales; fullView removes it and reports the dues instead.
    out["balance"] = "0.0000";
    return out;
}

// The single read: the list record plus the group's name, the opening balance and the dues the
// ERP computes from the contact's transactions.
Json fullView(const State &state, const SimContact &c)
{
    Json out = listView(c);
    out.erase("balance");
    out["customer_group"] = nullptr;
    // The integer test comes first because get<int> would throw on the null that applyFields
    // stores for a cleared group. An id without a matching group leaves the name null.
    if (auto g = c.record.find("customer_group_id"); g != c.record.end() && g->is_number_integer())
        for (const auto &group : state.customerGroups)
            if (group.id == g->get<int>()) out["customer_group"] = group.name;
    double invoiced = 0, received = 0;
    for (const auto &sale : state.sales) {
        // Only final sales count, and a skipped sale contributes neither its total nor its
        // payments.
        if (sale.contactId != c.id || sale.status != "final" || sale.isQuotation) continue;
        invoiced += sale.finalTotal();
        received += sale.totalPaid();
    }
    const double opening = numberOf(c.record.value("opening_balance", Json())).value_or(0);
    out["opening_balance"] = decimal4(opening);
    out["total_purchase"] = decimal4(0);
    out["purchase_paid"] = decimal4(0);
    out["total_invoice"] = decimal4(invoiced);
    out["invoice_received"] = decimal4(received);
    // Sales of 150 with 120 received and an opening balance of 10 give 150 - 120 + 10 = "40.0000";
    // an overpayment can make it negative.
    out["sell_due"] = decimal4(invoiced - received + opening);
    out["purchase_due"] = decimal4(0);
    out["total_rp"] = "0";
    return out;
}

// An empty type matches everything, "customer" also matches "both", but asking for "both" matches
// only records of that type.
bool ofType(const Json &record, const std::string &type)
{
    const std::string t = textOf(record, "type");
    return type.empty() || t == type || t == "both";
}

// Copies the payload's known members into the record, numbers as the ERP stores them.
void applyFields(Json &record, const Json &in, bool creating)
{
    // A member missing from the payload leaves the record as it was, which makes updates partial.
    // Null or empty text clears the field to null, a number is kept as its text (502 becomes
    // "502"), and other kinds such as booleans are ignored.
    for (const char *key : kTexts) {
        auto it = in.find(key);
        if (it == in.end()) continue;
        if (it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty())) record[key] = nullptr;
        else if (it->is_string()) record[key] = it->get<std::string>();
        else if (it->is_number()) record[key] = it->dump();
    }
    // Unlike the texts above, a null code is ignored instead of clearing the stored one.
    if (auto it = in.find("contact_id"); it != in.end() && (it->is_string() || it->is_number()))
        record["contact_id"] = it->is_string() ? it->get<std::string>() : it->dump();
    if (auto it = in.find("customer_group_id"); it != in.end()) {
        const auto n = numberOf(*it);
        record["customer_group_id"] = n ? Json(int(*n)) : Json(nullptr);
    }
    if (auto it = in.find("pay_term_number"); it != in.end()) {
        const auto n = numberOf(*it);
        record["pay_term_number"] = n ? Json(std::to_string(int(*n))) : Json(nullptr);
    }
    if (auto it = in.find("credit_limit"); it != in.end()) {
        const auto n = numberOf(*it);
        record["credit_limit"] = n ? Json(decimal4(*n)) : Json(nullptr);
    }
    // Set at creation only: an update that sends an opening balance has no effect on it.
    if (creating)
        if (auto it = in.find("opening_balance"); it != in.end())
            record["opening_balance"] = decimal4(numberOf(*it).value_or(0));
}

// Judges the merged record, not the payload, so an update carrying only an email passes when the
// stored type, name and mobile are in place. Either a first name or a business name is enough.
void checkFields(const Json &record)
{
    const std::string type = textOf(record, "type");
    if (type != "customer" && type != "supplier" && type != "both")
        invalid("type", "El tipo de contacto no es válido.");
    if (textOf(record, "first_name").empty() && textOf(record, "supplier_business_name").empty())
        invalid("first_name", "El campo nombre es obligatorio.");
    if (textOf(record, "mobile").empty()) invalid("mobile", "El campo móvil es obligatorio.");
}

// exceptId lets an update keep the contact's own code. The comparison is exact, case included, and
// empty codes never clash.
bool codeTaken(const State &state, const std::string &code, int exceptId)
{
    if (code.empty()) return false;
    for (const auto &c : state.contacts)
        if (c.id != exceptId && textOf(c.record, "contact_id") == code) return true;
    return false;
}

const char *kDuplicateCode = "El ID de contacto ya existe, por favor elige otro.";

// Only "supplier" asks for the supplier permission; "both" falls under the customer one, for
// example "customer.update".
void requireWriteFor(const Call &call, const std::string &type, const char *action)
{
    if (type == "supplier") requirePermission(call, std::string("supplier.") + action);
    else requirePermission(call, std::string("customer.") + action);
}

}  // namespace

void registerContactRoutes(Router &router)
{
    // ?type=customer|supplier|both (a type also lists "both"), name= (containment in the name or
    // business name), contact_id= (containment in the code), per_page= (-1: all), page=.
    router.get("/connector/api/contactapi", Access::Session, [](Call &call) {
        const std::string type = call.query("type").value_or("");
        const std::string name = searchKey(call.query("name").value_or(""));
        const std::string code = call.query("contact_id").value_or("");
        std::vector<const SimContact *> rows;
        for (const auto &c : call.state.contacts) {
            if (!ofType(c.record, type)) continue;
            if (!name.empty() && searchKey(composeName(c.record)).find(name) == std::string::npos &&
                searchKey(textOf(c.record, "supplier_business_name")).find(name) == std::string::npos)
                continue;
            if (!code.empty() && textOf(c.record, "contact_id").find(code) == std::string::npos) continue;
            rows.push_back(&c);
        }
        int perPage = 25;
        // Text without a leading number reads as 0 and falls back to 25. A negative value becomes
        // the row count, at least 1, so the division for the last page cannot be by zero.
        if (auto p = call.query("per_page")) perPage = std::atoi(p->c_str());
        if (perPage == 0) perPage = 25;
        if (perPage < 0) perPage = std::max<int>(1, int(rows.size()));
        const int total = int(rows.size());
        // Rounds up: 51 rows at 25 a page give (51 + 24) / 25 = 3 pages. No rows still make one
        // page.
        const int lastPage = std::max(1, (total + perPage - 1) / perPage);
        int page = std::max(1, std::atoi(call.query("page").value_or("1").c_str()));
        Json data = Json::array();
        // With those 51 rows, page 3 covers only index 50, so from and to are both 51. A page past
        // the end yields an empty list, and from and to become null.
        for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) data.push_back(listView(*rows[i]));
        const int from = data.empty() ? 0 : (page - 1) * perPage + 1;
        call.ok({{"data", data},
                 {"links", {{"first", nullptr}, {"last", nullptr}, {"prev", nullptr}, {"next", nullptr}}},
                 {"meta", {{"current_page", page}, {"from", from ? Json(from) : Json(nullptr)}, {"last_page", lastPage},
                           {"per_page", perPage}, {"to", from ? Json(from + int(data.size()) - 1) : Json(nullptr)},
                           {"total", total}}}});
    });

    // The ERP answers a single contact as a one-element list; an unknown id gives an empty one.
    router.get("/connector/api/contactapi/(\\d+)", Access::Session, [](Call &call) {
        const SimContact *c = call.state.contactById(call.intParam(1));
        Json data = Json::array();
        if (c) data.push_back(fullView(call.state, *c));
        call.ok({{"data", data}});
    });

    router.get("/connector/api/contactapi-fields", Access::Session, [](Call &call) {
        Json custom = Json::array();
        for (int i = 1; i <= 10; ++i) {
            Json label = nullptr;
            if (i == 1) label = "Zona de entrega";
            if (i == 2) label = "Horario de atención";
            custom.push_back({{"key", "custom_field" + std::to_string(i)}, {"label", label}, {"enabled", i <= 2}});
        }
        Json shipping = Json::array();
        for (int i = 1; i <= 5; ++i)
            shipping.push_back({{"key", "shipping_custom_field_" + std::to_string(i)}, {"label", nullptr}, {"enabled", false}});
        Json groups = Json::array();
        for (const auto &g : call.state.customerGroups) groups.push_back({{"id", g.id}, {"name", g.name}});
        call.ok({{"data",
                  {{"custom_fields", custom},
                   {"shipping_fields", shipping},
                   {"customer_groups", groups},
                   {"pay_term_types", Json::array({{{"value", "days"}, {"label", "Días"}}, {{"value", "months"}, {"label", "Meses"}}})},
                   {"contact_types", Json::array({{{"value", "individual"}, {"label", "Individual"}},
                                                  {{"value", "business"}, {"label", "Empresa"}}})},
                   {"reward_enabled", false}}}});
    });

    router.post("/connector/api/contactapi", Access::Session, [](Call &call) {
        const Json in = call.body();
        if (!in.is_object()) invalid("type", "El tipo de contacto no es válido.");
        Json record = Json::object();
        record["type"] = nullptr;
        record["contact_status"] = "active";
        applyFields(record, in, true);
        // The permission depends on the contact's type, so the payload has to be applied first.
        requireWriteFor(call, textOf(record, "type"), "create");
        checkFields(record);
        // The counter moves only after the duplicate check below, so a refused creation uses up no
        // id.
        const int id = call.state.nextContactId;
        std::string code = textOf(record, "contact_id");
        if (codeTaken(call.state, code, 0)) {
            call.ok({{"success", false}, {"msg", kDuplicateCode}});
            return;
        }
        if (code.empty()) {
            char buf[16];
            // Id 7 gives "CO0007"; ids over 9999 simply grow longer.
            std::snprintf(buf, sizeof buf, "CO%04d", id);
            record["contact_id"] = buf;
        }
        if (!record.contains("opening_balance")) record["opening_balance"] = decimal4(0);
        ++call.state.nextContactId;
        record["id"] = id;
        call.state.contacts.push_back({id, record});
        call.ok({{"success", true}, {"msg", "Contacto agregado con éxito."}, {"data", listView(call.state.contacts.back())}});
    });

    router.put("/connector/api/contactapi/(\\d+)", Access::Session, [](Call &call) {
        SimContact *c = call.state.contactById(call.intParam(1));
        if (!c) throw HttpError(404, "Contacto no encontrado.");
        const Json in = call.body();
        if (!in.is_object()) invalid("type", "El cuerpo debe ser un objeto.");
        // Changes go to a copy, so a failed check or a duplicate code leaves the stored contact
        // untouched.
        Json record = c->record;
        applyFields(record, in, false);
        requireWriteFor(call, textOf(record, "type"), "update");
        checkFields(record);
        if (codeTaken(call.state, textOf(record, "contact_id"), c->id)) {
            call.ok({{"success", false}, {"msg", kDuplicateCode}});
            return;
        }
        c->record = std::move(record);
        call.ok({{"success", true}, {"msg", "Contacto actualizado con éxito."}, {"data", listView(*c)}});
    });
}

}  // namespace tdx::sim
