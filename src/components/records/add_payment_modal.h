#pragma once
// "Agregar pago": a payment against one pending sale or purchase. Shows what is still owed and
// the payments made, and sends the new one with its method and optional account. Without a
// server, or without an answer that names it, the payment is queued (with its idempotency key)
// and the dialog says it will be sent.
#include "components/page/error_line.h"
#include "components/ui/modal.h"
#include "components/ui/money_input.h"
#include "lib/erp/commerce_records.h"
#include "lib/schemas.h"

#include <cstdint>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tdx {

class Button;
class Input;
class Mutation;
class QueryObserver;
class Select;
struct Services;

class AddPaymentModal : public Modal {
    Q_OBJECT
public:
    AddPaymentModal(QWidget *anchor, Services &services);

    // Opens for one transaction: the amount and error are emptied and its payment state read afresh.
    // `saved`: what the caller's last copy says of the transaction (a list read offline), shown
    // only when the balance cannot be read for lack of a connection.
    void openFor(std::int64_t transactionId, std::optional<PaymentInfo> saved = std::nullopt);
    // The balance shown comes from that saved copy.
    bool showsSavedBalance() const { return m_fromSaved; }
    std::int64_t transactionId() const { return m_transactionId; }

    // What is still owed: total minus paid, 0 when not positive or unknown.
    double balanceDue() const;
    // The payment state of this opening is still being read.
    bool isReadingBalance() const;
    // The amount typed, when it reads as a number that is at least one cent once rounded.
    std::optional<double> amount() const;
    bool canRegister() const;
    // Registers the payment (the button). An amount above what is still owed is registered only
    // when asked for twice: the first press says so and waits.
    void submit();

    MoneyInput *amountInput() const { return m_amount; }
    Select *methodSelect() const { return m_method; }
    Select *accountSelect() const { return m_account; }
    Button *allButton() const { return m_all; }
    Button *registerButton() const { return m_register; }
    QString errorText() const;
    // "Pago guardado · se enviará al reconectar." after a payment went to the queue; empty when
    // hidden.
    QString noticeText() const;

signals:
    // The server recorded the payment; the caller closes the dialog and reads its lists again. A
    // payment kept in the queue instead leaves the dialog open with noticeText().
    void paid(std::int64_t transactionId);

private:
    void refreshInfo();
    void refreshMethods();
    void refreshAccounts();
    void refreshButton();

    Services &m_services;
    std::int64_t m_transactionId = 0;
    std::optional<PaymentInfo> m_info;
    std::optional<PaymentInfo> m_saved;
    bool m_fromSaved = false;
    QLabel *m_balanceLabel = nullptr;
    PaymentMethodCatalog m_methods;
    QString m_key;  // idempotency key of the payment being entered; new when it changes
    // The amount (in cents) the person confirmed to register above the balance; cleared when
    // the amount changes.
    std::optional<double> m_overConfirmed;
    QueryObserver *m_infoQuery = nullptr;
    QueryObserver *m_methodsQuery = nullptr;
    QueryObserver *m_accountsQuery = nullptr;
    Mutation *m_mutation;
    QLabel *m_balance;
    Select *m_method;
    Select *m_account;
    MoneyInput *m_amount;
    Button *m_all;
    ErrorLine *m_error;
    QLabel *m_notice;
    QWidget *m_history;
    QVBoxLayout *m_historyLines;
    Button *m_cancel;
    Button *m_register;
};

} // namespace tdx
