/*
 * Builds the entry form for a supplier purchase, keeps its totals live and sends it to the server.
 * Choices for suppliers, taxes and payment methods arrive through cached queries, while the branch
 * decides which catalogue the picker offers. Signals from the picker, the amounts and several
 * selects lead to refreshTotals(), which reads the widgets through values(), shows the sums and
 * enables the register button through canRegister(). submit() freezes the same values into
 * m_sending and starts the mutation, which ends in registered() or in the error line. The widgets
 * are the only store of what was typed, so they must all exist before the first refresh.
 */
#include "components/ui/form_label.h"
#include "features/purchases/purchase_form.h"

#include "components/page/catalog_form_frame.h"
#include "components/page/form_write.h"
#include "components/records/catalog_line_picker.h"
#include "components/ui/button.h"
#include "components/ui/input.h"
#include "components/ui/money_input.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "lib/dates.h"
#include "lib/erp/catalog.h"
#include "lib/erp/contacts.h"
#include "lib/erp/purchases.h"
#include "lib/error_text.h"
#include "lib/money_format.h"
#include "lib/pos/branch_catalog.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tdx {

namespace {

// The typed answer goes back to Json because that is what the observer holds; refreshSuppliers()
// turns it into Contact records again. The client is a plain pointer kept across the co_await, so
// it must outlive the request.
QCoro::Task<Json> fetchSuppliers(ErpClient *api)
{
    const std::vector<Contact> suppliers = co_await listContacts(*api, QStringLiteral("supplier"), 300);
    co_return Json(suppliers);
}

// Same round trip as the suppliers: refreshTaxes() reads the records back, taking both the names
// to offer and the rates to compute with.
QCoro::Task<Json> fetchTaxes(ErpClient *api)
{
    const std::vector<Tax> taxes = co_await getTaxes(*api);
    co_return Json(taxes);
}

// Wraps the whole method catalogue in one Json value, not a list of records, so refreshMethods()
// has to parse it in one piece.
QCoro::Task<Json> fetchMethods(ErpClient *api)
{
    const PaymentMethodCatalog methods = co_await getPaymentMethods(*api);
    co_return Json(methods);
}

// The purchase is taken by value, so it lives in the coroutine's own frame. A reference to the
// form's m_sending could change or dangle while the request is suspended.
QCoro::Task<Json> registerPurchase(ErpClient *api, NewPurchase purchase)
{
    const Purchase created = co_await createPurchase(*api, std::move(purchase));
    co_return Json(created);
}

Input *inputField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *input = new Input(parent);
    input->setPlaceholderText(placeholder);
    input->setObjectName(name);
    return input;
}

// An amount of the purchase: commas group thousands, an ambiguous text is refused with a reason.
MoneyInput *purchaseMoneyField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *input = new MoneyInput(parent);
    input->setPlaceholderText(placeholder);
    input->setObjectName(name);
    return input;
}

} // namespace

// The order matters: widgets first, then the queries and their first refresh, then the signals,
// and last one explicit followBranch() and refreshTotals(). Each refresh of suppliers or taxes
// already runs refreshTotals(), which reads nearly every field, so moving a widget's creation
// below those calls would make it read an uninitialised pointer.
NewPurchaseForm::NewPurchaseForm(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("PurchaseForm"));
    const QString currency = ctx.business().currencySymbol();
    m_back = new Button(QStringLiteral("Volver a compras"), Button::Variant::Ghost, Button::Size::Sm, this);
    m_back->setIconName(QStringLiteral("arrow_back"));
    m_picker = new CatalogLinePicker({.searchPlaceholder = QStringLiteral("Buscar producto a comprar…"),
                                      .emptyLinesText = QStringLiteral("Agrega productos a comprar."),
                                      .gridLimit = 40,
                                      .editableCost = true,
                                      .purchaseCost = true,
                                      .lineDiscount = true,
                                      .currency = currency},
                                     this);
    const CatalogFormFrame frame = buildCatalogForm(this, m_back, QString(), m_picker, QStringLiteral("PurchaseSide"));
    QWidget *side = frame.side;
    QVBoxLayout *sl = frame.sideLayout;

    auto *head = new QGridLayout();
    head->setHorizontalSpacing(10);
    head->setVerticalSpacing(4);
    m_branch = new Select(side);
    m_branch->setObjectName(QStringLiteral("PurchaseBranch"));
    std::vector<SelectOption> branches;
    // The branch id is stored as a qlonglong because followBranch(), values() and canRegister()
    // read it back with toLongLong().
    for (const AuthLocation &l : ctx.business().locations()) branches.push_back({QVariant::fromValue<qlonglong>(l.id), l.name});
    m_branch->setOptions(branches);
    m_status = new Select(side);
    m_status->setObjectName(QStringLiteral("PurchaseStatus"));
    // The first text of each option is the key that values() passes on; the second is only what
    // the user sees. Translating or renaming a label is harmless, changing a key alters what is
    // sent.
    m_status->setOptions({{QStringLiteral("received"), QStringLiteral("Recibida")},
                          {QStringLiteral("pending"), QStringLiteral("Pendiente")},
                          {QStringLiteral("ordered"), QStringLiteral("Solicitada")}});
    m_supplier = new Select(side);
    m_supplier->setObjectName(QStringLiteral("PurchaseSupplier"));
    m_date = new QDateEdit(localDate(*ctx.clock), side);
    m_date->setObjectName(QStringLiteral("PurchaseDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    head->addWidget(fieldLabel(QStringLiteral("Sucursal"), side), 0, 0);
    head->addWidget(fieldLabel(QStringLiteral("Estado"), side), 0, 1);
    head->addWidget(m_branch, 1, 0);
    head->addWidget(m_status, 1, 1);
    head->addWidget(fieldLabel(QStringLiteral("Proveedor"), side), 2, 0);
    head->addWidget(fieldLabel(QStringLiteral("Fecha"), side), 2, 1);
    head->addWidget(m_supplier, 3, 0);
    head->addWidget(m_date, 3, 1);
    sl->addLayout(head);

    sl->addWidget(fieldLabel(QStringLiteral("Productos"), side));
    sl->addWidget(m_picker->linesPanel());

    auto *charges = new QGridLayout();
    charges->setHorizontalSpacing(10);
    charges->setVerticalSpacing(2);
    m_discountType = new Select(side);
    m_discountType->setObjectName(QStringLiteral("PurchaseDiscountType"));
    m_discountType->setOptions({{QStringLiteral("fixed"), QStringLiteral("Descuento fijo")},
                                {QStringLiteral("percentage"), QStringLiteral("Descuento %")}});
    m_discount = purchaseMoneyField(QStringLiteral("Descuento"), QStringLiteral("PurchaseDiscount"), side);
    m_tax = new Select(side);
    m_tax->setObjectName(QStringLiteral("PurchaseTax"));
    m_shipping = purchaseMoneyField(QStringLiteral("Envío"), QStringLiteral("PurchaseShipping"), side);
    m_payTerm = inputField(QStringLiteral("Plazo de pago"), QStringLiteral("PurchasePayTerm"), side);
    m_payTermType = new Select(side);
    m_payTermType->setOptions({{QStringLiteral("days"), QStringLiteral("Días")}, {QStringLiteral("months"), QStringLiteral("Meses")}});
    m_expenseConcept = inputField(QStringLiteral("Gasto adicional (concepto)"), QStringLiteral("PurchaseExpenseConcept"), side);
    m_expenseAmount = purchaseMoneyField(QStringLiteral("Monto"), QStringLiteral("PurchaseExpenseAmount"), side);
    m_method = new Select(side);
    m_method->setObjectName(QStringLiteral("PurchaseMethod"));
    m_paidNow = purchaseMoneyField(QStringLiteral("Pago ahora (vacío = pendiente)"), QStringLiteral("PurchasePaidNow"), side);
    // Each pair under its labels, so a filled field still says what it is.
    const std::pair<QString, QString> labels[] = {{QStringLiteral("Tipo de descuento"), QStringLiteral("Descuento")},
                                                  {QStringLiteral("Impuesto"), QStringLiteral("Envío")},
                                                  {QStringLiteral("Plazo de pago"), QStringLiteral("Unidad")},
                                                  {QStringLiteral("Gasto adicional"), QStringLiteral("Monto")},
                                                  {QStringLiteral("Método de pago"), QStringLiteral("Pago ahora")}};
    // Must stay in step with the labels above, since the loop pairs both arrays by index. A new
    // pair also needs the loop's bound of 5 raised.
    const std::pair<QWidget *, QWidget *> pairs[] = {{m_discountType, m_discount}, {m_tax, m_shipping}, {m_payTerm, m_payTermType},
                                                     {m_expenseConcept, m_expenseAmount}, {m_method, m_paidNow}};
    // A third row per pair holds the reason an amount is refused, empty (and flat) otherwise.
    for (int i = 0; i < 5; ++i) {
        charges->addWidget(fieldLabel(labels[i].first, side), 3 * i, 0);
        charges->addWidget(fieldLabel(labels[i].second, side), 3 * i, 1);
        charges->addWidget(pairs[i].first, 3 * i + 1, 0);
        charges->addWidget(pairs[i].second, 3 * i + 1, 1);
        // Only the right-hand field of a pair is tested, so a money field placed on the left would
        // get no visible reason. The cast yields null for the pay term unit, which is a Select,
        // and its third row stays unused.
        if (auto *money = qobject_cast<MoneyInput *>(pairs[i].second)) charges->addWidget(money->reasonLabel(), 3 * i + 2, 1);
    }
    // Sizes these selects by a fixed minimum of six characters instead of by their longest option,
    // so a long tax or method name from the server can't widen the column.
    for (Select *s : {m_discountType, m_tax, m_payTermType, m_method}) {
        s->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        s->setMinimumContentsLength(6);
    }
    sl->addSpacing(4);
    sl->addLayout(charges);
    m_shippingNote = inputField(QStringLiteral("Nota de envío (transportista, instrucciones…)"), QStringLiteral("PurchaseShippingNote"), side);
    m_notes = inputField(QStringLiteral("Notas de la compra"), QStringLiteral("PurchaseNotes"), side);
    sl->addWidget(m_shippingNote);
    sl->addWidget(m_notes);

    m_error = new ErrorLine(side);
    sl->addWidget(m_error);

    auto *totals = new QFrame(side);
    totals->setObjectName(QStringLiteral("DetailSummary"));
    auto *tl = new QGridLayout(totals);
    tl->setContentsMargins(12, 10, 12, 10);
    tl->setVerticalSpacing(4);
    // Adds one caption and value row and hands back only the value label, the part refreshTotals()
    // rewrites later.
    auto totalRow = [totals, tl](int row, const QString &label, bool strong) {
        auto *l = new QLabel(label, totals);
        auto *v = new QLabel(totals);
        const QString name = strong ? QStringLiteral("DetailStrong") : QStringLiteral("Muted");
        l->setObjectName(name);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignRight);
        tl->addWidget(l, row, 0);
        tl->addWidget(v, row, 1);
        return v;
    };
    m_subtotal = totalRow(0, QStringLiteral("Subtotal"), false);
    m_discountShown = totalRow(1, QStringLiteral("Descuento"), false);
    m_taxShown = totalRow(2, QStringLiteral("Impuesto"), false);
    m_total = totalRow(3, QStringLiteral("Total"), true);
    sl->addWidget(totals);
    m_register = new Button(QStringLiteral("Registrar compra"), Button::Variant::Primary, Button::Size::Lg, side);
    m_register->setObjectName(QStringLiteral("PurchaseRegister"));
    sl->addWidget(m_register);
    sl->addStretch();

    ErpClient *api = ctx.api.get();
    // The lambdas are ordinary functions that call a coroutine and pass the pointer as an
    // argument. Making the lambda itself the coroutine would tie the captured pointer to the
    // lambda's lifetime.
    m_suppliers = ctx.queryClient->observe(keys::suppliers(), [api] { return fetchSuppliers(api); }, this);
    m_taxes = ctx.queryClient->observe(keys::taxes(), [api] { return fetchTaxes(api); }, this);
    m_methods = ctx.queryClient->observe(keys::paymentMethods(), [api] { return fetchMethods(api); }, this);
    connect(m_suppliers, &QueryObserver::changed, this, &NewPurchaseForm::refreshSuppliers);
    connect(m_taxes, &QueryObserver::changed, this, &NewPurchaseForm::refreshTaxes);
    connect(m_methods, &QueryObserver::changed, this, &NewPurchaseForm::refreshMethods);
    // Called by hand once, so that data already held by the query client shows at once and the
    // selects have their placeholders or default methods before any answer arrives.
    refreshSuppliers();
    refreshTaxes();
    refreshMethods();

    // The purchase is built by submit(); the write takes its own copy when it starts.
    m_mutation = new Mutation([this, api](Json) { return registerPurchase(api, m_sending); }, this);
    m_mutation->setInvalidates(ctx.queryClient.get(), {keys::purchases()});
    connect(m_mutation, &Mutation::pendingChanged, m_register, &Button::setLoading);

    connect(m_back, &QPushButton::clicked, this, &NewPurchaseForm::back);
    connect(m_register, &QPushButton::clicked, this, &NewPurchaseForm::submit);
    connect(m_picker, &CatalogLinePicker::linesChanged, this, &NewPurchaseForm::refreshTotals);
    connect(m_branch, &Select::valueChanged, this, &NewPurchaseForm::followBranch);
    // Status, date, payment method, pay term and the notes are left out: no change to them can
    // alter whether canRegister() passes.
    for (Select *s : {m_supplier, m_discountType, m_tax})
        connect(s, &Select::valueChanged, this, &NewPurchaseForm::refreshTotals);
    for (MoneyInput *i : {m_discount, m_shipping, m_expenseAmount, m_paidNow})
        connect(i, &QLineEdit::textChanged, this, &NewPurchaseForm::refreshTotals);
    // The branch options were set before valueChanged was connected, so the initial branch would
    // otherwise never reach the picker.
    followBranch();
    refreshTotals();
}

// Points the picker at the chosen branch's catalogue. It runs at start and on each branch change,
// and keeps one live link at a time through m_catalogLink.
void NewPurchaseForm::followBranch()
{
    // Drops the link to the previous branch first; otherwise news from that catalogue would keep
    // resetting the picker. On the first call the connection is still empty, which disconnect()
    // accepts.
    disconnect(m_catalogLink);
    bool ok = false;
    const std::int64_t location = m_branch->value().toLongLong(&ok);
    // A value that doesn't convert, or an id of zero or less, counts as no branch, and the picker
    // is then left without a catalogue.
    m_catalog = ok && location > 0 ? m_ctx.catalogs->of(location, m_ctx.session->tenant()) : nullptr;
    if (!m_catalog) {
        m_picker->setCatalog(nullptr);
        return;
    }
    // Connected before ensureFresh(), so a change raised by that call isn't missed. The index held
    // now is shown meanwhile, so the picker needn't wait for the update.
    m_catalogLink = connect(m_catalog, &BranchCatalog::changed, this, [this] { m_picker->setCatalog(m_catalog->index()); });
    m_picker->setCatalog(m_catalog->index());
    m_catalog->ensureFresh();
    refreshTotals();
}

// Rebuilds the supplier choices from whatever the query holds, which may be nothing yet; the
// placeholder then tells loading apart from a list that is ready.
void NewPurchaseForm::refreshSuppliers()
{
    std::vector<SelectOption> options;
    for (const Contact &c : readableRecordsOf<Contact>(m_suppliers->data())) {
        // Prefers the business name, as supplierName() does for the purchases list, so a supplier
        // reads the same in both places.
        const QString name = c.supplier_business_name && !c.supplier_business_name->isEmpty() ? *c.supplier_business_name : c.name;
        options.push_back({QVariant::fromValue<qlonglong>(c.id), name});
    }
    // Silences the select while its options are replaced, so that valueChanged doesn't run
    // refreshTotals() halfway; the call below does it once when the options are in place.
    const QSignalBlocker quiet(m_supplier);
    m_supplier->setOptions(options, m_suppliers->hasData() ? QStringLiteral("Proveedor") : QStringLiteral("Cargando proveedores…"));
    refreshTotals();
}

// Fills the tax choices and m_taxRates in the same pass. The two must match, because the select
// holds just the id and totals() looks the rate up by it.
void NewPurchaseForm::refreshTaxes()
{
    std::vector<SelectOption> options;
    // Without this, each new answer would append to the old rates, and withdrawn taxes would
    // linger.
    m_taxRates.clear();
    for (const Tax &t : readableRecordsOf<Tax>(m_taxes->data())) {
        options.push_back({QVariant::fromValue<qlonglong>(t.id), t.name});
        m_taxRates.emplace_back(t.id, t.amount);
    }
    const QSignalBlocker quiet(m_tax);
    m_tax->setOptions(options, QStringLiteral("Impuesto"));
    refreshTotals();
}

// Offers three built-in methods until the server's catalogue is usable. An answer that fails to
// parse or has no entries leaves the built-in ones, so the select is never empty.
void NewPurchaseForm::refreshMethods()
{
    PaymentMethodCatalog methods{{{QStringLiteral("cash"), QStringLiteral("Efectivo")},
                                  {QStringLiteral("card"), QStringLiteral("Tarjeta")},
                                  {QStringLiteral("bank_transfer"), QStringLiteral("Transferencia")}}};
    if (m_methods->hasData()) {
        try {
            PaymentMethodCatalog loaded = m_methods->data().get<PaymentMethodCatalog>();
            if (!loaded.entries.empty()) methods = std::move(loaded);
        } catch (const std::exception &) {
        }
    }
    std::vector<SelectOption> options;
    for (const auto &[key, label] : methods.entries) options.push_back({key, label});
    // An answer can arrive after the user has chosen, so the current value is remembered and set
    // again after the options are replaced. Cash applies only on the first run, when the select
    // has no options.
    const QVariant chosen = m_method->count() ? m_method->value() : QVariant(QStringLiteral("cash"));
    const QSignalBlocker quiet(m_method);
    m_method->setOptions(options);
    m_method->setValue(chosen);
}

// Snapshot of the widgets, used both for the totals and for the purchase that is sent, so the two
// start from the same input. Amounts and the pay term stay as typed text; turning them into
// numbers is left to the functions that take the form.
PurchaseForm NewPurchaseForm::values() const
{
    PurchaseForm f;
    // Yields 0 when nothing valid is chosen, for the supplier as well; canRegister() relies on
    // that by asking for ids above 0.
    f.locationId = m_branch->value().toLongLong();
    f.contactId = m_supplier->value().toLongLong();
    f.date = m_date->date();
    f.status = m_status->value().toString();
    for (const PickedLine &l : m_picker->lines())
        f.lines.push_back({l.product->id, l.variationId, l.qty, l.cost, l.discountPct});
    f.discountType = m_discountType->value().toString();
    f.discountAmount = m_discount->text();
    bool ok = false;
    const qlonglong tax = m_tax->value().toLongLong(&ok);
    // The tax is optional: with none chosen the conversion gives no positive id, and taxId stays
    // unset instead of becoming 0.
    if (ok && tax > 0) f.taxId = tax;
    f.shipping = m_shipping->text();
    f.payTermNumber = m_payTerm->text();
    f.payTermType = m_payTermType->value().toString();
    f.expenseConcept = m_expenseConcept->text();
    f.expenseAmount = m_expenseAmount->text();
    f.shippingNote = m_shippingNote->text();
    f.notes = m_notes->text();
    f.paymentMethod = m_method->value().toString();
    f.paidNow = m_paidNow->text();
    return f;
}

// Resolves the chosen tax id to its rate and leaves the sums to purchaseTotals(). The rate stays
// empty if no tax is chosen or the id isn't in m_taxRates, which is different from a rate of 0.
PurchaseTotals NewPurchaseForm::totals() const
{
    const PurchaseForm f = values();
    std::optional<double> rate;
    for (const auto &[id, amount] : m_taxRates)
        if (f.taxId && *f.taxId == id) rate = amount;
    return purchaseTotals(f, rate);
}

// Requires that no amount or line cost is refused, that branch and supplier have ids above 0, and
// that there is at least one line. A new money field must be added to this list, or refused text
// in it wouldn't block the purchase.
bool NewPurchaseForm::canRegister() const
{
    for (const MoneyInput *i : {m_discount, m_shipping, m_expenseAmount, m_paidNow})
        if (i->refused()) return false;
    if (m_picker->hasRefusedCost()) return false;
    return m_branch->value().toLongLong() > 0 && m_supplier->value().toLongLong() > 0 && !m_picker->lines().empty();
}

// Recomputes everything from the widgets on each call and keeps no running sums, so it may be
// called at any time and in any order once the form is built.
void NewPurchaseForm::refreshTotals()
{
    const QString currency = m_ctx.business().currencySymbol();
    const PurchaseTotals t = totals();
    m_subtotal->setText(fmtMoney(t.subtotal, currency));
    m_discountShown->setText(fmtMoney(t.discount, currency));
    m_taxShown->setText(fmtMoney(t.tax, currency));
    m_total->setText(fmtMoney(t.total, currency));
    m_register->setEnabled(canRegister());
}

QString NewPurchaseForm::totalText() const { return m_total->text(); }

// isVisible() is also false while a parent is hidden, so this returns an empty text for a form
// that isn't on screen, even if an error is set.
QString NewPurchaseForm::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

void NewPurchaseForm::submit()
{
    // The method is public, so it can't rely on the disabled button. The pending check keeps a
    // second call from registering the same purchase twice and from overwriting m_sending during a
    // write.
    if (!canRegister() || m_mutation->isPending()) return;
    m_error->setError({});
    // Taken before the write starts, so registered() reports the sum of what was sent even if the
    // fields are edited while waiting.
    const double total = totals().total;
    // The form has only a date, so the time of day comes from the clock at the moment of
    // submitting.
    m_sending = buildNewPurchase(values(), m_ctx.clock->now().time());
    runFormWrite(*m_mutation, *m_error, QStringLiteral("No se pudo registrar la compra."), [this, total](const Json &) { emit registered(total); });
}

// Clears the lines, the search, the typed fields and the error, and puts the date back to today.
// The selects, such as branch, supplier, tax and method, keep their choice for the next purchase.
void NewPurchaseForm::reset()
{
    m_picker->clearLines();
    m_picker->searchInput()->clear();
    // The list type is spelled out because it mixes MoneyInput and Input pointers, from which the
    // compiler can't deduce a common element type.
    for (Input *i : std::initializer_list<Input *>{m_discount, m_shipping, m_payTerm, m_expenseConcept, m_expenseAmount, m_shippingNote,
                                                  m_notes, m_paidNow})
        i->clear();
    m_date->setDate(localDate(*m_ctx.clock));
    m_error->setError({});
    refreshTotals();
}

} // namespace tdx
