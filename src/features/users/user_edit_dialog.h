#pragma once
// "Editar usuario": names, e-mail and the active flag of one ERP user.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "lib/erp/users.h"

class QCheckBox;
class QLabel;

namespace tdx {

class Button;
class ErpClient;
class Input;
class Mutation;
class QueryClient;

class UserEditDialog : public Modal {
    Q_OBJECT
public:
    // Filled from `user`. A successful save invalidates "users-all" in `queries` and closes.
    UserEditDialog(QWidget *anchor, ErpClient *api, QueryClient *queries, ErpUser user);

    // The body of the PUT for what the form holds now.
    UserUpdate changes() const;
    void save();

    const ErpUser &user() const { return m_user; }
    Input *firstNameField() const { return m_firstName; }
    Input *lastNameField() const { return m_lastName; }
    Input *emailField() const { return m_email; }
    QCheckBox *activeBox() const { return m_active; }
    Button *saveButton() const { return m_save; }
    Button *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }

    // writeFailureText with "No se pudo actualizar." as the dialog's own sentence.
    static QString saveErrorText(std::exception_ptr error);

signals:
    void saved();

private:

    ErpUser m_user;
    Input *m_firstName;
    Input *m_lastName;
    Input *m_email;
    QCheckBox *m_active;
    ErrorLine *m_error;
    Button *m_cancel;
    Button *m_save;
    Mutation *m_mutation;
};

} // namespace tdx
