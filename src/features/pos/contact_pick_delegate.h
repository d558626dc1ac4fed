#pragma once
// Paints one pickable contact: the name over a muted detail line, highlighted under the mouse.
#include <QStyledItemDelegate>

namespace tdx {

class ContactPickDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
