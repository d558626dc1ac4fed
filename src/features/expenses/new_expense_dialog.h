#pragma once
// "Nuevo gasto": the amount, category, branch, whom it was for, a reference and a note. The
// expense is sent with one cash payment of the whole amount, so the ERP records it as paid. It is
// never queued: a failure shows in red inside the dialog and every field keeps what was typed.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "components/ui/money_input.h"
#include "lib/erp/expenses.h"

class QLabel;

namespace tdx {

struct AppContext;
class Button;
class Input;
class Mutation;
class QueryObserver;
class Select;

class NewExpenseDialog : public Modal {
    Q_OBJECT
public:
    NewExpenseDialog(QWidget *anchor, AppContext &ctx);

    // Opens with whatever was typed last time (cleared only by a registered expense).
    void open();
    void submit();
    ExpenseForm values() const;
    bool canRegister() const;

    MoneyInput *amountInput() const { return m_amount; }
    Select *categorySelect() const { return m_category; }
    Select *branchSelect() const { return m_branch; }
    Select *userSelect() const { return m_user; }
    Input *referenceInput() const { return m_reference; }
    Input *noteInput() const { return m_note; }
    Button *registerButton() const { return m_register; }
    Button *cancelButton() const { return m_cancel; }
    QueryObserver *categoriesQuery() const { return m_categories; }
    QueryObserver *usersQuery() const { return m_users; }
    QString errorText() const;

signals:
    void registered();

private:
    void setReading(bool open);
    void refreshCategories();
    void refreshUsers();
    void refreshButton();
    void clear();

    AppContext &m_ctx;
    MoneyInput *m_amount;
    Select *m_category, *m_branch, *m_user;
    Input *m_reference, *m_note;
    ErrorLine *m_error;
    Button *m_cancel, *m_register;
    QueryObserver *m_categories, *m_users;
    Mutation *m_mutation;
    NewExpense m_sending;
};

} // namespace tdx
