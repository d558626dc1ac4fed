#pragma once
// "Saldo de antigüedad": what customers owe the business and what it owes its suppliers, per
// contact and by age, from the transactions themselves.
#include "components/ui/record_table_model.h"
#include "lib/ageing.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tdx {

struct AppContext;
class ContactDetailModal;
class DataTable;
class ErrorState;
class QueryObserver;

class AgeingScreen : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Receivable, Payable };
    explicit AgeingScreen(AppContext &ctx, QWidget *parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    const AgeingReport &report() const { return m_report; }
    DataTable *table() const { return m_table; }
    ContactDetailModal *account() const { return m_account; }
    ErrorState *errorState() const { return m_error; }
    bool showsError() const;
    QString bucketText(int bucket) const;
    QString tableTitle() const;

signals:
    // A contact's row was pressed: its account, as a customer or as a supplier.
    void contactChosen(std::int64_t contactId, const QString &name, bool supplier);

private:
    void refresh();
    QueryObserver *current() const;

    AppContext &m_ctx;
    Tab m_tab = Tab::Receivable;
    QLabel *m_lead;
    QPushButton *m_receivable, *m_payable;
    std::array<QLabel *, kAgeingBuckets> m_bucketLabels{};
    QLabel *m_tableTitle, *m_grandTotal;
    QStackedWidget *m_body;
    ErrorState *m_error;
    QWidget *m_errorPage;
    DataTable *m_table;
    RecordTableModel<CustomerAgeing> *makeModel(const QString &nameHeader);
    RecordTableModel<CustomerAgeing> *m_customers, *m_suppliers;
    QueryObserver *m_sells, *m_purchases;
    AgeingReport m_report;
    ContactDetailModal *m_account;
};

QWidget *makeAgeingScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
