#pragma once
// What the contact editor holds, without widgets: one text per field as typed, the choices, how
// a contact fills it for an edit, and the payload a save sends.
#include "lib/erp/contacts.h"

#include <QString>
#include <map>

namespace tdx {

struct ContactFormValues {
    QString entity = QStringLiteral("individual");  // "individual" or "business"
    QString type = QStringLiteral("customer");      // "customer", "supplier" or "both"
    QString payTermType = QStringLiteral("days");
    QString contactStatus = QStringLiteral("active");
    // The text of each field by its wire name (first_name, tax_number, custom_field3 …), as
    // typed; customer_group_id holds the chosen group's id, empty for none.
    std::map<QString, QString> text;

    QString value(const QString &key) const;
    // Not blank once trimmed.
    bool given(const QString &key) const;
};

// The fields the editor keeps as text, in no particular order of the screen.
const std::vector<QString> &contactTextFields();

// A new contact of the tab's type: a supplier is usually a business, a customer a person.
ContactFormValues newContactForm(const QString &tabType);
// An edit: the contact's values as text (empty for none), its date of birth cut to the date.
// The opening balance is never loaded: saving it again would post it again.
ContactFormValues contactForm(const Contact &contact, const QString &tabType);

// The name a save needs: the business name for a business, the first name for a person.
bool contactFormCanSave(const ContactFormValues &form);

// The payload of a save. `mobile` is what goes in `mobile` (a typed number or a synthesised
// one); given texts are sent trimmed and the rest left out; the opening balance only when
// `creating`.
NewContact contactPayload(const ContactFormValues &form, bool creating, const QString &mobile);

} // namespace tdx
