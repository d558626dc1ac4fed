/*
 * Saves edits to a business location and fetches the schemes and layouts for its invoices. An edit
 * becomes a body with only the changed members, and the record in the answer, if any, is returned.
 * The invoice formats convert in both directions, so reader and writer must keep the same member
 * names.
 */
#include "lib/erp/business_admin.h"
#include "lib/wire.h"

#include "lib/api.h"
#include "lib/erp/contacts.h"

namespace tdx {

namespace {

template <typename T>
std::vector<T> recordsIn(const Json &body, const char *member)
{
    std::vector<T> out;
    // Rows that are not objects are skipped, so a stray null in the list does not become a blank
    // record.
    for (const Json &row : wire::list(body, member))
        if (row.is_object()) out.push_back(row.get<T>());
    return out;
}

void putId(Json &j, const char *member, const std::optional<std::optional<long long>> &id)
{
    // Three cases: unset writes nothing, set but empty writes null, and an id of 4 writes 4.
    if (!id) return;
    j[member] = *id ? Json(**id) : Json(nullptr);
}

} // namespace

void to_json(Json &j, const LocationEdit &e)
{
    j = Json::object();
    wire::put(j, "name", e.name);
    wire::put(j, "mobile", e.mobile);
    wire::put(j, "email", e.email);
    wire::put(j, "city", e.city);
    wire::put(j, "website", e.website);
    putId(j, "invoice_scheme_id", e.invoice_scheme_id);
    putId(j, "invoice_layout_id", e.invoice_layout_id);
}

void from_json(const Json &j, InvoiceScheme &s)
{
    s = InvoiceScheme{};
    s.id = wire::id(j, "id");
    s.name = wire::text(j, "name");
    s.prefix = wire::optText(j, "prefix");
}

void to_json(Json &j, const InvoiceScheme &s)
{
    j = Json::object();
    j["id"] = s.id;
    j["name"] = s.name.toStdString();
    wire::put(j, "prefix", s.prefix);
}

void from_json(const Json &j, InvoiceLayout &l)
{
    l = InvoiceLayout{};
    l.id = wire::id(j, "id");
    l.name = wire::text(j, "name");
}

void to_json(Json &j, const InvoiceLayout &l)
{
    j = Json::object();
    j["id"] = l.id;
    j["name"] = l.name.toStdString();
}

void from_json(const Json &j, InvoiceFormats &f)
{
    f = InvoiceFormats{};
    f.schemes = recordsIn<InvoiceScheme>(j, "schemes");
    f.layouts = recordsIn<InvoiceLayout>(j, "layouts");
}

void to_json(Json &j, const InvoiceFormats &f)
{
    j = Json::object();
    // Set up before the loop so that an empty list is written as []; otherwise the member would be
    // missing.
    j["schemes"] = Json::array();
    for (const InvoiceScheme &s : f.schemes) j["schemes"].push_back(Json(s));
    j["layouts"] = Json::array();
    for (const InvoiceLayout &l : f.layouts) j["layouts"].push_back(Json(l));
}

QCoro::Task<std::optional<LocationDetail>> updateLocation(ErpClient &api, long long locationId, LocationEdit edit)
{
    const QString path = QStringLiteral("connector/api/business-location/%1").arg(locationId);
    std::optional<Json> body = Json(edit);
    const Json answer = co_await api.put(path, std::move(body));
    // A refusal throws here. An empty result further down therefore means that the answer held no
    // usable record, not that the server said no.
    wire::throwIfRefused(answer);
    if (!answer.is_object()) co_return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end()) co_return std::nullopt;
    const std::optional<Json> record = wire::record(*data);
    if (!record || !record->is_object()) co_return std::nullopt;
    co_return record->get<LocationDetail>();
}

QCoro::Task<InvoiceFormats> getInvoiceFormats(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/invoice-formats");
    const Json answer = co_await api.get(path);
    // Both lists are read from the top of the answer, with no "data" member to unwrap as in
    // updateLocation.
    co_return answer.get<InvoiceFormats>();
}

} // namespace tdx
