#pragma once
// "Gastos": the business's recent expenses, one's detail, and the "Nuevo gasto" dialog.
#include "components/records/transaction_list_panel.h"
#include "lib/erp/expenses.h"

#include <QWidget>

namespace tdx {

struct AppContext;
class Button;
class ExpenseDetailModal;
class NewExpenseDialog;
class QueryObserver;

class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderRows = 5;
    explicit ExpensesScreen(AppContext &ctx, QWidget *parent = nullptr);

    TransactionListPanel *panel() const { return m_panel; }
    const std::vector<Expense> &expenses() const { return m_expenses; }
    Button *newExpenseButton() const { return m_newExpense; }
    NewExpenseDialog *dialog() const { return m_dialog; }
    ExpenseDetailModal *detail() const { return m_detail; }

    void openExpense(int row);

private:
    void refresh();

    AppContext &m_ctx;
    TransactionListPanel *m_panel;
    Button *m_newExpense;
    QueryObserver *m_list;
    std::vector<Expense> m_expenses;
    NewExpenseDialog *m_dialog;
    ExpenseDetailModal *m_detail;
};

QWidget *makeExpensesScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
