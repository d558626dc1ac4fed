/*
 * Declares a widget that moves between a list, a form and a confirmation, and holds the purchases
 * its row actions work on. showPage changes the page and page reads it back from the stack. The
 * accessors hand out the screen's own widgets, which callers may use but not delete.
 */
#pragma once
// "Compras": the recent purchases with their payment state, a purchase's detail, a payment on one
// not yet paid, and the form of a new purchase with its confirmation.
#include "components/page/list_page.h"
#include "lib/erp/purchases.h"

#include <QStackedWidget>
#include <QWidget>

class QLabel;

namespace tdx {

struct AppContext;
class AddPaymentModal;
class Button;
class NewPurchaseForm;
class QueryObserver;
class TransactionDetailModal;

class PurchasesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderRows = 5;
    explicit PurchasesScreen(AppContext &ctx, QWidget *parent = nullptr);

    enum class Page { List, Form, Done };
    Page page() const;
    void showPage(Page page);

    ListPage *listPage() const { return m_listPage; }
    TransactionListPanel *panel() const { return m_listPage->panel(); }
    const std::vector<Purchase> &purchases() const { return m_purchases; }
    Button *newPurchaseButton() const { return m_newPurchase; }
    // Null until the form page has been shown for the first time.
    NewPurchaseForm *form() const { return m_form; }
    QLabel *doneTotal() const { return m_doneTotal; }
    Button *backToListButton() const { return m_backToList; }
    TransactionDetailModal *detail() const { return m_detail; }
    AddPaymentModal *payment() const { return m_payment; }

    // The row is a position in purchases(); one outside the vector does nothing.
    void openPurchase(int row);
    void payPurchase(int row);

private:
    QWidget *buildDonePage();

    // Kept by reference and read in later callbacks, so the context must outlive the screen.
    AppContext &m_ctx;
    QStackedWidget *m_pages;
    ListPage *m_listPage;
    QWidget *m_donePage;
    Button *m_newPurchase;
    NewPurchaseForm *m_form = nullptr;
    QLabel *m_doneTotal;
    Button *m_backToList;
    std::vector<Purchase> m_purchases;
    TransactionDetailModal *m_detail;
    AddPaymentModal *m_payment;
};

QWidget *makePurchasesScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
