#pragma once
// Paints one event-log row: time (muted), level (in its colour), scope, message (elided).
#include <QStyledItemDelegate>

namespace tdx {

class LogLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
