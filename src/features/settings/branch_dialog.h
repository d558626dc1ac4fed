#pragma once
// "Editar sucursal": a branch's name and contact data and the invoice numbering scheme and
// printed layout it uses, saved to the ERP.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "lib/erp/business_admin.h"

#include <exception>

class QLabel;

namespace tdx {

class Button;
class ErpClient;
class Input;
class Mutation;
class QueryClient;
class QueryObserver;
class Select;

class BranchDialog : public Modal {
    Q_OBJECT
public:
    // Loads the branch and the invoice formats through `queries` while the dialog is open.
    BranchDialog(QWidget *anchor, ErpClient *api, QueryClient *queries, long long locationId);

    long long locationId() const { return m_locationId; }

    // Opening starts the loads; closing stops them (a load already running still fills the cache).
    void openDialog();
    void closeDialog();

    // The body of the PUT for what the form holds now.
    LocationEdit changes() const;
    void save();

    Input *nameField() const { return m_name; }
    Input *mobileField() const { return m_mobile; }
    Input *cityField() const { return m_city; }
    Input *emailField() const { return m_email; }
    Input *websiteField() const { return m_website; }
    Select *schemeSelect() const { return m_scheme; }
    Select *layoutSelect() const { return m_layout; }
    Button *saveButton() const { return m_save; }
    Button *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    // The branch has been put in the form (its load succeeded).
    bool isFilled() const { return m_filled; }
    QueryObserver *branchQuery() const { return m_branchQuery; }
    QueryObserver *formatsQuery() const { return m_formatsQuery; }

    // writeFailureText with "No se pudo guardar." as the dialog's own sentence.
    static QString saveErrorText(std::exception_ptr error);

signals:
    void saved(const tdx::LocationEdit &edit);
    void closed();

private:
    void fillFromBranch();
    void applyFormats();
    void refreshSaveEnabled();

    long long m_locationId;
    QueryObserver *m_branchQuery;
    QueryObserver *m_formatsQuery;
    Mutation *m_mutation;
    Input *m_name;
    Input *m_mobile;
    Input *m_city;
    Input *m_email;
    Input *m_website;
    Select *m_scheme;
    Select *m_layout;
    ErrorLine *m_error;
    Button *m_cancel;
    Button *m_save;
    // The chosen invoice ids as text ("" = none). Kept apart from the drop-downs, so an id the
    // formats list lacks (or a formats load that failed) is still what a save sends.
    QString m_schemeId;
    QString m_layoutId;
    bool m_filled = false;
    bool m_applying = false;
};

} // namespace tdx
