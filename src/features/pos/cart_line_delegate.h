#pragma once
// Paints a ticket line (name, "{price} c/u", minus, quantity, plus, trash, line total) and turns
// clicks on its buttons into quantity changes.
#include <QStyledItemDelegate>

namespace tdx {

class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 58;
    enum class Part { Minus, Plus, Trash };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a button of the row sits; tests click there.
    static QRect partRect(const QRect &row, Part part);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void partClicked(long long variationId, tdx::CartLineDelegate::Part part);
};

} // namespace tdx
