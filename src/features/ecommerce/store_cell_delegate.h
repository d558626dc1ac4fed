#pragma once
// Cells of the store's tables: a main line with a muted line under it, or a status chip in the
// status's colour.
#include <QStyledItemDelegate>

namespace tdx {

namespace storecell {
inline constexpr int SubRole = Qt::UserRole + 20;         // the muted second line
inline constexpr int ChipColourRole = Qt::UserRole + 21;  // CSS colour: the cell is a chip
inline constexpr int RightRole = Qt::UserRole + 22;       // true: right-aligned
} // namespace storecell

class StoreCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
