// Finishing a sale on the sale screen: retrieving a held sale, the payment dialog with the
// branch's methods and terminals, printing the receipt and opening the cash drawer.
// The ticket records the sale.
#include "features/pos/pos_sale.h"

#include "core/app_context.h"
#include "features/pos/close_register_modal.h"
#include "features/pos/customer_display.h"
#include "features/pos/payment_modal.h"
#include "lib/erp/catalog.h"
#include "lib/config.h"
#include "lib/pos/checkout.h"
#include "lib/secure_store.h"

#include <QToolButton>

namespace tdx {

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

void PosSale::openClose()
{
    if (!m_ticket->cart().empty() || m_ticket->isClosing()) return;
    m_closeModal->openFor(m_ticket->report(), m_ctx.business().currencySymbol());
}

QCoro::Task<> PosSale::retrieveHeldSale(Sell sale)
{
    QPointer<PosSale> self(this);
    if (!m_ticket->cart().empty()) {
        // The sale in progress is never thrown away: it is held first, and a failure to hold it
        // keeps it on the screen instead of the other one.
        if (!m_ticket->canSuspend()) {
            m_ticket->setError(QStringLiteral("Cobra o cancela la venta en curso antes de retomar otra suspendida."));
            co_return;
        }
        co_await m_ticket->suspend();
        if (!self || !m_ticket->cart().empty()) co_return;
    }
    m_ticket->resume(sale, *m_catalog);
    focusSearch();
}

void PosSale::openPayment()
{
    if (!m_ticket->canCharge()) return;
    m_ticket->setError({});
    m_ticket->setSuccess({});
    m_payment->setCurrencySymbol(m_ctx.business().currencySymbol());
    m_payment->openFor(m_ticket->total(), methodOptions(), terminals());
}

QCoro::Task<> PosSale::printLastReceipt()
{
    if (!m_ticket->lastReceipt()) co_return;
    const ReceiptData receipt = *m_ticket->lastReceipt();
    co_await printReceipt(receipt);
}

QCoro::Task<> PosSale::printReceipt(ReceiptData receipt)
{
    QPointer<PosSale> self(this);
    ReceiptPrinter printer(m_ctx.secureStore.get(), m_ctx.host.printer.get(), m_ctx.logger.get());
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

QCoro::Task<> PosSale::openDrawer(bool byHand)
{
    QPointer<PosSale> self(this);
    ReceiptPrinter printer(m_ctx.secureStore.get(), m_ctx.host.printer.get(), m_ctx.logger.get());
    // The setting as the screen shows it (the button is there only when it is on), so a sale
    // made just before it was turned off or on follows what the cashier saw.
    if (!m_drawerOn) co_return;
    QString failure;
    try {
        // Logged by the printer; a sale that went through is never undone by its drawer.
        co_await printer.openDrawer();
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        failure = what.isEmpty() ? QStringLiteral("revisa que la impresora esté en línea") : what;
    } catch (...) {
        failure = QStringLiteral("revisa que la impresora esté en línea");
    }
    if (self && byHand && !failure.isEmpty()) m_ticket->setError(QStringLiteral("No se pudo abrir el cajón: ") + failure);
}

OwnedTask PosSale::readDrawerSetting()
{
    SecureStore *store = m_ctx.secureStore.get();
    bool enabled = true;
    try {
        enabled = cashDrawerFromSetting(co_await store->get(STORE_KEYS.cashDrawer));
    } catch (...) {
        // An unreadable setting is the default: the drawer is on.
    }
    m_drawerOn = enabled;
    m_drawerBtn->setVisible(enabled);
}

CustomerDisplay *PosSale::customerDisplay() const { return m_display; }

OwnedTask PosSale::readDisplaySetting()
{
    SecureStore *store = m_ctx.secureStore.get();
    Json enabled, screen;
    try {
        enabled = co_await store->get(STORE_KEYS.customerDisplay);
        screen = co_await store->get(STORE_KEYS.customerDisplayScreen);
    } catch (...) {
        // An unreadable setting is the default: no customer display.
    }
    const bool on = enabled == Json(true) || enabled == Json("true");
    delete m_display;  // placed again from scratch when the screen changes
    if (!on) co_return;
    m_display = new CustomerDisplay(m_ticket, m_ctx.business().businessName(), m_ctx.business().currencySymbol(), this);
    m_display->showOn(screen.is_string() ? QString::fromStdString(screen.get<std::string>()) : QString());
}

} // namespace tdx
