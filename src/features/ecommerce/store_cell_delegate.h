#pragma once
// Cells of the store's tables: a main line with a muted line under it, or a status chip in the
// status's colour. A numeric delegate, so the table keeps it on its right-aligned columns, whose
// figures it draws of equal width.
#include "components/ui/numeric_delegate.h"

namespace tdx {

namespace storecell {
inline constexpr int SubRole = Qt::UserRole + 20;         // the muted second line
inline constexpr int ChipColourRole = Qt::UserRole + 21;  // CSS colour: the cell is a chip
inline constexpr int RightRole = Qt::UserRole + 22;       // true: right-aligned
inline constexpr int ThumbRole = Qt::UserRole + 23;       // a picture drawn 40 px high, centred
} // namespace storecell

class StoreCellDelegate : public NumericDelegate {
    Q_OBJECT
public:
    using NumericDelegate::NumericDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
