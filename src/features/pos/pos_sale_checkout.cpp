// Finishing a sale on the sale screen: suspending, retrieving a held sale, charging through the
// payment dialog or a card terminal, linking to the register, and the receipt.
#include "features/pos/pos_sale.h"

#include "components/ui/button.h"
#include "core/app_context.h"
#include "features/pos/customer_bar.h"
#include "features/pos/held_sales_button.h"
#include "features/pos/payment_modal.h"
#include "host/async.h"
#include "lib/config.h"
#include "lib/erp/catalog.h"
#include "lib/error_text.h"
#include "lib/money.h"
#include "lib/outbox.h"
#include "lib/pos/checkout.h"

#include <QLabel>

namespace tdx {

SaleServices PosSale::saleServices() const
{
    return SaleServices{m_ctx.api.get(), m_ctx.connectivity.get(), m_ctx.outbox.get(), m_ctx.secureStore.get(),
                        m_ctx.logger.get()};
}

std::vector<MethodOption> PosSale::methodOptions() const
{
    std::optional<LocationDetail> location;
    if (m_locationQuery && m_locationQuery->hasData()) {
        try {
            location = m_locationQuery->data().get<LocationDetail>();
        } catch (const std::exception &) {
        }
    }
    return methodOptionsFor(location);
}

std::vector<Terminal> PosSale::terminals() const
{
    if (!m_terminalsQuery || !m_terminalsQuery->hasData()) return {};
    try {
        const TerminalList list = m_terminalsQuery->data().get<TerminalList>();
        return list.enabled ? list.terminals : std::vector<Terminal>{};
    } catch (const std::exception &) {
        return {};
    }
}

QString PosSale::saleDate() const { return saleDateOf(m_ctx.clock->now()); }
QString PosSale::receiptDate() const { return receiptDateOf(m_ctx.clock->now()); }

QCoro::Task<> PosSale::suspend()
{
    const SaleTicket &t = *m_ticket;
    if (!t.customer() || t.cart().empty() || m_suspending || t.heldSaleId()) co_return;
    QPointer<PosSale> self(this);
    m_ticket->setError({});
    m_ticket->setSuccess({});
    m_suspending = true;
    m_suspendBtn->setLoading(true);
    SaleChoices choices{t.customer()->id, t.commissionAgent(), t.priceGroupId()};
    SellInput sale = suspendedSale(t.cart(), locationId(), choices, saleDate());
    QString failure;
    try {
        co_await createSell(saleServices(), std::move(sale));
    } catch (...) {
        // The server's refusal, or why this computer could not keep the sale.
        failure = writeFailureText(std::current_exception(), QStringLiteral("No se pudo suspender."));
    }
    if (!self) co_return;
    m_suspending = false;
    m_suspendBtn->setLoading(false);
    if (!failure.isEmpty()) {
        m_ticket->setError(failure);
        refreshTicket();
        co_return;
    }
    m_ticket->reset();
    m_ticket->setSuccess(QStringLiteral("Venta suspendida. Otro cajero puede cobrarla."));  // nothing to print
    m_held->refresh();
    spawn(m_ctx.sync->refreshCount());
    focusSearch();
}

void PosSale::retrieveHeldSale(const Sell &sale)
{
    m_ticket->resume(sale, *m_catalog);
    focusSearch();
}

void PosSale::openPayment()
{
    if (!m_ticket->customer() || m_ticket->cart().empty()) return;
    m_ticket->setError({});
    m_ticket->setSuccess({});
    m_payment->setCurrencySymbol(m_ctx.business().currencySymbol());
    m_payment->openFor(m_ticket->total(), methodOptions(), terminals());
}

QCoro::Task<> PosSale::charge(std::vector<SellPaymentLine> payments, double change)
{
    const SaleTicket &t = *m_ticket;
    if (m_charging || !t.customer() || t.cart().empty()) co_return;
    QPointer<PosSale> self(this);
    AppContext &ctx = m_ctx;
    m_charging = true;
    m_payment->setSubmitting(true);
    m_ticket->setError({});

    SaleChoices choices{t.customer()->id, t.commissionAgent(), t.priceGroupId()};
    const std::optional<std::int64_t> held = t.heldSaleId();
    SellInput sale = finalSale(t.cart(), held ? std::nullopt : std::optional<std::int64_t>(locationId()), choices,
                               saleDate(), payments, change);
    ReceiptContext rc;
    rc.businessName = ctx.business().businessName();
    rc.locationName = m_ticket->openRegister().locationName;
    rc.dateStr = receiptDate();
    rc.currency = ctx.business().currencySymbol();
    if (t.customer() && !t.customer()->name.trimmed().isEmpty()) rc.customerName = t.customer()->name;
    rc.options = methodOptions();
    ReceiptData receipt = receiptFor(t.cart(), rc, payments, change);

    Sell result;
    QString failure;
    try {
        if (held) {
            result = co_await updateSell(*ctx.api, *ctx.logger, *held, std::move(sale));
        } else {
            result = co_await createSell(saleServices(), std::move(sale));
        }
    } catch (...) {
        // The server's refusal, or why this computer could not keep the sale.
        failure = writeFailureText(std::current_exception(), QStringLiteral("No se pudo cobrar."));
    }
    if (self && failure.isEmpty() && !result.offline) {
        // The server's stock of what was just sold has changed: the next read fetches it
        // instead of showing the figure from before the sale.
        const std::int64_t soldAt = ctx.clock->nowMs();
        for (const CartLine &line : m_ticket->cart().lines()) m_ticket->liveStock()->forget(line.variationId, soldAt);
    }
    if (failure.isEmpty() && !result.offline && result.id > 0) {
        try {
            co_await attachSaleToRegister(*ctx.api, result.id);
        } catch (...) {
            // The sale stands; only the register's summary misses it.
        }
    }
    if (!self) co_return;
    m_charging = false;
    m_payment->setSubmitting(false);
    if (!failure.isEmpty()) {
        m_ticket->setError(failure);  // the dialog stays open and the cart is kept
        co_return;
    }
    m_payment->setOpen(false);
    m_ticket->reset();
    m_lastReceipt = receipt;
    m_ticket->setSuccess(result.offline ? QStringLiteral("Venta guardada · se enviará al reconectar.")
                              : QStringLiteral("Venta cobrada con éxito."),
               true);
    if (held) m_held->saleCharged(*held);
    refreshTicket();
    focusSearch();
    co_await ctx.sync->refreshCount();
    if (!self) co_return;
    bool autoPrint = false;
    try {
        const QString key = STORE_KEYS.autoPrint;
        const Json value = co_await ctx.secureStore->get(key);
        autoPrint = value.is_boolean() ? value.get<bool>() : (value.is_string() && value.get<std::string>() == "true");
    } catch (...) {
    }
    if (autoPrint && self) co_await printReceipt(receipt);
}

QCoro::Task<> PosSale::chargeWithTerminal(Terminal terminal, double amount)
{
    if (m_terminalBusy) co_return;
    QPointer<PosSale> self(this);
    AppContext &ctx = m_ctx;
    m_ticket->setError({});
    m_terminalBusy = true;
    m_payment->setSubmitting(true);
    QString failure;
    ChargeResult answer;
    try {
        TerminalCharge request;
        request.terminal_db_id = terminal.id;
        request.amount = amount;
        request.currency = QStringLiteral("GTQ");
        answer = co_await chargeTerminal(*ctx.api, request);
        if (!answer.success)
            failure = answer.message && !answer.message->isEmpty() ? *answer.message : QStringLiteral("La terminal rechazó el cobro.");
    } catch (...) {
        failure = writeFailureText(std::current_exception(), QStringLiteral("Error con la terminal."));
    }
    if (!self) co_return;
    m_terminalBusy = false;
    m_payment->setSubmitting(false);
    if (!failure.isEmpty()) {
        m_ticket->setError(failure);
        co_return;
    }
    // The card is settled: record the sale with the card part and cash for any rest.
    std::vector<SellPaymentLine> payments = terminalPayments(amount, m_ticket->total(), methodOptions());
    co_await charge(std::move(payments), 0);
}

QCoro::Task<> PosSale::printLastReceipt()
{
    if (!m_lastReceipt) co_return;
    const ReceiptData receipt = *m_lastReceipt;
    co_await printReceipt(receipt);
}

QCoro::Task<> PosSale::printReceipt(ReceiptData receipt)
{
    QPointer<PosSale> self(this);
    ReceiptPrinter printer(m_ctx.secureStore.get(), m_ctx.commands.get(), m_ctx.logger.get());
    QString failure;
    try {
        co_await printer.printReceipt(std::move(receipt));
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        failure = what.isEmpty() ? QStringLiteral("revisa que la impresora esté en línea") : what;
    } catch (...) {
        failure = QStringLiteral("revisa que la impresora esté en línea");
    }
    if (self && !failure.isEmpty()) m_ticket->setError(QStringLiteral("No se pudo imprimir: ") + failure);
}

} // namespace tdx
