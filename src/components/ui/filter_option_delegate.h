#pragma once
// One option row of a FilterPicker: the name indented by its level, a check on the selected one.
#include <QStyledItemDelegate>

namespace tdx {

class FilterOptionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
