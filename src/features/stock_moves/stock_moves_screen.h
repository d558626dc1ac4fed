#pragma once
// "Ajuste de stock" and "Transferencias": the recent adjustments (or transfers), a record's
// detail in the shared transaction dialog, and the form of a new one in place of the list.
#include "components/page/list_page.h"
#include "features/stock_moves/stock_move_rows.h"

#include <QStackedWidget>
#include <QWidget>

namespace tdx {

struct AppContext;
class Button;
class StockMoveForm;
class TransactionDetailModal;

class StockMovesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaceholderRows = 4;
    StockMovesScreen(AppContext &ctx, StockMoveKind kind, QWidget *parent = nullptr);

    enum class Page { List, Form };
    Page page() const;
    void showPage(Page page);

    StockMoveKind kind() const { return m_kind; }
    ListPage *listPage() const { return m_listPage; }
    TransactionListPanel *panel() const { return m_listPage->panel(); }
    Button *newButton() const { return m_new; }
    StockMoveForm *form() const { return m_form; }
    TransactionDetailModal *detail() const { return m_detail; }
    int recordCount() const { return m_kind == StockMoveKind::Adjustment ? int(m_adjustments.size()) : int(m_transfers.size()); }

    void openRecord(int row);

private:
    AppContext &m_ctx;
    StockMoveKind m_kind;
    QStackedWidget *m_pages;
    ListPage *m_listPage;
    Button *m_new;
    StockMoveForm *m_form = nullptr;
    std::vector<StockAdjustment> m_adjustments;
    std::vector<StockTransfer> m_transfers;
    TransactionDetailModal *m_detail;
};

QWidget *makeStockAdjustmentScreen(AppContext &ctx, QWidget *parent);
QWidget *makeStockTransferScreen(AppContext &ctx, QWidget *parent);

} // namespace tdx
