#include "features/expenses/expenses_screen.h"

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
    ExpenseQuery query;
    query.per_page = 50;
    const std::vector<Expense> expenses = co_await listExpenses(*api, std::move(query));
    co_return Json(expenses);
}

} // namespace

ExpensesScreen::ExpensesScreen(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(32, 28, 32, 28);
    lay->setSpacing(12);
    m_newExpense = new Button(QStringLiteral("Nuevo gasto"), Button::Variant::Primary);
    m_newExpense->setIconName(QStringLiteral("add"));
    lay->addWidget(screenHeading(QStringLiteral("Gastos"), QStringLiteral("Egresos y costos de tu operación."), m_newExpense, this));
    m_panel = new TransactionListPanel(QStringLiteral("Sin gastos registrados."), kPlaceholderRows, [this] { m_list->refetch(); }, this);
    lay->addWidget(m_panel, 1);

    m_detail = new ExpenseDetailModal(this);
    m_dialog = new NewExpenseDialog(this, ctx);

    QueryOptions options;
    options.retry = 0;
    ErpClient *api = ctx.api.get();
    m_list = ctx.queryClient->observe(keys::expenses(), [api] { return fetchExpenses(api); }, this, options);
    connect(m_list, &QueryObserver::changed, this, &ExpensesScreen::refresh);
    connect(m_newExpense, &QPushButton::clicked, m_dialog, &NewExpenseDialog::open);
    connect(m_panel->list(), &TransactionList::openRequested, this, &ExpensesScreen::openExpense);
    refresh();
}

void ExpensesScreen::refresh()
{
    if (m_panel->showWaiting(*m_list)) return;
    m_expenses = recordsOf<Expense>(m_list->data());
    const QString currency = m_ctx.business().currencySymbol();
    std::vector<TransactionRow> rows;
    rows.reserve(m_expenses.size());
    for (const Expense &e : m_expenses) rows.push_back(expenseRow(e, currency));
    m_panel->showRows(std::move(rows));
}

void ExpensesScreen::openExpense(int row)
{
    if (row < 0 || row >= int(m_expenses.size())) return;
    m_detail->openWith(m_expenses[std::size_t(row)], m_ctx.business().currencySymbol());
}

QWidget *makeExpensesScreen(AppContext &ctx, QWidget *parent) { return new ExpensesScreen(ctx, parent); }

} // namespace tdx
