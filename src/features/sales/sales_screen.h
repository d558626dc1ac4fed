#pragma once
// "Ventas": the last week's sales, a search that also finds an older sale by its number, a
// sale's detail and a payment on one not yet paid.
#include "components/page/list_page.h"
#include "lib/erp/sales.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace tdx {

struct AppContext;
class AddPaymentModal;
class Button;
class Input;
class ListPage;
class QueryObserver;
class TransactionDetailModal;

class SalesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderRows = 6;
    explicit SalesScreen(AppContext &ctx, QWidget *parent = nullptr);

    ListPage *listPage() const { return m_page; }
    TransactionListPanel *panel() const { return m_page->panel(); }
    Input *search() const { return m_search; }
    Button *newSaleButton() const { return m_newSale; }
    // The sales shown, in order.
    const std::vector<Sell> &shown() const { return m_shown; }
    TransactionDetailModal *detail() const { return m_detail; }
    AddPaymentModal *payment() const { return m_payment; }

    void openSale(int row);
    void paySale(int row);

private:
    std::vector<TransactionRow> rowsShown();
    void followSearch();

    AppContext &m_ctx;
    Input *m_search;
    Button *m_newSale;
    ListPage *m_page;
    QueryObserver *m_byId = nullptr;
    std::vector<Sell> m_listed;
    std::vector<Sell> m_shown;
    TransactionDetailModal *m_detail;
    AddPaymentModal *m_payment;
};

QWidget *makeSalesScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
