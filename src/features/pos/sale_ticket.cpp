#include "features/pos/sale_ticket.h"

#include "host/async.h"
#include "lib/api.h"
#include "lib/config.h"
#include "lib/erp/catalog.h"
#include "lib/error_text.h"
#include "lib/money.h"
#include "lib/pos/checkout.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_ledger.h"
#include "lib/services.h"
#include "lib/write_operation.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tdx {

QString stockShortageText(const QString &name, double available)
{
    const double n = std::max(0.0, std::floor(available));
    return QStringLiteral("Sin stock suficiente de \"%1\": %2 disponible(s).").arg(name, QString::number(qint64(n)));
}

SaleTicket::SaleTicket(Services &services, OpenRegister reg, QObject *parent)
    : QObject(parent), m_services(services), m_reg(std::move(reg)), m_methods(methodOptionsFor(std::nullopt))
{
}

std::vector<SellProductLine> SaleTicket::productLines() const
{
    return productLinesOf(m_cart);
}

void SaleTicket::setStrictMode(bool strict) { m_strict = strict; }

void SaleTicket::setReserved(Json reserved) { m_reserved = std::move(reserved); }

void SaleTicket::setPriceGroupsOffered(bool offered) { m_groupsOffered = offered; }

void SaleTicket::setMethodOptions(std::vector<MethodOption> options) { m_methods = std::move(options); }

StockServices SaleTicket::stockServices() const
{
    return StockServices{m_services.api.get(), m_services.connectivity.get(), m_services.clock.get()};
}

SaleServices SaleTicket::saleServices() const
{
    return SaleServices{m_services.api.get(), m_services.connectivity.get(), m_services.outbox.get(),
                        m_services.secureStore.get(), m_services.logger.get()};
}

// ---- lines -------------------------------------------------------------------------------

QCoro::Task<> SaleTicket::addProduct(Product product)
{
    const auto variation = firstVariation(product);
    if (!variation) co_return;
    const long long variationId = variation->id;
    // A damaged price (1e308 from a broken record) would charge nothing or overflow the total.
    if (!isSaneAmount(productPriceForGroup(product, m_priceGroup))) {
        setError(QStringLiteral("El precio de \"%1\" no es válido; revíselo en el ERP.").arg(product.name));
        co_return;
    }
    QPointer<SaleTicket> self(this);
    const bool strict = m_strict;
    std::optional<double> available;
    if (strict) {
        available = co_await resolveAvailable(stockServices(), m_live, product, m_reg.locationId, m_reserved);
        if (!self) co_return;
        if (available && m_cart.qtyOf(variationId) + 1 > *available) {
            setError(stockShortageText(product.name, *available));
            co_return;
        }
    } else {
        refreshStockInBackground(product);
    }
    setError({});
    // Re-checked against the cart as it is now: two quick taps both checked against the same
    // figure must not together pass it.
    if (strict && available && m_cart.qtyOf(variationId) + 1 > *available) co_return;
    m_cart.addOne(product, variationId, productPriceForGroup(product, m_priceGroup));
    emit changed();
    emit figuresChanged();
}

void SaleTicket::refreshStockInBackground(const Product &product)
{
    // The counter never waits for the figure; the badges show it once it lands.
    QPointer<SaleTicket> self(this);
    auto task = [](QPointer<SaleTicket> self, StockServices services, std::shared_ptr<LiveStock> live, Product product,
                   long long loc, Json reserved) -> QCoro::Task<> {
        co_await resolveAvailable(services, live, product, loc, reserved);
        if (self) emit self->figuresChanged();
    };
    spawn(task(self, stockServices(), m_live, product, m_reg.locationId, m_reserved));
}

QCoro::Task<> SaleTicket::changeQty(long long variationId, double qty)
{
    const CartLine *line = m_cart.line(variationId);
    if (!line) co_return;
    if (qty > line->qty) {
        const Product product = line->product;
        if (m_strict) {
            QPointer<SaleTicket> self(this);
            const auto available = co_await resolveAvailable(stockServices(), m_live, product, m_reg.locationId, m_reserved);
            if (!self) co_return;
            if (available && qty > *available) {
                setError(stockShortageText(product.name, *available));
                co_return;
            }
        } else {
            refreshStockInBackground(product);
        }
    }
    setError({});
    m_cart.setQty(variationId, qty);
    emit changed();
}

// ---- customer and prices -----------------------------------------------------------------

void SaleTicket::setCustomer(const std::optional<Contact> &contact)
{
    m_customer = contact;
    if (contact && m_groupsOffered) {
        std::optional<long long> group;
        if (contact->selling_price_group_id) group = *contact->selling_price_group_id;
        setPriceGroup(group);
    }
    emit changed();
}

void SaleTicket::chooseCustomer(const Contact &contact)
{
    m_customerChosen = true;
    setCustomer(contact);
}

void SaleTicket::setDefaultCustomer(const std::optional<Contact> &contact)
{
    m_defaultCustomer = contact;
    if (!m_customer) setCustomer(contact);
}

bool SaleTicket::isFinalConsumer() const
{
    if (!m_customer) return false;
    if (m_defaultCustomer && m_defaultCustomer->id == m_customer->id) return true;
    return isFinalConsumerName(m_customer->name);
}

void SaleTicket::setPriceGroup(std::optional<long long> groupId)
{
    if (groupId && *groupId == 0) groupId.reset();
    if (groupId == m_priceGroup) return;
    m_priceGroup = groupId;
    m_cart.reprice(m_priceGroup);
    emit changed();
    emit figuresChanged();
}

void SaleTicket::setCommissionAgent(std::optional<long long> userId)
{
    if (userId == m_agent) return;
    m_agent = userId;
    emit changed();
}

// ---- the ticket as a whole ---------------------------------------------------------------

void SaleTicket::resume(const Sell &sale, const CatalogIndex &catalog)
{
    // The customer first: choosing one applies its price group, which the held sale's own
    // choices then override. Its lines keep the prices they were held with.
    if (sale.contact && sale.contact->id) chooseCustomer(*sale.contact);
    std::optional<long long> group;
    if (sale.selling_price_group_id && *sale.selling_price_group_id > 0) group = *sale.selling_price_group_id;
    m_priceGroup = group;
    m_agent.reset();
    if (sale.commission_agent && *sale.commission_agent > 0) m_agent = *sale.commission_agent;
    m_cart.replace(heldSaleCart(sale, catalog, m_priceGroup));
    m_heldId = sale.id;
    setError({});
    emit changed();
    emit figuresChanged();
}

void SaleTicket::reset()
{
    m_cart.clear();
    m_heldId.reset();
    m_saleKey.reset();
    // Every ticket starts for the final consumer at the default prices: the customer, price
    // group and agent of the last sale never carry over to the next one.
    m_customer.reset();
    m_customerChosen = false;
    m_agent.reset();
    m_priceGroup.reset();
    if (m_defaultCustomer) setCustomer(m_defaultCustomer);
    setError({});
    emit changed();
}

void SaleTicket::setError(const QString &text)
{
    m_error = text;
    emit messageChanged();
}

void SaleTicket::setSuccess(const QString &text, bool printable, double change)
{
    m_success = text;
    m_printable = printable;
    m_successChange = change;
    emit messageChanged();
}

// ---- finishing the sale ------------------------------------------------------------------

QCoro::Task<> SaleTicket::suspend()
{
    if (!canSuspend()) co_return;
    QPointer<SaleTicket> self(this);
    Services &services = m_services;
    setError({});
    setSuccess({});
    m_suspending = true;
    emit changed();
    SaleChoices choices{m_customer->id, m_agent, m_priceGroup};
    SellInput sale = suspendedSale(m_cart, m_reg.locationId, choices, saleDateOf(services.clock->now()));
    QString failure;
    try {
        co_await createSell(saleServices(), std::move(sale));
    } catch (...) {
        // The server's refusal, or why this computer could not keep the sale.
        failure = writeFailureText(std::current_exception(), QStringLiteral("No se pudo suspender."));
    }
    if (!self) co_return;
    m_suspending = false;
    if (!failure.isEmpty()) {
        setError(failure);
        emit changed();
        co_return;
    }
    record(LedgerKind::Hold);
    reset();
    setSuccess(QStringLiteral("Venta suspendida. Otro cajero puede cobrarla."));  // nothing to print
    emit suspended();
    spawn(services.sync->refreshCount());
}

QCoro::Task<> SaleTicket::charge(std::vector<SellPaymentLine> payments, double change)
{
    if (m_charging || !canCharge()) co_return;
    const bool onCredit = m_cart.total() > 0.004 &&
                          std::all_of(payments.begin(), payments.end(), [](const SellPaymentLine &p) { return p.amount == 0; });
    if (onCredit && isFinalConsumer()) {
        // Someone must owe it: a sale left unpaid needs the customer who will pay it.
        setError(QStringLiteral("Para dejar una venta pendiente elige al cliente que la pagará; «Consumidor Final» no puede quedar debiendo."));
        co_return;
    }
    QPointer<SaleTicket> self(this);
    Services &services = m_services;
    m_charging = true;
    emit changed();
    setError({});

    SaleChoices choices{m_customer->id, m_agent, m_priceGroup};
    const std::optional<std::int64_t> held = m_heldId;
    SellInput sale = finalSale(m_cart, held ? std::nullopt : std::optional<std::int64_t>(m_reg.locationId), choices,
                               saleDateOf(services.clock->now()), payments, change);
    if (!held) {
        if (!m_saleKey) m_saleKey = newIdempotencyKey();
        sale.idempotency_key = m_saleKey;
    }
    ReceiptContext rc;
    rc.businessName = services.business().businessName();
    rc.locationName = m_reg.locationName;
    rc.dateStr = receiptDateOf(services.clock->now());
    rc.currency = services.business().currencySymbol();
    if (!m_customer->name.trimmed().isEmpty()) rc.customerName = m_customer->name;
    rc.options = m_methods;
    ReceiptData receipt = receiptFor(m_cart, rc, payments, change);
    // Taken now: the book gets the sale even if the screen goes away while it is sent.
    const OpenRegister reg = m_reg;
    LedgerEntry entry = entryOf(LedgerKind::Sale);
    entry.fromHold = held.has_value();
    for (const SellPaymentLine &p : payments)
        if (p.amount != 0) entry.tenders.push_back({p.method, static_cast<std::int64_t>(toCents(p.amount))});
    entry.changeCents = static_cast<std::int64_t>(toCents(change));

    Sell result;
    QString failure;
    bool refused = false;
    try {
        if (held) {
            result = co_await updateSell(*services.api, *services.logger, *held, std::move(sale));
        } else {
            result = co_await createSell(saleServices(), std::move(sale));
        }
    } catch (const ApiError &e) {
        // The server said no: nothing was recorded, so the next attempt is a sale of its own. A
        // 401 decided nothing about the sale: its key stays.
        refused = e.status != 401;
        failure = writeFailureText(std::current_exception(), QStringLiteral("No se pudo cobrar."));
    } catch (const WriteInDoubt &) {
        // A held sale is updated in place, without the outbox: its answer named no sale.
        failure = QStringLiteral("El servidor no confirmó el cobro; revisa la venta en la lista de ventas antes de cobrarla de nuevo.");
    } catch (...) {
        // Why this computer could not keep the sale; it may have reached the server, so its
        // key stays for the retry.
        failure = writeFailureText(std::current_exception(), QStringLiteral("No se pudo cobrar."));
    }
    if (failure.isEmpty() && services.ledger) {
        entry.offline = result.offline;
        services.ledger->record(reg, entry);
    }
    if (self && failure.isEmpty() && !result.offline) {
        // The server's stock of what was just sold has changed: the next read fetches it
        // instead of showing the figure from before the sale.
        const std::int64_t soldAt = services.clock->nowMs();
        for (const CartLine &line : m_cart.lines()) m_live->forget(line.variationId, soldAt);
    }
    if (failure.isEmpty() && !result.offline && result.id > 0) {
        try {
            co_await attachSaleToRegister(*services.api, result.id);
        } catch (...) {
            // The sale stands; only the register's summary misses it.
        }
    }
    if (!self) co_return;
    m_charging = false;
    if (refused) m_saleKey.reset();
    if (!failure.isEmpty()) {
        setError(failure);  // the ticket is kept for another try
        emit changed();
        co_return;
    }
    reset();
    m_lastReceipt = receipt;
    setSuccess(result.offline ? QStringLiteral("Venta guardada · se enviará al reconectar.")
               : onCredit     ? QStringLiteral("Venta registrada como pendiente de pago.")
                              : QStringLiteral("Venta cobrada con éxito."),
               true, change);
    emit changed();
    emit charged(held);
    const bool cash = std::any_of(payments.begin(), payments.end(),
                                  [](const SellPaymentLine &p) { return p.method == kCashMethod && p.amount > 0; });
    if (!self) co_return;
    if (cash) emit cashTaken();
    if (!self) co_return;
    co_await services.sync->refreshCount();
    if (!self) co_return;
    bool autoPrint = false;
    try {
        const QString key = STORE_KEYS.autoPrint;
        const Json value = co_await services.secureStore->get(key);
        autoPrint = value.is_boolean() ? value.get<bool>() : (value.is_string() && value.get<std::string>() == "true");
    } catch (...) {
    }
    if (autoPrint && self) emit printRequested(receipt);
}

QCoro::Task<> SaleTicket::chargeWithTerminal(Terminal terminal, double amount)
{
    if (m_terminalBusy) co_return;
    QPointer<SaleTicket> self(this);
    Services &services = m_services;
    setError({});
    m_terminalBusy = true;
    emit changed();
    QString failure;
    ChargeResult answer;
    try {
        TerminalCharge request;
        request.terminal_db_id = terminal.id;
        request.amount = amount;
        request.currency = QStringLiteral("GTQ");
        answer = co_await chargeTerminal(*services.api, request);
        if (!answer.success)
            failure = answer.message && !answer.message->isEmpty() ? *answer.message : QStringLiteral("La terminal rechazó el cobro.");
    } catch (...) {
        failure = writeFailureText(std::current_exception(), QStringLiteral("Error con la terminal."));
    }
    if (!self) co_return;
    m_terminalBusy = false;
    if (!failure.isEmpty()) setError(failure);
    emit changed();
    if (!failure.isEmpty()) co_return;
    // The card is settled: record the sale with the card part and cash for any rest.
    std::vector<SellPaymentLine> payments = terminalPayments(amount, m_cart.total(), m_methods);
    co_await charge(std::move(payments), 0);
}

QCoro::Task<> printRegisterReport(Services &services, RegisterReport report)
{
    const QString business = services.business().businessName();
    const QString currency = services.business().currencySymbol();
    ReceiptPrinter printer(services.secureStore.get(), services.host.printer.get(), services.logger.get());
    std::function<QString(PaperWidth, CodePage)> layout = [report = std::move(report), business, currency](PaperWidth paper,
                                                                                                          CodePage page) {
        return layoutRegisterReport(report, business, currency, charsPerLine(paper), page);
    };
    try {
        co_await printer.print(std::move(layout));
    } catch (...) {
        // Logged by the printer; the report stays in the register's book.
    }
}

void SaleTicket::voidTicket()
{
    if (!m_cart.empty()) record(LedgerKind::Void);
    reset();
}

RegisterReport SaleTicket::report() const
{
    const std::vector<LedgerEntry> entries = m_services.ledger ? m_services.ledger->entries(m_reg) : std::vector<LedgerEntry>{};
    return registerReport(m_reg, entries, m_services.clock->nowMs(), m_methods);
}

LedgerEntry SaleTicket::entryOf(LedgerKind kind) const
{
    LedgerEntry entry;
    entry.kind = kind;
    entry.at = m_services.clock->nowMs();
    entry.cashier = displayName(m_services.session->user());
    entry.totalCents = static_cast<std::int64_t>(toCents(m_cart.total()));
    return entry;
}

void SaleTicket::record(LedgerKind kind)
{
    if (m_services.ledger) m_services.ledger->record(m_reg, entryOf(kind));
}

QCoro::Task<> SaleTicket::closeRegister(std::int64_t countedCents, QString reason)
{
    if (!m_cart.empty() || m_closing) co_return;
    m_closing = true;
    emit changed();
    Services &services = m_services;
    const OpenRegister reg = m_reg;
    // The count goes into the book first: the Z report and the gate's "last close" read it from
    // there, whatever happens to the server's copy.
    LedgerEntry close = entryOf(LedgerKind::Close);
    close.totalCents = 0;
    close.countedCents = countedCents;
    close.reason = reason.trimmed();
    if (services.ledger) services.ledger->record(reg, close);
    const RegisterReport z = report();
    emit closing(z);
    if (reg.id) {
        try {
            // Queued behind the register's sales still waiting, so the server has them first.
            co_await closeCashRegister(saleServices(), *reg.id, fromCents(static_cast<double>(countedCents)), close.reason);
        } catch (...) {
            // The drawer is closed here whatever the server says; the ERP keeps its own books.
            services.logger->warn(QStringLiteral("pos"), QStringLiteral("El servidor no aceptó el cierre de caja"),
                                  Json{{"register", *reg.id}, {"error", writeFailureText(std::current_exception(), QString()).toStdString()}});
        }
    }
    // The screen showing this ticket is replaced once the store changes, and the ticket with it:
    // nothing of it is touched after.
    co_await services.pos->close();
}

} // namespace tdx
