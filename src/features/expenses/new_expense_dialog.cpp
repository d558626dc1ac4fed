/*
 * Collects a new expense, sends it through a mutation and reports the outcome inside the dialog.
 * Two query observers supply the categories and users; setReading switches them on and off
 * together with the dialog, and their changed signals rebuild the selects. On submit, the fields
 * are gathered by values, turned into a NewExpense in m_sending, and read from there when the
 * mutation runs. Success clears the form, closes the dialog and emits registered, in that order.
 */
#include "components/ui/form_label.h"
#include "features/expenses/new_expense_dialog.h"

#include "components/page/form_write.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "lib/dates.h"
#include "lib/erp/users.h"
#include "lib/error_text.h"
#include "lib/query_client.h"
#include "lib/erp/expenses.h"
#include "lib/query_keys.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The users list is shared with the users screen (same key, same shape of data).
QCoro::Task<Json> fetchUsers(ErpClient *api)
{
    const std::vector<ErpUser> users = co_await getUsers(*api);
    co_return Json(users);
}

QCoro::Task<Json> fetchCategories(ErpClient *api)
{
    const std::vector<ExpenseCategory> categories = co_await getExpenseCategories(*api);
    co_return Json(categories);
}

QCoro::Task<Json> registerExpense(ErpClient *api, NewExpense expense)
{
    const Expense created = co_await createExpense(*api, std::move(expense));
    co_return Json(created);
}

// Reads a select's value as a record id, with 0 meaning nothing chosen. An empty value, text that
// is not a number and a negative number all give 0; "12" gives 12.
std::int64_t idOf(const Select *select)
{
    bool ok = false;
    const qlonglong id = select->value().toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

} // namespace

NewExpenseDialog::NewExpenseDialog(QWidget *anchor, AppContext &ctx)
    : Modal(anchor, QStringLiteral("Nuevo gasto"), ModalSize::X2l), m_ctx(ctx)
{
    setObjectName(QStringLiteral("NewExpenseDialog"));
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);

    // Money going out: a positive amount with at most two decimals, commas for thousands.
    m_amount = new MoneyInput(content, 2);
    m_amount->setObjectName(QStringLiteral("ExpenseAmountInput"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    lay->addWidget(fieldLabel(QStringLiteral("Monto *"), content));
    lay->addWidget(m_amount);
    lay->addWidget(m_amount->reasonLabel());

    m_category = new Select(content);
    m_category->setObjectName(QStringLiteral("ExpenseCategory"));
    m_branch = new Select(content);
    m_branch->setObjectName(QStringLiteral("ExpenseBranch"));
    std::vector<SelectOption> branches;
    // Branches come from the context once, at construction, unlike the categories and users, which
    // are refreshed by queries.
    for (const AuthLocation &l : ctx.business().locations()) branches.push_back({QVariant::fromValue<qlonglong>(l.id), l.name});
    m_branch->setOptions(branches);
    m_user = new Select(content);
    m_user->setObjectName(QStringLiteral("ExpenseUser"));
    auto *choices = new QGridLayout();
    choices->setHorizontalSpacing(10);
    choices->setVerticalSpacing(2);
    const std::pair<QString, Select *> columns[] = {
        {QStringLiteral("Categoría"), m_category}, {QStringLiteral("Sucursal"), m_branch}, {QStringLiteral("Para quién"), m_user}};
    for (int i = 0; i < 3; ++i) {
        choices->addWidget(fieldLabel(columns[i].first, content), 0, i);
        choices->addWidget(columns[i].second, 1, i);
        // Sizing by a minimum of 8 characters keeps a long category or user name from widening its
        // column; the equal stretch then shares the width among the three.
        columns[i].second->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        columns[i].second->setMinimumContentsLength(8);
        choices->setColumnStretch(i, 1);
    }
    lay->addLayout(choices);

    m_reference = new Input(content);
    m_reference->setObjectName(QStringLiteral("ExpenseReference"));
    m_reference->setPlaceholderText(QStringLiteral("Factura, recibo…"));
    lay->addWidget(fieldLabel(QStringLiteral("Referencia (opcional)"), content));
    lay->addWidget(m_reference);
    m_note = new Input(content);
    m_note->setObjectName(QStringLiteral("ExpenseNote"));
    m_note->setPlaceholderText(QStringLiteral("Ej.: pago de luz de noviembre"));
    lay->addWidget(fieldLabel(QStringLiteral("¿De qué fue el gasto? (nota)"), content));
    lay->addWidget(m_note);

    m_error = new ErrorLine(content);
    lay->addSpacing(4);
    lay->addWidget(m_error);
    setContent(content);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_register = new Button(QStringLiteral("Registrar gasto"), Button::Variant::Primary);
    m_register->setObjectName(QStringLiteral("ExpenseRegister"));
    addFooterWidget(m_cancel);
    addFooterWidget(m_register);

    // Both lists are read only while the dialog is open.
    ErpClient *api = ctx.api.get();
    // Starts disabled, so building the dialog triggers no request; setReading enables it on
    // opening.
    QueryOptions categories;
    categories.enabled = false;
    m_categories = ctx.queryClient->observe(keys::expenseCategories(), [api] { return fetchCategories(api); }, this, categories);
    QueryOptions users;
    users.enabled = false;
    // 30 * 60 * 1000 is 1,800,000 ms: users read within the last half hour count as fresh, so
    // reopening the dialog need not read them again.
    users.staleTimeMs = 30 * 60 * 1000;
    m_users = ctx.queryClient->observe(keys::usersAll(), [api] { return fetchUsers(api); }, this, users);
    connect(m_categories, &QueryObserver::changed, this, &NewExpenseDialog::refreshCategories);
    connect(m_users, &QueryObserver::changed, this, &NewExpenseDialog::refreshUsers);
    // The changed signals report only later changes, so both selects are filled once by hand, with
    // cached data if there is any or else just the placeholder.
    refreshCategories();
    refreshUsers();

    // The mutation's own argument is ignored: what gets sent is m_sending, so it must be filled
    // before the mutation runs. registerExpense takes it by value, so the running request keeps
    // its own copy.
    m_mutation = new Mutation([this, api](Json) { return registerExpense(api, m_sending); }, this);
    // Ties the write to the key the expenses list observes, so that list doesn't go on showing
    // data from before the new expense.
    m_mutation->setInvalidates(ctx.queryClient.get(), {keys::expenses()});
    connect(m_mutation, &Mutation::pendingChanged, m_register, &Button::setLoading);

    connect(m_amount, &QLineEdit::textChanged, this, &NewExpenseDialog::refreshButton);
    connect(m_register, &QPushButton::clicked, this, &NewExpenseDialog::submit);
    // Closing keeps what was typed: the next opening shows it again.
    connect(m_cancel, &QPushButton::clicked, this, [this] { setReading(false); });
    connect(this, &Modal::closeRequested, this, [this] { setReading(false); });
    // textChanged hasn't fired yet, so the button's first state is set here: disabled while the
    // amount is empty.
    refreshButton();
}

void NewExpenseDialog::open()
{
    setReading(true);
    m_amount->setFocus();
}

// The one place that opens or closes the dialog, so the two queries are enabled exactly when it is
// open. Cancel, the modal's close request and a successful write all pass through here; calling
// setOpen directly would leave the queries in the wrong state.
void NewExpenseDialog::setReading(bool open)
{
    m_categories->setEnabled(open);
    m_users->setEnabled(open);
    setOpen(open);
    if (open) m_amount->setFocus();
}

void NewExpenseDialog::refreshCategories()
{
    std::vector<SelectOption> options;
    if (m_categories->hasData() && m_categories->data().is_array())
        for (const Json &row : m_categories->data()) {
            // Entries without a positive id are left out, because idOf reads such an id as no
            // choice.
            const ExpenseCategory c = row.get<ExpenseCategory>();
            if (c.id > 0) options.push_back({QVariant::fromValue<qlonglong>(c.id), c.name});
        }
    // Refilling the options would otherwise look like a choice made by the person; signals resume
    // when the blocker goes out of scope.
    const QSignalBlocker quiet(m_category);
    // "Cargando…" appears only while a first read is running. If that read fails, the label
    // becomes "Sin categoría", so the form can still be used without a category.
    m_category->setOptions(options, m_categories->hasData() || !m_categories->isFetching() ? QStringLiteral("Sin categoría")
                                                                                            : QStringLiteral("Cargando…"));
}

void NewExpenseDialog::refreshUsers()
{
    std::vector<SelectOption> options;
    if (m_users->hasData() && m_users->data().is_array())
        for (const Json &row : m_users->data()) {
            const ErpUser u = row.get<ErpUser>();
            if (u.id > 0) options.push_back({QVariant::fromValue<qlonglong>(u.id), userName(u)});
        }
    const QSignalBlocker quiet(m_user);
    // Same rule as for the categories: loading text only with no data and a read under way,
    // otherwise the neutral choice.
    m_user->setOptions(options, m_users->hasData() || !m_users->isFetching() ? QStringLiteral("Nadie en particular")
                                                                              : QStringLiteral("Cargando…"));
}

// A snapshot of the fields as typed. The amount stays text here, and each id is 0 when nothing is
// chosen.
ExpenseForm NewExpenseDialog::values() const
{
    ExpenseForm f;
    f.amount = m_amount->text();
    f.categoryId = idOf(m_category);
    f.locationId = idOf(m_branch);
    f.userId = idOf(m_user);
    f.reference = m_reference->text();
    f.note = m_note->text();
    return f;
}

// Needs an amount that is not blank and that the money input has not refused; the other fields
// never hold back the button.
bool NewExpenseDialog::canRegister() const { return !m_amount->text().trimmed().isEmpty() && !m_amount->refused(); }

void NewExpenseDialog::refreshButton() { m_register->setEnabled(canRegister()); }

// isVisible is also false while the dialog itself is hidden, so this returns an empty text then,
// whatever the line holds.
QString NewExpenseDialog::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

void NewExpenseDialog::submit()
{
    // submit is public and can be called without the button, so it repeats the button's check. The
    // pending test stops a second call from registering the same expense twice.
    if (!canRegister() || m_mutation->isPending()) return;
    m_error->setError({});
    // Stays 0 when the business has no branches, since front() on an empty list is undefined.
    std::int64_t first = 0;
    if (!m_ctx.business().locations().empty()) first = m_ctx.business().locations().front().id;
    // Must come before the write starts, as the mutation reads m_sending. Date and time come from
    // the context's clock, so a replaced clock governs both.
    m_sending = buildNewExpense(values(), first, localDate(*m_ctx.clock), m_ctx.clock->now().time());
    runFormWrite(*m_mutation, *m_error, QStringLiteral("No se pudo registrar el gasto."), [this](const Json &) {
        // Clearing before closing means the next opening starts empty; registered comes last, so
        // its listeners find the form already reset and closed.
        clear();
        setReading(false);
        emit registered();
    });
}

void NewExpenseDialog::clear()
{
    // The cast gives the list a single element type; a MoneyInput pointer beside Input pointers
    // would not deduce. Clearing the amount also fires textChanged, which disables the register
    // button again.
    for (Input *i : {static_cast<Input *>(m_amount), m_reference, m_note}) i->clear();
    m_category->setCurrentIndex(0);
    m_user->setCurrentIndex(0);
    m_branch->setCurrentIndex(0);
    m_error->setError({});
}

} // namespace tdx
