/*
 * Collects one payment for a transaction and sends it through a mutation. The constructor builds
 * the widgets, the mutation and the observers for methods and accounts, which last as long as the
 * dialog; openFor() must then name the transaction, since submit() refuses id 0. Each opening gets
 * its own balance observer, whose result refreshInfo() turns into m_info, the source for the
 * balance, the history and the check against paying too much. m_key travels with the payment and
 * changes whenever the amount, method or account does.
 */
#include "components/records/add_payment_modal.h"

#include "components/page/form_write.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "host/async.h"
#include "lib/api.h"
#include "lib/erp/catalog.h"
#include "lib/erp/sales.h"
#include "lib/error_text.h"
#include "lib/money.h"
#include "lib/money_format.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "lib/services.h"

#include <QHBoxLayout>
#include <cmath>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// An exception_ptr reveals its type only by being rethrown. Null and every other kind of error
// give false, so a refusal by the server is not mistaken for a lost connection.
bool paymentReadWasOffline(std::exception_ptr error)
{
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const OfflineError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A free coroutine with parameters passed by value: they are copied into its frame and outlive the
// lambda that starts it. The result goes back to Json because that is what the observer hands to
// refreshInfo().
QCoro::Task<Json> fetchPaymentInfo(ErpClient *api, Logger *logger, std::int64_t id)
{
    const PaymentInfo info = co_await getTransactionPayment(*api, *logger, id);
    co_return Json(info);
}

QCoro::Task<Json> fetchPaymentMethods(ErpClient *api)
{
    const PaymentMethodCatalog methods = co_await getPaymentMethods(*api);
    co_return Json(methods);
}

QCoro::Task<Json> fetchPaymentAccounts(ErpClient *api)
{
    const std::vector<PaymentAccount> accounts = co_await getPaymentAccounts(*api);
    co_return Json(accounts);
}

// The services and the payment are taken by value so they stay alive across both awaits. If the
// payment throws, the count is not refreshed and the error goes on to the mutation.
QCoro::Task<Json> sendPayment(SaleServices services, SyncEngine *sync, std::int64_t id, PaymentInput payment)
{
    Json answer = co_await addTransactionPayment(services, id, std::move(payment));
    // A queued payment raises the pending count at once.
    co_await sync->refreshCount();
    co_return answer;
}

// Until the business's own list arrives.
PaymentMethodCatalog defaultMethods()
{
    // The key "cash" is also the one refreshMethods() selects when the list is first filled, so
    // the two must agree.
    return {{{QStringLiteral("cash"), QStringLiteral("Efectivo")}, {QStringLiteral("card"), QStringLiteral("Tarjeta")}}};
}

} // namespace

// Keeps a reference to the services, and the lambdas below hold raw pointers taken from them, so
// the services must outlive the dialog and any write still under way.
AddPaymentModal::AddPaymentModal(QWidget *anchor, Services &services)
    : Modal(anchor, QStringLiteral("Agregar pago")), m_services(services), m_methods(defaultMethods())
{
    setObjectName(QStringLiteral("AddPaymentModal"));
    auto *content = new QWidget();
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);

    auto *box = new QFrame(content);
    box->setObjectName(QStringLiteral("BalanceBox"));
    auto *boxLay = new QVBoxLayout(box);
    boxLay->setContentsMargins(14, 10, 14, 10);
    boxLay->setSpacing(2);
    m_balanceLabel = new QLabel(QStringLiteral("Saldo pendiente"), box);
    m_balanceLabel->setObjectName(QStringLiteral("BalanceLabel"));
    m_balance = new QLabel(box);
    m_balance->setObjectName(QStringLiteral("BalanceAmount"));
    boxLay->addWidget(m_balanceLabel);
    boxLay->addWidget(m_balance);
    lay->addWidget(box);

    auto *selectors = new QHBoxLayout();
    m_method = new Select(content);
    m_method->setObjectName(QStringLiteral("PaymentMethod"));
    m_account = new Select(content);
    m_account->setObjectName(QStringLiteral("PaymentAccount"));
    // Long method or account names must not widen the dialog past its size.
    for (Select *select : {m_method, m_account}) {
        select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        select->setMinimumContentsLength(6);
    }
    selectors->addWidget(m_method, 1);
    selectors->addWidget(m_account, 1);
    lay->addLayout(selectors);

    auto *amountRow = new QHBoxLayout();
    m_amount = new MoneyInput(content);
    m_amount->setPlaceholderText(QStringLiteral("Monto"));
    m_amount->setObjectName(QStringLiteral("PaymentAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_all = new Button(QStringLiteral("Todo"), Button::Variant::Outline, Button::Size::Md, content);
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(m_all);
    lay->addLayout(amountRow);
    lay->addWidget(m_amount->reasonLabel());

    m_error = new ErrorLine(content);
    lay->addWidget(m_error);
    m_notice = new QLabel(content);
    m_notice->setObjectName(QStringLiteral("WarningText"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    lay->addWidget(m_notice);

    m_history = new QWidget(content);
    auto *historyLay = new QVBoxLayout(m_history);
    historyLay->setContentsMargins(0, 4, 0, 0);
    historyLay->setSpacing(4);
    auto *historyTitle = new QLabel(QStringLiteral("Pagos registrados"), m_history);
    historyTitle->setObjectName(QStringLiteral("FieldLabel"));
    historyLay->addWidget(historyTitle);
    m_historyLines = new QVBoxLayout();
    m_historyLines->setSpacing(2);
    historyLay->addLayout(m_historyLines);
    m_history->hide();
    lay->addWidget(m_history);
    setContent(content);

    m_cancel = new Button(QStringLiteral("Cancelar"), Button::Variant::Ghost);
    m_register = new Button(QStringLiteral("Registrar pago"), Button::Variant::Primary);
    addFooterWidget(m_cancel);
    addFooterWidget(m_register);

    // Captured by value below, so the mutation's work does not reach back into the dialog for its
    // services.
    SaleServices sale{services.api.get(), services.connectivity.get(), services.outbox.get(), services.secureStore.get(),
                      services.logger.get()};
    SyncEngine *sync = services.sync.get();
    // The mutation takes a single Json, so submit() packs the payment under these key names and
    // this unpacks it. Both places must change together, as at() throws on a missing key.
    m_mutation = new Mutation(
        [sale, sync](Json input) {
            const std::int64_t id = input.at("id").get<std::int64_t>();
            PaymentInput payment;
            payment.amount = input.at("amount").get<double>();
            payment.method = QString::fromStdString(input.at("method").get<std::string>());
            // submit() sends null when no account is chosen, and account_id then keeps its
            // default.
            if (input.at("account_id").is_number_integer()) payment.account_id = input.at("account_id").get<std::int64_t>();
            payment.idempotency_key = QString::fromStdString(input.at("key").get<std::string>());
            return sendPayment(sale, sync, id, std::move(payment));
        },
        this);
    connect(m_mutation, &Mutation::pendingChanged, m_register, &Button::setLoading);

    connect(this, &Modal::closeRequested, this, [this] { setOpen(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    connect(m_register, &QPushButton::clicked, this, &AddPaymentModal::submit);
    connect(m_amount, &QLineEdit::returnPressed, this, &AddPaymentModal::submit);
    // Up to 15 significant digits with no padding zeros: 1234.5 gives "1234.5", and a sum stored
    // as 0.30000000000000004 gives "0.3". Setting the text fires textChanged, so the key is
    // renewed as if it had been typed.
    connect(m_all, &QPushButton::clicked, this, [this] { m_amount->setText(QString::number(balanceDue(), 'g', 15)); });
    // A different payment is a different write: it gets its own key.
    auto newKey = [this] { m_key = newIdempotencyKey(); };
    // textChanged also fires for changes made by code, so emptying the field after a write gives
    // the next payment its own key and disables the button.
    connect(m_amount, &QLineEdit::textChanged, this, [this, newKey] {
        newKey();
        m_overConfirmed.reset();
        refreshButton();
    });
    // Method and account renew the key but leave m_overConfirmed alone, since that confirmation
    // concerns the amount.
    connect(m_method, &Select::valueChanged, this, newKey);
    connect(m_account, &Select::valueChanged, this, newKey);

    ErpClient *api = services.api.get();
    m_methodsQuery = services.queryClient->observe(keys::paymentMethods(), [api] { return fetchPaymentMethods(api); }, this);
    m_accountsQuery = services.queryClient->observe(keys::paymentAccounts(), [api] { return fetchPaymentAccounts(api); }, this);
    connect(m_methodsQuery, &QueryObserver::changed, this, &AddPaymentModal::refreshMethods);
    connect(m_accountsQuery, &QueryObserver::changed, this, &AddPaymentModal::refreshAccounts);
    // These run once the widgets exist: refreshMethods() goes on to refreshInfo(), which fills the
    // history and sets the button. No balance observer exists yet, so the balance starts as
    // unknown.
    refreshMethods();
    refreshAccounts();
    refreshInfo();
}

// Clears what the previous opening left behind before starting the new read, so nothing of another
// transaction can be shown or sent.
void AddPaymentModal::openFor(std::int64_t transactionId, std::optional<PaymentInfo> saved)
{
    m_transactionId = transactionId;
    m_info.reset();
    m_saved = std::move(saved);
    m_mutation->reset();
    m_amount->clear();
    // Set here as well as in the textChanged handler, because clearing a field that is already
    // empty emits nothing.
    m_key = newIdempotencyKey();
    m_overConfirmed.reset();
    m_error->setError({});
    m_notice->hide();
    // Dropping the old observer keeps a late answer for the previous transaction from reaching
    // refreshInfo(). The pointer is stale until it is assigned again below, so nothing in between
    // may read it.
    delete m_infoQuery;
    QueryOptions options;
    // The balance is read afresh at every opening, never from a kept copy.
    options.staleTimeMs = 0;
    options.gcTimeMs = 0;
    // Without retries a failed read is reported at once, and the saved copy can stand in without a
    // wait.
    options.retry = 0;
    options.fetchOnEveryObserve = true;
    ErpClient *api = m_services.api.get();
    Logger *logger = m_services.logger.get();
    m_infoQuery = m_services.queryClient->observe(
        keys::txPayment(transactionId), [api, logger, transactionId] { return fetchPaymentInfo(api, logger, transactionId); },
        this, options);
    connect(m_infoQuery, &QueryObserver::changed, this, &AddPaymentModal::refreshInfo);
    // Wipes the last transaction's balance and history from view while the new read is still
    // running.
    refreshInfo();
    setOpen(true);
    m_amount->setFocus();
}

// A total of 100 with 40 paid gives 60; with 120 paid it gives 0. Settled and unknown both read as
// 0, so code that must tell them apart tests m_info, as submit() does.
double AddPaymentModal::balanceDue() const
{
    if (!m_info) return 0;
    const double due = subMoney(m_info->final_total, m_info->total_paid);
    return due > 0 ? due : 0;
}

// Returns the amount as typed, not rounded; submit() does the rounding. For example 0.004 is
// positive but comes to 0 cents, so it is refused.
std::optional<double> AddPaymentModal::amount() const
{
    const std::optional<double> value = m_amount->amount();
    if (!value || !std::isfinite(*value) || *value <= 0 || !isSaneAmount(*value)) return std::nullopt;
    // Sent rounded to cents: what rounds to nothing would be a payment of 0.
    if (toCents(*value) < 1) return std::nullopt;
    return value;
}

bool AddPaymentModal::isReadingBalance() const { return m_infoQuery && m_infoQuery->isFetching(); }

// Looks at the amount alone. A write already under way is caught in submit(), and a balance still
// being read does not hold the button back.
bool AddPaymentModal::canRegister() const { return amount().has_value(); }

// isVisible() is also false while the dialog itself is hidden, so the text reads as empty then,
// even if the label still holds one.
QString AddPaymentModal::noticeText() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

QString AddPaymentModal::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

// The Return key in the amount field arrives here without passing through the button, so the
// conditions are tested again. m_key is left as it is: pressing again after a failure, with
// nothing altered, sends the same key and stays the same write.
void AddPaymentModal::submit()
{
    const std::optional<double> value = amount();
    if (!value || m_mutation->isPending() || m_transactionId == 0) return;
    m_error->setError({});
    m_notice->hide();
    // Paying more than is owed is usually a slip of the finger: ask before it is recorded. An
    // unknown balance (not read) cannot be compared.
    const double cents = toCents(*value);
    // With 50.00 owed and 60 typed, 6000 exceeds 5000 and m_overConfirmed is empty, so 6000 is
    // stored and the question shown. The second press finds 6000 equal to 6000 and goes on.
    // Comparing whole cents keeps floating-point remainders from raising the question.
    if (m_info && cents > toCents(balanceDue()) && m_overConfirmed != cents) {
        m_overConfirmed = cents;
        const QString currency = m_services.business().currencySymbol();
        m_error->setError(QStringLiteral("El monto %1 es mayor que el saldo pendiente %2. Presiona «Registrar pago» otra vez para registrarlo así.")
                     .arg(fmtMoney(fromCents(cents), currency), fmtMoney(balanceDue(), currency)));
        return;
    }
    Json input = {{"id", m_transactionId},
                  {"amount", fromCents(toCents(*value))},
                  {"method", m_method->value().toString().toStdString()},
                  {"account_id", nullptr},
                  {"key", m_key.toStdString()}};
    // A value that does not convert to a positive number leaves account_id null, which stands for
    // no account.
    bool isId = false;
    const qlonglong account = m_account->value().toLongLong(&isId);
    if (isId && account > 0) input["account_id"] = account;
    // Copied because openFor() may point the dialog at another transaction before the answer
    // arrives; paid() must name the one this write was for.
    const std::int64_t id = m_transactionId;
    runFormWrite(*m_mutation, *m_error, QStringLiteral("No se pudo registrar el pago."), [this, id](const Json &answer) {
        // Emptied for a queued payment as well as a recorded one: either way it is taken care of,
        // and a further press must not send it again.
        m_amount->clear();
        // The object test comes first because value() throws on any other kind of Json. A missing
        // "_offline" counts as recorded by the server.
        if (answer.is_object() && answer.value("_offline", false)) {
            // Kept in the queue (no server, or no answer that names it): not registered yet,
            // and the person is told so instead of the dialog closing as for a sent one.
            m_notice->setText(QStringLiteral("Pago guardado · se enviará al reconectar."));
            m_notice->show();
            return;
        }
        emit paid(id);
    }, std::move(input));
}

// Works everything out from scratch, so it can run at any time: on opening, on each change of the
// read, and after the method names change. A read in progress or failed leaves m_info empty unless
// the saved copy applies.
void AddPaymentModal::refreshInfo()
{
    m_info.reset();
    // Only this opening's read counts: a copy from an earlier opening may be out of date.
    if (m_infoQuery && !m_infoQuery->isFetching() && m_infoQuery->hasData() && !m_infoQuery->isError()) {
        try {
            m_info = m_infoQuery->data().get<PaymentInfo>();
        } catch (const std::exception &) {
            // Shown as nothing owed and no history; a payment can still be entered.
        }
    }
    // Without a connection the caller's last copy stands in, and says so: a balance of 0 for a
    // sale that owes would let any amount through unasked.
    m_fromSaved = false;
    // The saved copy stands in only once the read has ended and failed for lack of a connection.
    // Because it goes into m_info, the check in submit() then compares against it too.
    if (!m_info && m_saved && m_infoQuery && m_infoQuery->isError() && !m_infoQuery->isFetching() &&
        paymentReadWasOffline(m_infoQuery->error())) {
        m_info = m_saved;
        m_fromSaved = true;
    }
    m_balanceLabel->setText(m_fromSaved ? QStringLiteral("Saldo pendiente · según la última copia guardada")
                                        : QStringLiteral("Saldo pendiente"));
    const QString currency = m_services.business().currencySymbol();
    m_balance->setText(fmtMoney(balanceDue(), currency));
    // takeAt() hands over the layout item but not the widget inside it, so both are deleted.
    // Deleting at once is fine here, as the rows hold just labels and none of them can be the
    // sender of the signal being handled.
    while (QLayoutItem *item = m_historyLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool any = m_info && m_info->payment_lines && !m_info->payment_lines->empty();
    if (any) {
        for (const PaymentInfoLine &line : *m_info->payment_lines) {
            // With the default methods, "cash" shows as "Efectivo", an unlisted key such as "wire"
            // shows as itself, and a line without a method shows a dash.
            const QString key = line.method.value_or(QString());
            QString method = m_methods.label(key).value_or(key);
            if (method.isEmpty()) method = QStringLiteral("—");
            auto *row = new QWidget(m_history);
            auto *rl = new QHBoxLayout(row);
            rl->setContentsMargins(0, 0, 0, 0);
            // Ten characters hold a day written as yyyy-mm-dd; a time after it is cut off.
            auto *what = new QLabel(line.paid_on.value_or(QString()).left(10) + QStringLiteral(" · ") + method, row);
            // A label guesses the format by default; as plain text, markup inside a method name is
            // shown literally.
            what->setTextFormat(Qt::PlainText);
            what->setObjectName(QStringLiteral("Muted"));
            rl->addWidget(what);
            rl->addStretch();
            rl->addWidget(new QLabel(fmtMoney(line.amount, currency), row));
            m_historyLines->addWidget(row);
        }
    }
    m_history->setVisible(any);
    refreshButton();
}

// An unreadable or empty answer leaves the list already in m_methods, so the person can always
// pick from something.
void AddPaymentModal::refreshMethods()
{
    if (m_methodsQuery && m_methodsQuery->hasData()) {
        try {
            PaymentMethodCatalog methods = m_methodsQuery->data().get<PaymentMethodCatalog>();
            if (!methods.entries.empty()) m_methods = std::move(methods);
        } catch (const std::exception &) {
        }
    }
    std::vector<SelectOption> options;
    for (const auto &[key, label] : m_methods.entries) options.push_back({key, label});
    // An empty selector means this is the first fill, which starts on cash. Later fills put back
    // what the person had chosen.
    const QVariant chosen = m_method->count() ? m_method->value() : QVariant(QStringLiteral("cash"));
    // Refilling the list would otherwise look like a new choice and renew m_key, though the
    // payment has not changed.
    const QSignalBlocker quiet(m_method);
    m_method->setOptions(options);
    m_method->setValue(chosen);
    // The history shows method names, so its lines are built again with the new labels.
    refreshInfo();
}

// Rows are read one by one, so a malformed one is left out and the others still appear. Until the
// list arrives the selector offers only its optional placeholder.
void AddPaymentModal::refreshAccounts()
{
    std::vector<SelectOption> options;
    if (m_accountsQuery && m_accountsQuery->hasData() && m_accountsQuery->data().is_array()) {
        for (const Json &row : m_accountsQuery->data()) {
            try {
                const PaymentAccount account = row.get<PaymentAccount>();
                // Stored as qlonglong, the type submit() reads back with toLongLong().
                options.push_back({QVariant::fromValue<qlonglong>(account.id), account.name});
            } catch (const std::exception &) {
            }
        }
    }
    const QSignalBlocker quiet(m_account);
    m_account->setOptions(options, QStringLiteral("Cuenta (opcional)"));
}

void AddPaymentModal::refreshButton() { m_register->setEnabled(canRegister()); }

} // namespace tdx
