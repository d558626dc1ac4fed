#pragma once
// The ticket of the sale screen, without any widget: the cart lines, the customer, the price
// group and commission agent, the stock guard that keeps a cashier from selling what the branch
// does not have, the held sale being charged and the messages for the cashier, and finishing the
// sale through the program's services: suspending it, charging it (also on a card terminal) and
// closing the register. PosSale shows it and hands it the cashier's actions; tests drive it
// without a window.
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/pos/pos_store.h"
#include "lib/pos/register_report.h"
#include "lib/pos/sale_catalog.h"
#include "lib/pos/tender.h"
#include "lib/print.h"

#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace tdx {

struct Services;

// "Sin stock suficiente de "<name>": <n> disponible(s)." with the whole units left, never below 0.
QString stockShortageText(const QString &name, double available);

// Prints a register's X or Z report on the device's receipt printer. A printer that fails is
// logged and the report stays on screen and in the book; nothing else depends on it.
QCoro::Task<> printRegisterReport(Services &services, RegisterReport report);

class SaleTicket : public QObject {
    Q_OBJECT
public:
    // `services` must outlive the ticket. Every sale of the ticket is made at the register's branch.
    SaleTicket(Services &services, OpenRegister reg, QObject *parent = nullptr);

    // ---- state ----
    const OpenRegister &openRegister() const { return m_reg; }
    const Cart &cart() const { return m_cart; }
    double total() const { return m_cart.total(); }
    std::vector<SellProductLine> productLines() const;
    const std::optional<Contact> &customer() const { return m_customer; }
    // The customer was picked by the cashier or came with a retrieved sale: not the default one.
    bool customerChosen() const { return m_customerChosen; }
    std::optional<long long> priceGroupId() const { return m_priceGroup; }
    std::optional<long long> commissionAgent() const { return m_agent; }
    // The held sale the ticket is charging, if it came from one.
    std::optional<std::int64_t> heldSaleId() const { return m_heldId; }
    // The receipt of the last sale charged, for printing it again.
    const std::optional<ReceiptData> &lastReceipt() const { return m_lastReceipt; }
    const QString &errorText() const { return m_error; }
    const QString &successText() const { return m_success; }
    // The success message is about a sale with a receipt, so printing it is offered beside it.
    bool successPrintable() const { return m_printable; }
    // The cash handed back by the sale the success line speaks of (0 when none).
    double successChange() const { return m_successChange; }
    // The business does not allow overselling: an add waits for the stock figure.
    bool strictMode() const { return m_strict; }
    // What sales queued offline take of each variation (see reservedOfflineStock).
    const Json &reserved() const { return m_reserved; }
    // The server's stock readings, shared with whatever shows the products' badges.
    const std::shared_ptr<LiveStock> &liveStock() const { return m_live; }
    // A customer and at least one line: the sale can be charged.
    bool canCharge() const { return m_customer.has_value() && !m_cart.empty(); }
    // Chargeable, not a held sale already and not being suspended.
    bool canSuspend() const { return canCharge() && !m_suspending && !m_heldId; }
    bool isSuspending() const { return m_suspending; }
    // A charge or a card terminal is on its way.
    bool isPaying() const { return m_charging || m_terminalBusy; }
    bool isClosing() const { return m_closing; }

    // ---- what the screen reads from the server and hands on ----
    void setStrictMode(bool strict);
    void setReserved(Json reserved);
    // The business has price groups: a customer's group then applies when the customer is set.
    void setPriceGroupsOffered(bool offered);
    // The branch's payment methods, for the receipt and for the cash rest of a terminal charge.
    void setMethodOptions(std::vector<MethodOption> options);

    // ---- actions ----
    // One unit of the product's first variation, through the stock guard. Resolves when the cart
    // has (or has not) changed.
    QCoro::Task<> addProduct(Product product);
    // A quantity of 0 or less removes the line. Only a raise goes through the guard.
    QCoro::Task<> changeQty(long long variationId, double qty);
    // The customer as it is; the customer's price group applies when the business has groups.
    void setCustomer(const std::optional<Contact> &contact);
    // The cashier's choice of customer.
    void chooseCustomer(const Contact &contact);
    // The final consumer every new ticket starts with (the current ticket too, while it has none).
    void setDefaultCustomer(const std::optional<Contact> &contact);
    // The ticket is for the final consumer: the default customer, or one named like it.
    bool isFinalConsumer() const;
    // None or group 0: default prices. A change prices every line again.
    void setPriceGroup(std::optional<long long> groupId);
    void setCommissionAgent(std::optional<long long> userId);
    // A held sale back in the ticket: its lines (catalog products where the catalog has them),
    // its customer, and its id, so charging it updates that sale instead of making another.
    void resume(const Sell &sale, const CatalogIndex &catalog);
    // An empty ticket, no held sale, no error. The customer and the price group stay.
    void reset();
    void setError(const QString &text);
    void setSuccess(const QString &text, bool printable = false, double change = 0);

    // ---- finishing the sale ----
    // Sends the ticket as a suspended draft of the branch for any cashier to charge later.
    QCoro::Task<> suspend();
    // Records the sale with these payments (none: a sale on credit). A held sale is updated and
    // made final; a new one may wait in the queue while the server is away. A failure keeps the
    // ticket and says why.
    QCoro::Task<> charge(std::vector<SellPaymentLine> payments, double change);
    // Charges `amount` on the card terminal, then records the sale with that card line and cash
    // for the rest.
    QCoro::Task<> chargeWithTerminal(Terminal terminal, double amount);
    // Cancels the ticket: a ticket with lines is counted as cancelled in the register's book.
    void voidTicket();
    // Closes the register once the ticket is empty: the count (and the reason for a difference)
    // goes into the register's book, then to the server (queued behind the register's sales when
    // they wait), and the register closes here whatever the server says.
    QCoro::Task<> closeRegister(std::int64_t countedCents = 0, QString reason = {});
    // The register's X report now (a Z report once closed), from its book on this machine.
    RegisterReport report() const;

signals:
    // The lines, the customer, the price group or agent, the held sale, the last receipt, or
    // whether a suspend, a charge or the closing is on its way changed.
    void changed();
    // The error or the success message changed.
    void messageChanged();
    // What the products' badges show may differ: a stock reading landed or the price group changed.
    void figuresChanged();
    // The ticket went to the server as a held sale and was emptied.
    void suspended();
    // A sale was recorded and the ticket emptied; `heldId`: the held sale it finished, if any.
    void charged(std::optional<std::int64_t> heldId);
    // The sale just recorded was paid, at least in part, in cash: the drawer has money to take.
    void cashTaken();
    // The business prints every receipt on charging: this one is ready for the printer.
    void printRequested(const ReceiptData &receipt);
    // The register is closing with this Z report (its count in the book), just before the
    // ticket goes away.
    void closing(const tdx::RegisterReport &report);

private:
    StockServices stockServices() const;
    // An entry of the register's book for the ticket as it stands, by the signed-in cashier.
    LedgerEntry entryOf(LedgerKind kind) const;
    void record(LedgerKind kind);
    SaleServices saleServices() const;
    void refreshStockInBackground(const Product &product);

    Services &m_services;
    OpenRegister m_reg;
    Cart m_cart;
    std::optional<Contact> m_customer;
    std::optional<Contact> m_defaultCustomer;  // "Consumidor Final": where every ticket starts
    bool m_customerChosen = false;
    std::optional<long long> m_priceGroup;
    std::optional<long long> m_agent;
    std::optional<std::int64_t> m_heldId;
    // The idempotency key of the sale being charged, kept from the first attempt until the sale
    // is settled, queued or voided: a retry after an attempt that may have reached the server
    // (no answer, then no room to queue it) is the same sale to the server, never a second one.
    std::optional<QString> m_saleKey;
    std::optional<ReceiptData> m_lastReceipt;
    std::vector<MethodOption> m_methods;
    bool m_suspending = false, m_charging = false, m_terminalBusy = false, m_closing = false;
    bool m_strict = false;
    bool m_groupsOffered = false;
    std::shared_ptr<LiveStock> m_live = std::make_shared<LiveStock>();
    Json m_reserved = Json::object();
    QString m_error, m_success;
    bool m_printable = false;
    double m_successChange = 0;
};

} // namespace tdx
