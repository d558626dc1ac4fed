/*
 * Builds the expenses page and connects its list to the shared query cache. The cache runs
 * fetchExpenses, the page turns each record into a row through expenseRow, and a click on a row
 * comes back as an index into m_expenses for the detail dialog. The new-expense dialog invalidates
 * the same keys::expenses() key this page observes, which ties a registered expense to this list.
 */
#include "features/expenses/expenses_screen.h"

#include "components/page/page_layout.h"
#include "components/ui/button.h"
#include "core/app_context.h"
#include "features/expenses/expense_detail_modal.h"
#include "features/expenses/expense_rows.h"
#include "features/expenses/new_expense_dialog.h"
#include "lib/erp/commerce_records.h"
#include "lib/query_client.h"
#include "lib/erp/expenses.h"
#include "lib/query_keys.h"

#include <QVBoxLayout>

namespace tdx {

namespace {

// Runs outside the screen: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchExpenses(ErpClient *api)
{
    // One page of at most 50 expenses is requested; no further page is read here.
    ExpenseQuery query;
    query.per_page = 50;
    const std::vector<Expense> expenses = co_await listExpenses(*api, std::move(query));
    co_return Json(expenses);
}

} // namespace

ExpensesScreen::ExpensesScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    m_newExpense = new Button(QStringLiteral("Nuevo gasto"), Button::Variant::Primary);
    m_newExpense->setIconName(QStringLiteral("add"));
    m_page = new ListPage({QStringLiteral("Gastos"), QStringLiteral("Egresos y costos de tu operación."), QStringLiteral("Sin gastos registrados.")},
                          kPlaceholderRows, m_newExpense, this);
    screenColumn(this)->addWidget(m_page);

    m_detail = new ExpenseDetailModal(this);
    m_dialog = new NewExpenseDialog(this, ctx);

    m_page->showRecords<Expense>(m_expenses, [this](const Expense &e) { return expenseRow(e, m_ctx.business().currencySymbol()); });
    // Captures the client pointer, not the screen, so a read still running after the screen is
    // gone doesn't reach into it.
    ErpClient *api = ctx.api.get();
    m_page->observe(*ctx.queryClient, keys::expenses(), [api] { return fetchExpenses(api); });
    connect(m_newExpense, &QPushButton::clicked, m_dialog, &NewExpenseDialog::open);
    connect(m_page->list(), &TransactionList::openRequested, this, &ExpensesScreen::openExpense);
}

void ExpensesScreen::openExpense(int row)
{
    // With three expenses only rows 0 to 2 pass; a stale or negative row is ignored.
    if (row < 0 || row >= int(m_expenses.size())) return;
    m_detail->openWith(m_expenses[std::size_t(row)], m_ctx.business().currencySymbol());
}

QWidget *makeExpensesScreen(AppContext &ctx, QWidget *parent) { return new ExpensesScreen(ctx, parent); }

} // namespace tdx
