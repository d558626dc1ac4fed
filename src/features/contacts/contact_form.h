#pragma once
// The contact editor: a new customer or supplier, or changes to one, with everything the ERP
// keeps about a contact in six sections (general, contact numbers, fiscal data with the NIT
// lookup, address, credit and the business's own fields). Nothing typed is lost when a save
// fails.
#include "components/ui/modal.h"
#include "features/contacts/contact_form_values.h"
#include "lib/owned_task.h"
#include "lib/pos/nit.h"

#include <cstdint>
#include <map>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tdx {

struct AppContext;
class Button;
class Input;
class Mutation;
class NitEntry;
class PhoneEntry;
class QueryObserver;
class Select;

class ContactForm : public Modal {
    Q_OBJECT
public:
    enum class Section { General, Contact, Fiscal, Address, Credit, Custom };

    ContactForm(QWidget *anchor, AppContext &ctx);

    // `tabType` ("customer" or "supplier") names the dialog and starts a new contact's type.
    void openNew(const QString &tabType);
    // Filled from `contact` (a list record) at once, and from the full record when it arrives.
    void openEdit(const Contact &contact, const QString &tabType);
    void close();

    bool isEditing() const { return m_editId > 0; }
    std::int64_t editedId() const { return m_editId; }
    ContactFormValues values() const;
    bool canSave() const;
    void save();
    // "Consultar": the tax authority's data for the NIT typed.
    void lookupNit();
    bool isLookingUp() const { return m_lookingUp; }
    bool isSaving() const;

    void showSection(Section section);
    Section section() const { return m_section; }
    QPushButton *sectionButton(Section section) const { return m_sectionButtons.at(section); }
    QPushButton *individualButton() const { return m_individual; }
    QPushButton *businessButton() const { return m_business; }
    // The text field of a wire name (first_name, email, custom_field2 …); none for the fields
    // that are not plain text (mobile, tax_number, dob, shipping_address, customer_group_id).
    Input *input(const QString &key) const;
    // The field's box (its label and the field), to see whether it shows.
    QWidget *fieldBox(const QString &key) const;
    Select *typeSelect() const { return m_type; }
    Select *groupSelect() const { return m_group; }
    Select *payTermTypeSelect() const { return m_payTermType; }
    Select *statusSelect() const { return m_status; }
    QDateEdit *dobField() const { return m_dob; }
    QPlainTextEdit *shippingField() const { return m_shipping; }
    PhoneEntry *phone() const { return m_phone; }
    NitEntry *nit() const { return m_nit; }
    Button *lookupButton() const { return m_lookup; }
    QString nitMessage() const;
    QString errorText() const;
    Button *saveButton() const { return m_save; }
    Button *cancelButton() const { return m_cancel; }

signals:
    // Saved; the contact as the ERP answered, when it did.
    void saved(const tdx::Contact &contact);

private:
    OwnedTask runLookup(QString nit, std::uint64_t generation);
    void finishLookup(std::optional<NitResult> result);
    void open(const ContactFormValues &values, const QString &tabType);
    void setValues(const ContactFormValues &values);
    void setEntity(const QString &entity);
    void setError(const QString &text);
    void setNitMessage(const QString &text);
    void touched();
    void refreshFull();
    void refreshFields();
    void refreshLookup();
    void refreshSave();
    QWidget *addField(const QString &key, const QString &label, QWidget *field, QWidget *page);

    AppContext &m_ctx;
    QString m_tab = QStringLiteral("customer");
    std::int64_t m_editId = 0;
    Contact m_listRecord;  // what an edit was opened with, until the full record replaces it
    QString m_entity = QStringLiteral("individual");
    Section m_section = Section::General;
    // Set while the form fills itself, so only the person's changes count as edits.
    bool m_filling = false;
    // Changed by the person since opening: a full record arriving late no longer refills it.
    bool m_touched = false;
    bool m_lookingUp = false;
    // Bumped at every opening and closing: a lookup started before lands nowhere.
    std::uint64_t m_generation = 0;

    std::map<Section, QPushButton *> m_sectionButtons;
    QStackedWidget *m_pages;
    QLabel *m_error;
    QPushButton *m_individual, *m_business;
    std::map<QString, Input *> m_inputs;
    std::map<QString, QWidget *> m_boxes;
    Select *m_type, *m_group, *m_payTermType, *m_status;
    QDateEdit *m_dob;
    QPlainTextEdit *m_shipping;
    PhoneEntry *m_phone;
    NitEntry *m_nit;
    Button *m_lookup;
    QLabel *m_nitMessage;
    Button *m_cancel, *m_save;
    QueryObserver *m_full = nullptr;
    QueryObserver *m_fields;
    Mutation *m_mutation;
    std::int64_t m_sendingId = 0;
    NewContact m_sending;
};

} // namespace tdx
