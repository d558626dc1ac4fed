#pragma once
// "Cliente": the invoice counter's customer dialog. The cashier types a NIT: an existing customer
// with that NIT is offered at once; otherwise partial matches are listed and the tax authority's
// data prefills a quick creation form. A name search covers customers without a NIT.
#include "components/records/nit_entry.h"
#include "components/records/phone_entry.h"
#include "components/ui/modal.h"
#include "lib/erp/contacts.h"
#include "lib/owned_task.h"
#include "lib/pos/nit.h"

#include <QTimer>
#include <cstdint>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QListView;

namespace tdx {

struct AppContext;
class Button;
class ContactPickModel;
class Input;
class Mutation;
class QueryObserver;

class CustomerDialog : public Modal {
    Q_OBJECT
public:
    // Waits after the last keystroke before the name search reads.
    static constexpr int kNameSearchDelayMs = 350;

    CustomerDialog(QWidget *anchor, AppContext &ctx);

    // Opens with a clean state and the NIT field focused.
    void open();
    // The NIT search ("Buscar", Enter in the NIT field); nothing while the NIT is blank or a search runs.
    void startNitSearch();
    // "Crear y usar".
    void createCustomer();
    // Hands the contact over (picked()), clears the state and closes.
    void pick(const Contact &contact);

    const std::optional<NitOutcome> &outcome() const { return m_outcome; }
    bool isSearching() const { return m_searching; }
    QString dialPrefix() const;
    // The mobile a creation now would send: the typed phone, or one synthesised with the prefix.
    QString phoneForCreation() const;

    Input *nitField() const { return m_nit->field(); }
    Button *kButton() const { return m_nit->kButton(); }
    Button *dashButton() const { return m_nit->dashButton(); }
    Button *searchButton() const { return m_search; }
    QWidget *existingBox() const { return m_existingBox; }
    QLabel *existingName() const { return m_existingName; }
    QLabel *existingCode() const { return m_existingCode; }
    Button *useButton() const { return m_use; }
    QWidget *partialBox() const { return m_partialBox; }
    QLabel *partialWarning() const { return m_partialWarning; }
    QListView *partialList() const { return m_partialList; }
    ContactPickModel *partialModel() const { return m_partialModel; }
    QWidget *createBox() const { return m_createBox; }
    // The creation box's heading: the plain note, or the warning when the answer was not exact.
    QLabel *satNote() const { return m_satNote; }
    QLabel *satWarning() const { return m_satWarning; }
    Input *firstNameField() const { return m_firstName; }
    Input *lastNameField() const { return m_lastName; }
    Input *prefixField() const { return m_phone->prefixField(); }
    Input *phoneField() const { return m_phone->phoneField(); }
    QCheckBox *noPhoneBox() const { return m_phone->noPhoneBox(); }
    Input *emailField() const { return m_email; }
    Button *createButton() const { return m_create; }
    QLabel *errorLabel() const { return m_error; }
    Input *nameSearchField() const { return m_nameSearch; }
    QListView *nameResults() const { return m_nameList; }
    ContactPickModel *nameModel() const { return m_nameModel; }
    QLabel *nameEmptyLabel() const { return m_nameEmpty; }

signals:
    void picked(const tdx::Contact &contact);

private:
    OwnedTask runNitSearch(QString nit, bool lookup, std::uint64_t generation);
    void finishNitSearch(std::optional<NitOutcome> outcome);
    void onNitChanged();
    void setSearching(bool searching);
    void setError(const QString &text);
    void resetState();
    void clearForm();
    void updateView();
    void updateCreateEnabled();
    void runNameSearch();
    void updateNameResults();
    void fitList(QListView *list, int rows);

    AppContext &m_ctx;
    std::optional<NitOutcome> m_outcome;
    bool m_searching = false;
    // Bumped whenever the NIT changes or the dialog is cleared: a search or creation started
    // before lands nowhere.
    std::uint64_t m_generation = 0;

    NitEntry *m_nit;
    Button *m_search;
    QFrame *m_existingBox;
    QLabel *m_existingName;
    QLabel *m_existingCode;
    Button *m_use;
    QWidget *m_partialBox;
    QLabel *m_partialWarning;
    QListView *m_partialList;
    ContactPickModel *m_partialModel;
    QFrame *m_createBox;
    QLabel *m_satNote;
    QFrame *m_satWarningBox;
    QLabel *m_satWarning;
    Input *m_firstName;
    Input *m_lastName;
    PhoneEntry *m_phone;
    Input *m_email;
    Button *m_create;
    QLabel *m_error;
    Input *m_nameSearch;
    QListView *m_nameList;
    ContactPickModel *m_nameModel;
    QLabel *m_nameEmpty;
    QTimer m_nameTimer;
    QueryObserver *m_nameQuery = nullptr;
    Mutation *m_mutation;
};

} // namespace tdx
