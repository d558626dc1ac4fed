/*
 * Translates between a contact record and the editor's texts, one per field, without touching a
 * widget. A form starts from newContactForm or is filled by contactForm; contactFormCanSave then
 * decides whether it may be sent, and contactPayload turns the texts back into typed values. The
 * wire name is the link between these steps, so a key has to be spelled alike in the field list,
 * the filling and the payload. The check belongs before the payload, which takes the value of an
 * amount without asking again whether its reading was refused.
 */
#include "features/contacts/contact_form_values.h"

#include "lib/money.h"
#include "lib/pos/nit.h"

#include <cmath>

namespace tdx {

namespace {

const QString kBusiness = QStringLiteral("business");

// Whole numbers get no decimals and others get two: 30 gives "30" and 1500.5 gives "1500.50". The
// 'f' format keeps large amounts out of exponent notation. No value gives an empty text, which
// stays distinct from a stored zero, "0".
QString numberText(const std::optional<double> &v)
{
    if (!v) return {};
    return QString::number(*v, 'f', *v == std::floor(*v) ? 0 : 2);
}

// A whole number as typed (the term of payment takes digits only).
std::optional<double> decimalOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

QString ContactFormValues::value(const QString &key) const
{
    // A key that was never filled reads like an empty field, so callers need not check that it
    // exists. Using find also leaves the map unchanged.
    const auto it = text.find(key);
    return it == text.end() ? QString() : it->second;
}

bool ContactFormValues::given(const QString &key) const { return !value(key).trimmed().isEmpty(); }

const std::vector<QString> &contactTextFields()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<QString> fields = [] {
        std::vector<QString> out;
        for (const char *key : {"prefix", "first_name", "middle_name", "last_name", "supplier_business_name", "mobile",
                                "landline", "alternate_number", "email", "dob", "position", "tax_number", "contact_id",
                                "address_line_1", "address_line_2", "city", "state", "country", "zip_code", "land_mark",
                                "street_name", "building_number", "additional_number", "shipping_address",
                                "customer_group_id", "pay_term_number", "credit_limit", "opening_balance"})
            out.push_back(QString::fromLatin1(key));
        for (int i = 1; i <= 10; ++i) out.push_back(QStringLiteral("custom_field%1").arg(i));
        return out;
    }();
    return fields;
}

ContactFormValues newContactForm(const QString &tabType)
{
    ContactFormValues f;
    f.type = tabType;
    // Only the exact text "supplier" starts as a business; another type, "both" included, starts
    // as a person.
    f.entity = tabType == QLatin1String("supplier") ? kBusiness : QStringLiteral("individual");
    return f;
}

ContactFormValues contactForm(const Contact &c, const QString &tabType)
{
    ContactFormValues f;
    // A business name that is not blank is enough to open the record as a business, even when
    // contact_type says otherwise or is absent.
    const bool business = c.contact_type == kBusiness || (c.supplier_business_name && !c.supplier_business_name->trimmed().isEmpty());
    f.entity = business ? kBusiness : QStringLiteral("individual");
    // An empty text counts as absent here and in the two choices below, so none of them is left
    // without a value.
    f.type = c.type && !c.type->isEmpty() ? *c.type : tabType;
    f.payTermType = c.pay_term_type && !c.pay_term_type->isEmpty() ? *c.pay_term_type : QStringLiteral("days");
    f.contactStatus = c.contact_status && !c.contact_status->isEmpty() ? *c.contact_status : QStringLiteral("active");
    // Absent values are stored as empty texts, so each key passed here ends up in the map.
    auto put = [&f](const char *key, const std::optional<QString> &v) { f.text[QString::fromLatin1(key)] = v.value_or(QString()); };
    put("prefix", c.prefix);
    put("first_name", c.first_name);
    put("middle_name", c.middle_name);
    put("last_name", c.last_name);
    put("supplier_business_name", c.supplier_business_name);
    put("mobile", c.mobile);
    put("landline", c.landline);
    put("alternate_number", c.alternate_number);
    put("email", c.email);
    // Ten characters hold a date written yyyy-MM-dd; a time that follows it is dropped.
    put("dob", c.dob ? std::optional<QString>(c.dob->left(10)) : std::nullopt);
    put("position", c.position);
    put("tax_number", c.tax_number);
    put("contact_id", c.contact_id);
    put("address_line_1", c.address_line_1);
    put("address_line_2", c.address_line_2);
    put("city", c.city);
    put("state", c.state);
    put("country", c.country);
    put("zip_code", c.zip_code);
    put("land_mark", c.land_mark);
    put("street_name", c.street_name);
    put("building_number", c.building_number);
    put("additional_number", c.additional_number);
    put("shipping_address", c.shipping_address);
    f.text[QStringLiteral("customer_group_id")] = c.customer_group_id ? QString::number(*c.customer_group_id) : QString();
    f.text[QStringLiteral("pay_term_number")] = numberText(c.pay_term_number);
    f.text[QStringLiteral("credit_limit")] = numberText(c.credit_limit);
    // The names count from 1 and the array from 0: custom_field1 comes from custom_field[0],
    // custom_field10 from custom_field[9].
    for (int i = 0; i < 10; ++i) f.text[QStringLiteral("custom_field%1").arg(i + 1)] = c.custom_field[std::size_t(i)].value_or(QString());
    return f;
}

bool contactFormCanSave(const ContactFormValues &form)
{
    // An amount typed ambiguously ("1,5") is refused in its field, never sent as a guess.
    for (const char *money : {"credit_limit", "opening_balance"})
        if (readTypedAmount(form.value(QString::fromLatin1(money))).refused()) return false;
    // The name that counts follows the entity: a first name left in the form does not let a
    // business be saved without its business name. Spaces alone do not count as a name.
    return form.given(form.entity == kBusiness ? QStringLiteral("supplier_business_name") : QStringLiteral("first_name"));
}

NewContact contactPayload(const ContactFormValues &f, bool creating, const QString &mobile)
{
    const bool business = f.entity == kBusiness;
    // Blank becomes nullopt, so an emptied field is left unset in the payload instead of being set
    // to an empty text.
    auto given = [&f](const char *key) -> std::optional<QString> {
        const QString v = f.value(QString::fromLatin1(key)).trimmed();
        if (v.isEmpty()) return std::nullopt;
        return v;
    };
    NewContact c;
    c.type = f.type;
    c.contact_type = f.entity;
    // Middle and last names typed before switching to business stay in the form but are not
    // copied, and neither is a business name when the entity is a person.
    if (business) {
        // The ERP names a business by its first name.
        c.first_name = f.value(QStringLiteral("supplier_business_name")).trimmed();
        c.supplier_business_name = c.first_name;
    } else {
        c.first_name = f.value(QStringLiteral("first_name")).trimmed();
        c.middle_name = given("middle_name");
        c.last_name = given("last_name");
    }
    c.prefix = given("prefix");
    c.mobile = mobile;
    c.landline = given("landline");
    c.alternate_number = given("alternate_number");
    c.email = given("email");
    c.position = given("position");
    c.dob = given("dob");
    c.tax_number = given("tax_number");
    // The NIT's digits as the code let the ERP's duplicate check catch a repeated contact.
    c.contact_id = given("contact_id");
    // A code typed by the person wins. Without one, a NIT that yields no digits leaves the code
    // unset.
    if (!c.contact_id) {
        const QString digits = nitDigits(f.value(QStringLiteral("tax_number")));
        if (!digits.isEmpty()) c.contact_id = digits;
    }
    c.address_line_1 = given("address_line_1");
    c.address_line_2 = given("address_line_2");
    c.city = given("city");
    c.state = given("state");
    c.country = given("country");
    c.zip_code = given("zip_code");
    c.land_mark = given("land_mark");
    c.street_name = given("street_name");
    c.building_number = given("building_number");
    c.additional_number = given("additional_number");
    c.shipping_address = given("shipping_address");
    if (const auto group = given("customer_group_id")) {
        bool ok = false;
        const qlonglong id = group->toLongLong(&ok);
        // Text that is not a whole number, zero and negatives all leave the contact without a
        // group.
        if (ok && id > 0) c.customer_group_id = id;
    }
    if (const auto term = given("pay_term_number")) {
        // With "30" and "days" both are set; if the text cannot be read as a number, both stay
        // unset.
        c.pay_term_number = decimalOf(*term);
        // The unit means nothing without a length.
        if (c.pay_term_number) c.pay_term_type = f.payTermType;
    }
    if (const auto limit = given("credit_limit")) c.credit_limit = readTypedAmount(*limit).value;
    c.contact_status = f.contactStatus;
    if (creating)
        if (const auto opening = given("opening_balance")) c.opening_balance = readTypedAmount(*opening).value;
    // The lambda takes a C string, so the name is converted to a temporary Latin-1 array. It lives
    // until the end of the statement, after the lambda has made its own copy.
    for (int i = 0; i < 10; ++i)
        c.custom_field[std::size_t(i)] = given(QStringLiteral("custom_field%1").arg(i + 1).toLatin1().constData());
    return c;
}

} // namespace tdx
