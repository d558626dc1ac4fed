/*
 * Declares the expenses screen, which joins a list page, a detail dialog and an entry dialog over
 * one vector of records. Row numbers are positions in that vector, so they hold only until the
 * list changes.
 */
#pragma once
// "Gastos": the business's recent expenses, one's detail, and the "Nuevo gasto" dialog.
#include "components/page/list_page.h"
#include "lib/erp/expenses.h"

#include <QWidget>

namespace tdx {

struct AppContext;
class Button;
class ExpenseDetailModal;
class NewExpenseDialog;

class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderRows = 5;
    explicit ExpensesScreen(AppContext &ctx, QWidget *parent = nullptr);

    ListPage *listPage() const { return m_page; }
    TransactionListPanel *panel() const { return m_page->panel(); }
    const std::vector<Expense> &expenses() const { return m_expenses; }
    Button *newExpenseButton() const { return m_newExpense; }
    NewExpenseDialog *dialog() const { return m_dialog; }
    ExpenseDetailModal *detail() const { return m_detail; }

    // Opens the detail of the expense at that position; a row out of range does nothing.
    void openExpense(int row);

private:
    // Kept by reference, so the context must outlive the screen.
    AppContext &m_ctx;
    ListPage *m_page;
    Button *m_newExpense;
    std::vector<Expense> m_expenses;
    NewExpenseDialog *m_dialog;
    ExpenseDetailModal *m_detail;
};

QWidget *makeExpensesScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
