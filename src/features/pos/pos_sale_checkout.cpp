// Finishing a sale on the sale screen: retrieving a held sale, the payment dialog with the
// branch's methods and terminals, and printing the receipt. The ticket records the sale.
#include "features/pos/pos_sale.h"

#include "core/app_context.h"
#include "features/pos/payment_modal.h"
#include "lib/erp/catalog.h"
#include "lib/pos/checkout.h"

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

void PosSale::retrieveHeldSale(const Sell &sale)
{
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

} // namespace tdx
