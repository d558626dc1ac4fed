#pragma once
// A contact's account: what they owe or are owed, their profile, their history of the last two
// years and the products they buy most. Any transaction with an open balance is paid from here.
#include "components/ui/modal.h"
#include "lib/contact_account.h"
#include "lib/erp/contacts.h"

#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tdx {

class AddPaymentModal;
class Button;
class ProductLookup;
class QueryObserver;
struct Services;

class ContactDetailModal : public Modal {
    Q_OBJECT
public:
    ContactDetailModal(QWidget *anchor, Services &services);

    // Opens on a contact (at least its id and name) as a customer or as a supplier; "Editar"
    // shows only when `editable`.
    void openFor(Contact contact, bool supplier, bool editable);
    void close();

    const Contact &contact() const { return m_shown; }
    const AccountSummary &summary() const { return m_summary; }
    // "Más comprados" as shown: a product's name once read, "#" and its id until then.
    QString mostBoughtText() const;
    bool isLoadingHistory() const;
    QString dueText() const;
    // The profile's rows as shown: label and value.
    std::vector<std::pair<QString, QString>> profile() const { return m_profile; }
    Button *editButton() const { return m_edit; }
    AddPaymentModal *payment() const { return m_payment; }
    void pay(std::int64_t transactionId);

signals:
    // "Editar": the contact as it was given.
    void editRequested(const tdx::Contact &contact);

private:
    void refresh();
    void refreshHistory();
    void showMostBought();

    Services &m_services;
    Contact m_given, m_shown;
    bool m_supplier = false;
    QueryObserver *m_full = nullptr, *m_fields = nullptr, *m_history = nullptr;
    AccountSummary m_summary;
    std::vector<std::pair<QString, QString>> m_profile;
    QLabel *m_contactLines, *m_dueLabel, *m_due, *m_totalFigure, *m_countLabel, *m_countFigure;
    QWidget *m_dueBox;
    QGridLayout *m_profileGrid;
    QWidget *m_mostBought;
    QLabel *m_mostBoughtText;
    ProductLookup *m_products;
    QVBoxLayout *m_movements;
    Button *m_edit;
    AddPaymentModal *m_payment;
};

} // namespace tdx
