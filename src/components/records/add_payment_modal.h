#pragma once
// "Agregar pago": a payment against one pending sale or purchase. Shows what is still owed and
// the payments made, and sends the new one with its method and optional account. Without a
// server the payment is queued (with its idempotency key) and reported as registered.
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
    void openFor(std::int64_t transactionId);
    std::int64_t transactionId() const { return m_transactionId; }

    // What is still owed: total minus paid, 0 when not positive or unknown.
    double balanceDue() const;
    // The payment state of this opening is still being read.
    bool isReadingBalance() const;
    // The amount typed, when it reads as a number above 0.
    std::optional<double> amount() const;
    bool canRegister() const;
    // Registers the payment (the button).
    void submit();

    MoneyInput *amountInput() const { return m_amount; }
    Select *methodSelect() const { return m_method; }
    Select *accountSelect() const { return m_account; }
    Button *allButton() const { return m_all; }
    Button *registerButton() const { return m_register; }
    QString errorText() const;

signals:
    // The payment was sent or queued; the caller closes the dialog and reads its lists again.
    void paid(std::int64_t transactionId);

private:
    void refreshInfo();
    void refreshMethods();
    void refreshAccounts();
    void refreshButton();
    void setError(const QString &text);

    Services &m_services;
    std::int64_t m_transactionId = 0;
    std::optional<PaymentInfo> m_info;
    PaymentMethodCatalog m_methods;
    QString m_key;  // idempotency key of the payment being entered; new when it changes
    QueryObserver *m_infoQuery = nullptr;
    QueryObserver *m_methodsQuery = nullptr;
    QueryObserver *m_accountsQuery = nullptr;
    Mutation *m_mutation;
    QLabel *m_balance;
    Select *m_method;
    Select *m_account;
    MoneyInput *m_amount;
    Button *m_all;
    QLabel *m_error;
    QWidget *m_history;
    QVBoxLayout *m_historyLines;
    Button *m_cancel;
    Button *m_register;
};

} // namespace tdx
