#pragma once
// Contacts of the ERP (customers and suppliers): the record, the create/update payload, the
// editor's field metadata and the calls that read and write them.
#include "host/json.h"

#include <QCoroTask>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tdx {

class ErpClient;

// A contact as the ERP returns it. Lists omit `customer_group` and the computed totals; only
// the single-contact read has them.
struct Contact {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> contact_id;  // contact code; the NIT's digits for customers made from a NIT
    std::optional<QString> type;        // "customer", "supplier", "both"
    std::optional<QString> contact_type;  // "individual", "business"
    std::optional<QString> supplier_business_name;
    std::optional<QString> prefix, first_name, middle_name, last_name;
    std::optional<QString> tax_number;
    std::optional<QString> mobile, landline, alternate_number, email;
    std::optional<QString> dob;
    std::optional<QString> position;
    std::optional<QString> address_line_1, address_line_2, city, state, country, zip_code;
    std::optional<QString> land_mark, street_name, building_number, additional_number;
    std::optional<QString> shipping_address;
    std::optional<double> pay_term_number;
    std::optional<QString> pay_term_type;
    std::optional<double> credit_limit;
    std::optional<std::int64_t> customer_group_id;
    std::optional<QString> customer_group;
    std::optional<QString> contact_status;
    // custom_field1 … custom_field10, in order.
    std::array<std::optional<QString>, 10> custom_field;
    std::optional<double> balance;
    std::optional<double> opening_balance, total_purchase, purchase_paid, total_invoice, invoice_received, sell_due,
        purchase_due, total_rp;
    std::optional<std::int64_t> selling_price_group_id;
};

// The payload that creates a contact. An update sends any subset: the three required texts are
// left out while empty and every optional member while unset.
struct NewContact {
    QString type;        // required on creation: "customer", "supplier", "both"
    QString first_name;  // required on creation; a business's name for contact_type "business"
    QString mobile;      // required on creation: the ERP refuses a contact without one
    std::optional<QString> contact_type;
    std::optional<QString> prefix, middle_name, last_name;
    std::optional<QString> landline, alternate_number, email, dob, position;
    std::optional<QString> tax_number;
    std::optional<QString> contact_id;
    std::optional<QString> supplier_business_name;
    std::optional<QString> address_line_1, address_line_2, city, state, country, zip_code;
    std::optional<QString> land_mark, street_name, building_number, additional_number;
    std::optional<QString> shipping_address;
    std::optional<std::int64_t> customer_group_id;
    std::optional<double> pay_term_number;
    std::optional<QString> pay_term_type;
    std::optional<double> credit_limit;
    std::optional<double> opening_balance;  // sent only on creation
    std::optional<QString> contact_status;
    std::array<std::optional<QString>, 10> custom_field;
};

// One configurable field of the contact editor.
struct ContactFieldMeta {
    QString key;                  // "custom_field3", "shipping_custom_field_1" …
    std::optional<QString> label; // the business's label, none when it set none
    bool enabled = false;
};

struct CustomerGroupRef {
    std::int64_t id = 0;
    QString name;
};

struct ContactOption {
    QString value;
    QString label;
};

// What the contact editor needs to know about the business's contact form.
struct ContactFields {
    std::vector<ContactFieldMeta> custom_fields;
    std::vector<ContactFieldMeta> shipping_fields;
    std::vector<CustomerGroupRef> customer_groups;
    std::vector<ContactOption> pay_term_types;
    std::vector<ContactOption> contact_types;
    bool reward_enabled = false;
};

void from_json(const Json &j, Contact &c);
void to_json(Json &j, const Contact &c);
void to_json(Json &j, const NewContact &c);
void from_json(const Json &j, ContactFieldMeta &m);
void to_json(Json &j, const ContactFieldMeta &m);
void from_json(const Json &j, CustomerGroupRef &v);
void to_json(Json &j, const CustomerGroupRef &v);
void from_json(const Json &j, ContactOption &v);
void to_json(Json &j, const ContactOption &v);
void from_json(const Json &j, ContactFields &f);
void to_json(Json &j, const ContactFields &f);

// GET connector/api/contactapi?type=…&per_page=…: the `data` list.
QCoro::Task<std::vector<Contact>> listContacts(ErpClient &api, QString type, int perPage = 50);
// GET connector/api/contactapi?type=…&name=…&per_page=25: contacts whose name holds `text`.
QCoro::Task<std::vector<Contact>> searchContacts(ErpClient &api, QString type, QString text);
// GET connector/api/contactapi/{id}: the full record with the group name, opening balance and
// dues; none when the ERP answered an empty list.
QCoro::Task<std::optional<Contact>> getContact(ErpClient &api, std::int64_t id);
// GET connector/api/contactapi-fields.
QCoro::Task<ContactFields> getContactFields(ErpClient &api);
// POST connector/api/contactapi: the new contact from the answer's `data`, none when the answer
// carried none. A refusal sent as HTTP 200 (`success` false with `msg`, or an `error` object)
// throws ApiError 400 with the server's message, like any other refusal.
QCoro::Task<std::optional<Contact>> createContact(ErpClient &api, NewContact contact);
// PUT connector/api/contactapi/{id} with the members that are set (never `opening_balance`).
QCoro::Task<std::optional<Contact>> updateContact(ErpClient &api, std::int64_t id, NewContact changes);

} // namespace tdx
