/*
 * Converts contacts and contact form settings between the ERP's JSON and structs, and wraps the
 * contact endpoints in coroutines. Tables pairing a wire name with a member pointer drive the
 * conversion loops, so most contact fields are handled by a table row rather than by code of their
 * own. Answers holding a list are decoded by contactList and single records by contactOf. Creating
 * and updating first serialize a NewContact, then check the answer for a refusal before decoding
 * it.
 */
#include "lib/erp/contacts.h"
#include "lib/wire.h"

#include "lib/api.h"
#include "lib/num.h"

#include <cmath>
#include <utility>

namespace tdx {

namespace {

using TextMember = std::optional<QString> Contact::*;
using NumMember = std::optional<double> Contact::*;

// The optional texts of a contact, by wire name; read and written alike.
const std::pair<const char *, TextMember> kContactTexts[] = {
    {"contact_id", &Contact::contact_id},
    {"type", &Contact::type},
    {"contact_type", &Contact::contact_type},
    {"supplier_business_name", &Contact::supplier_business_name},
    {"prefix", &Contact::prefix},
    {"first_name", &Contact::first_name},
    {"middle_name", &Contact::middle_name},
    {"last_name", &Contact::last_name},
    {"tax_number", &Contact::tax_number},
    {"mobile", &Contact::mobile},
    {"landline", &Contact::landline},
    {"alternate_number", &Contact::alternate_number},
    {"email", &Contact::email},
    {"dob", &Contact::dob},
    {"position", &Contact::position},
    {"address_line_1", &Contact::address_line_1},
    {"address_line_2", &Contact::address_line_2},
    {"city", &Contact::city},
    {"state", &Contact::state},
    {"country", &Contact::country},
    {"zip_code", &Contact::zip_code},
    {"land_mark", &Contact::land_mark},
    {"street_name", &Contact::street_name},
    {"building_number", &Contact::building_number},
    {"additional_number", &Contact::additional_number},
    {"shipping_address", &Contact::shipping_address},
    {"pay_term_type", &Contact::pay_term_type},
    {"customer_group", &Contact::customer_group},
    {"contact_status", &Contact::contact_status},
};

// The two group ids are absent because they are read as integers; from_json and to_json handle
// them by hand.
const std::pair<const char *, NumMember> kContactNums[] = {
    {"pay_term_number", &Contact::pay_term_number},
    {"credit_limit", &Contact::credit_limit},
    {"balance", &Contact::balance},
    {"opening_balance", &Contact::opening_balance},
    {"total_purchase", &Contact::total_purchase},
    {"purchase_paid", &Contact::purchase_paid},
    {"total_invoice", &Contact::total_invoice},
    {"invoice_received", &Contact::invoice_received},
    {"sell_due", &Contact::sell_due},
    {"purchase_due", &Contact::purchase_due},
    {"total_rp", &Contact::total_rp},
};

using NewTextMember = std::optional<QString> NewContact::*;
// Used for writing only. type, first_name and mobile are plain strings and are written separately
// in to_json, as are the numbers. An optional text added to NewContact without a row here would
// not be sent.
const std::pair<const char *, NewTextMember> kNewContactTexts[] = {
    {"contact_type", &NewContact::contact_type},
    {"prefix", &NewContact::prefix},
    {"middle_name", &NewContact::middle_name},
    {"last_name", &NewContact::last_name},
    {"landline", &NewContact::landline},
    {"alternate_number", &NewContact::alternate_number},
    {"email", &NewContact::email},
    {"dob", &NewContact::dob},
    {"position", &NewContact::position},
    {"tax_number", &NewContact::tax_number},
    {"contact_id", &NewContact::contact_id},
    {"supplier_business_name", &NewContact::supplier_business_name},
    {"address_line_1", &NewContact::address_line_1},
    {"address_line_2", &NewContact::address_line_2},
    {"city", &NewContact::city},
    {"state", &NewContact::state},
    {"country", &NewContact::country},
    {"zip_code", &NewContact::zip_code},
    {"land_mark", &NewContact::land_mark},
    {"street_name", &NewContact::street_name},
    {"building_number", &NewContact::building_number},
    {"additional_number", &NewContact::additional_number},
    {"shipping_address", &NewContact::shipping_address},
    {"pay_term_type", &NewContact::pay_term_type},
    {"contact_status", &NewContact::contact_status},
};

// Turns a zero-based array index into the one-based wire name: index 0 gives "custom_field1".
std::string customFieldName(std::size_t i) { return "custom_field" + std::to_string(i + 1); }

using wire::member;
using wire::optNum;
using wire::optText;
std::optional<std::int64_t> optInt(const Json &j, const char *key) { return wire::optId(j, key); }
bool flagOf(const Json &j, const char *key) { return wire::flag(j, key); }

// A missing key or a value that is not a list gives an empty vector, and items that are not
// objects are skipped. An exception from decoding one item is not caught and ends the whole read.
template <typename T>
std::vector<T> listOf(const Json &j, const char *key)
{
    std::vector<T> out;
    const Json *v = member(j, key);
    if (!v || !v->is_array()) return out;
    for (const Json &item : *v)
        if (item.is_object()) out.push_back(item.get<T>());
    return out;
}

// An answer without a data list gives the same empty result as a list with no rows, so callers
// cannot tell the two apart.
std::vector<Contact> contactList(const Json &answer)
{
    std::vector<Contact> out;
    const Json *data = member(answer, "data");
    if (!data || !data->is_array()) return out;
    for (const Json &row : *data)
        if (row.is_object()) out.push_back(row.get<Contact>());
    return out;
}

// Unset when the answer has no data member or wire::record finds no record in it; callers must
// test the result before using it.
std::optional<Contact> contactOf(const Json &answer)
{
    const Json *data = member(answer, "data");
    if (!data) return std::nullopt;
    std::optional<Json> record = wire::record(*data);
    if (!record) return std::nullopt;
    return record->get<Contact>();
}

} // namespace

void from_json(const Json &j, Contact &c)
{
    // Starting from a blank contact keeps old values from surviving when the target is reused. A
    // value that is not an object therefore leaves a default contact.
    c = Contact{};
    if (!j.is_object()) return;
    c.id = optInt(j, "id").value_or(0);
    c.name = optText(j, "name").value_or(QString());
    // The row for "city" amounts to c.city = optText(j, "city"). The same wire names are used
    // again in to_json, so a table row covers both directions.
    for (const auto &[key, m] : kContactTexts) c.*m = optText(j, key);
    for (const auto &[key, m] : kContactNums) c.*m = optNum(j, key);
    c.customer_group_id = optInt(j, "customer_group_id");
    c.selling_price_group_id = optInt(j, "selling_price_group_id");
    // The array's size sets how many names are tried. The string behind c_str() is a temporary
    // that lives until the end of this statement, so optText can read it but the pointer must not
    // be kept.
    for (std::size_t i = 0; i < c.custom_field.size(); ++i) c.custom_field[i] = optText(j, customFieldName(i).c_str());
}

// Unset members are left out rather than written as null, while id and name are written even when
// 0 or empty.
void to_json(Json &j, const Contact &c)
{
    j = Json::object();
    j["id"] = c.id;
    j["name"] = toStd(c.name);
    // The test is whether the optional is set, not whether its text is empty, so a set but empty
    // text is written as "".
    for (const auto &[key, m] : kContactTexts)
        if (c.*m) j[key] = toStd(*(c.*m));
    for (const auto &[key, m] : kContactNums)
        if (c.*m) j[key] = *(c.*m);
    if (c.customer_group_id) j["customer_group_id"] = *c.customer_group_id;
    if (c.selling_price_group_id) j["selling_price_group_id"] = *c.selling_price_group_id;
    for (std::size_t i = 0; i < c.custom_field.size(); ++i)
        if (c.custom_field[i]) j[customFieldName(i)] = toStd(*c.custom_field[i]);
}

void to_json(Json &j, const NewContact &c)
{
    j = Json::object();
    // These three are left out when empty, so an update cannot blank them. The optional texts
    // below behave differently: a prefix set to "" is sent as "".
    if (!c.type.isEmpty()) j["type"] = toStd(c.type);
    if (!c.first_name.isEmpty()) j["first_name"] = toStd(c.first_name);
    if (!c.mobile.isEmpty()) j["mobile"] = toStd(c.mobile);
    for (const auto &[key, m] : kNewContactTexts)
        if (c.*m) j[key] = toStd(*(c.*m));
    // Zero is a value here, not an absence: a credit_limit set to 0 is sent as 0, and only an
    // unset one is omitted.
    if (c.customer_group_id) j["customer_group_id"] = *c.customer_group_id;
    if (c.pay_term_number) j["pay_term_number"] = *c.pay_term_number;
    if (c.credit_limit) j["credit_limit"] = *c.credit_limit;
    if (c.opening_balance) j["opening_balance"] = *c.opening_balance;
    for (std::size_t i = 0; i < c.custom_field.size(); ++i)
        if (c.custom_field[i]) j[customFieldName(i)] = toStd(*c.custom_field[i]);
}

void from_json(const Json &j, ContactFieldMeta &m)
{
    m = ContactFieldMeta{};
    m.key = optText(j, "key").value_or(QString());
    m.label = optText(j, "label");
    m.enabled = flagOf(j, "enabled");
}

void to_json(Json &j, const ContactFieldMeta &m)
{
    // Unlike a contact's unset texts, an unset label is written as an explicit null. Both arms of
    // the conditional are wrapped in Json because it needs one common type.
    j = Json{{"key", toStd(m.key)}, {"label", m.label ? Json(toStd(*m.label)) : Json(nullptr)}, {"enabled", m.enabled}};
}

void from_json(const Json &j, CustomerGroupRef &v)
{
    v.id = optInt(j, "id").value_or(0);
    v.name = optText(j, "name").value_or(QString());
}

void to_json(Json &j, const CustomerGroupRef &v) { j = Json{{"id", v.id}, {"name", toStd(v.name)}}; }

void from_json(const Json &j, ContactOption &v)
{
    v.value = optText(j, "value").value_or(QString());
    v.label = optText(j, "label").value_or(QString());
}

void to_json(Json &j, const ContactOption &v) { j = Json{{"value", toStd(v.value)}, {"label", toStd(v.label)}}; }

void from_json(const Json &j, ContactFields &f)
{
    f = ContactFields{};
    // Each list is decoded on its own through listOf, so one that is missing comes out empty
    // without affecting the others.
    f.custom_fields = listOf<ContactFieldMeta>(j, "custom_fields");
    f.shipping_fields = listOf<ContactFieldMeta>(j, "shipping_fields");
    f.customer_groups = listOf<CustomerGroupRef>(j, "customer_groups");
    f.pay_term_types = listOf<ContactOption>(j, "pay_term_types");
    f.contact_types = listOf<ContactOption>(j, "contact_types");
    f.reward_enabled = flagOf(j, "reward_enabled");
}

void to_json(Json &j, const ContactFields &f)
{
    // The vectors are converted item by item through the to_json overloads above. The keys must
    // stay equal to those from_json reads, or a stored copy would lose that part when read back.
    j = Json{{"custom_fields", f.custom_fields},     {"shipping_fields", f.shipping_fields},
             {"customer_groups", f.customer_groups}, {"pay_term_types", f.pay_term_types},
             {"contact_types", f.contact_types},     {"reward_enabled", f.reward_enabled}};
}

// Makes a single request and does not follow further pages, so perPage bounds what the caller can
// expect to see.
QCoro::Task<std::vector<Contact>> listContacts(ErpClient &api, QString type, int perPage)
{
    const QString path = QStringLiteral("connector/api/contactapi") + qs(Json{{"type", toStd(type)}, {"per_page", perPage}});
    const Json answer = co_await api.get(path);
    co_return contactList(answer);
}

QCoro::Task<std::vector<Contact>> searchContacts(ErpClient &api, QString type, QString text)
{
    constexpr int kLimit = 25;
    const QString path = QStringLiteral("connector/api/contactapi") +
                         qs(Json{{"type", toStd(type)}, {"name", toStd(text)}, {"per_page", kLimit}});
    const Json answer = co_await api.get(path);
    std::vector<Contact> rows = contactList(answer);
    // Enforces the limit locally too, in case the answer holds more rows than per_page asked for:
    // 40 rows are cut to the first 25.
    if (rows.size() > std::size_t(kLimit)) rows.resize(kLimit);
    co_return rows;
}

QCoro::Task<std::optional<Contact>> getContact(ErpClient &api, std::int64_t id)
{
    const QString path = QStringLiteral("connector/api/contactapi/%1").arg(id);
    const Json answer = co_await api.get(path);
    co_return contactOf(answer);
}

QCoro::Task<ContactFields> getContactFields(ErpClient &api)
{
    const QString path = QStringLiteral("connector/api/contactapi-fields");
    const Json answer = co_await api.get(path);
    const Json *data = member(answer, "data");
    // The conditional binds more loosely than &&, so data is dereferenced only after both checks
    // pass. Otherwise the caller gets default settings with no exception raised here.
    co_return data && data->is_object() ? data->get<ContactFields>() : ContactFields{};
}

QCoro::Task<std::optional<Contact>> createContact(ErpClient &api, NewContact contact)
{
    const QString path = QStringLiteral("connector/api/contactapi");
    std::optional<Json> body = Json(contact);
    const Json answer = co_await api.post(path, std::move(body));
    // Must run before decoding, or a refusal could look like a contact that was created but not
    // returned. Past this point, an unset result means the answer carried no record.
    wire::throwIfRefused(answer);
    co_return contactOf(answer);
}

QCoro::Task<std::optional<Contact>> updateContact(ErpClient &api, std::int64_t id, NewContact changes)
{
    const QString path = QStringLiteral("connector/api/contactapi/%1").arg(id);
    // Only what to_json writes is sent: if city is the one member filled in, the body is just that
    // city.
    Json fields = Json(changes);
    // Erasing an absent key does nothing, so callers may pass a NewContact with or without an
    // opening balance.
    fields.erase("opening_balance");  // the ERP books an opening balance only once, on creation
    std::optional<Json> body = std::move(fields);
    const Json answer = co_await api.put(path, std::move(body));
    wire::throwIfRefused(answer);
    co_return contactOf(answer);
}

} // namespace tdx
