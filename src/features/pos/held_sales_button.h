#pragma once
// The header button for sales suspended at this branch, with a count badge from the last list it
// read, and the "Ventas suspendidas" dialog that lists them for charging.
#include "lib/erp/sales.h"
#include "lib/owned_task.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QToolButton>

class QLabel;
class QListView;
class QStackedWidget;

namespace tdx {

struct AppContext;
class Modal;
class QueryObserver;

class HeldSalesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, DetailRole, TotalTextRole };
    using QAbstractListModel::QAbstractListModel;
    void setSales(std::vector<Sell> sales, QString currencySymbol);
    const std::vector<Sell> &sales() const { return m_sales; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<Sell> m_sales;
    QString m_symbol;
};

class HeldSaleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 62;
    using QStyledItemDelegate::QStyledItemDelegate;
    // Where the row's "Cobrar" button sits.
    static QRect chargeRect(const QRect &row);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
signals:
    void chargeClicked(int row);
};

class HeldSalesButton : public QToolButton {
    Q_OBJECT
public:
    HeldSalesButton(AppContext &ctx, long long locationId, QWidget *parent = nullptr);

    void openDialog();
    // Takes up the held sale of the dialog's row (its "Cobrar" button, or Enter on it).
    void chargeRow(int row);
    // Reads the list again in the background for the badge (a sale was just suspended here).
    void refresh();
    // A held sale was charged here: it leaves the badge at once, then the list is read again.
    void saleCharged(std::int64_t saleId);
    Modal *dialog() const { return m_dialog; }
    HeldSalesModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    int badgeCount() const { return m_count; }

signals:
    void retrieveRequested(const tdx::Sell &sale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OwnedTask readHeldSales();
    void onListChanged();
    void showSales(std::vector<Sell> sales);
    void closeDialog();

    AppContext &m_ctx;
    long long m_locationId;
    int m_count = 0;
    Modal *m_dialog;
    QStackedWidget *m_stack;
    QListView *m_list;
    QLabel *m_empty;
    HeldSalesModel *m_model;
    QueryObserver *m_query = nullptr;
};

} // namespace tdx
