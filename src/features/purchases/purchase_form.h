#pragma once
// "Nueva compra": products chosen from the branch's catalogue on the left; branch, goods status,
// supplier, date, the lines and the purchase-wide charges on the right, with the totals as they
// will be. A purchase is never queued: without a server it fails, and the form keeps everything.
#include "components/page/error_line.h"
#include "components/ui/money_input.h"
#include "lib/erp/purchases.h"
#include "lib/purchase_totals.h"

#include <QWidget>

class QDateEdit;
class QLabel;

namespace tdx {

struct AppContext;
class BranchCatalog;
class Button;
class CatalogLinePicker;
class Input;
class Mutation;
class QueryObserver;
class Select;

class NewPurchaseForm : public QWidget {
    Q_OBJECT
public:
    explicit NewPurchaseForm(AppContext &ctx, QWidget *parent = nullptr);

    // The fields as values, and what they add up to.
    PurchaseForm values() const;
    PurchaseTotals totals() const;
    bool canRegister() const;
    void submit();
    // Back to an empty form (after a registered purchase).
    void reset();

    CatalogLinePicker *picker() const { return m_picker; }
    Select *branchSelect() const { return m_branch; }
    Select *supplierSelect() const { return m_supplier; }
    Select *statusSelect() const { return m_status; }
    Select *discountTypeSelect() const { return m_discountType; }
    MoneyInput *discountInput() const { return m_discount; }
    Select *taxSelect() const { return m_tax; }
    MoneyInput *shippingInput() const { return m_shipping; }
    Input *payTermInput() const { return m_payTerm; }
    Input *expenseConceptInput() const { return m_expenseConcept; }
    MoneyInput *expenseAmountInput() const { return m_expenseAmount; }
    MoneyInput *paidNowInput() const { return m_paidNow; }
    Input *notesInput() const { return m_notes; }
    Button *registerButton() const { return m_register; }
    Button *backButton() const { return m_back; }
    QString errorText() const;
    QString totalText() const;

signals:
    void back();
    // The purchase was registered; `total` is the total the form showed.
    void registered(double total);

private:
    void followBranch();
    void refreshSuppliers();
    void refreshTaxes();
    void refreshMethods();
    void refreshTotals();

    AppContext &m_ctx;
    BranchCatalog *m_catalog = nullptr;
    QMetaObject::Connection m_catalogLink;
    CatalogLinePicker *m_picker;
    Select *m_branch, *m_status, *m_supplier;
    QDateEdit *m_date;
    Select *m_discountType;
    MoneyInput *m_discount;
    Select *m_tax;
    MoneyInput *m_shipping;
    Input *m_payTerm;
    Select *m_payTermType;
    Input *m_expenseConcept;
    MoneyInput *m_expenseAmount;
    Input *m_shippingNote, *m_notes;
    Select *m_method;
    MoneyInput *m_paidNow;
    ErrorLine *m_error;
    QLabel *m_subtotal, *m_discountShown, *m_taxShown, *m_total;
    Button *m_back, *m_register;
    QueryObserver *m_suppliers, *m_taxes, *m_methods;
    std::vector<std::pair<std::int64_t, double>> m_taxRates;
    Mutation *m_mutation;
    NewPurchase m_sending;
};

} // namespace tdx
