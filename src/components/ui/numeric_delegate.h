#pragma once
// Paints figures of equal width, right-aligned, so amounts line up down a column. Inter's digits
// are proportional and this Qt has no switch for the font's tabular figures, so each digit is
// placed in a cell as wide as the widest digit.
#include <QFontMetrics>
#include <QStyledItemDelegate>

class QPainter;

namespace tdx {

// Width of `text` with every digit as wide as the widest one.
int tabularWidth(const QFont &font, const QString &text);
// Draws `text` that way inside `rect`, aligned as `alignment` says (left, right or centre).
void drawTabular(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &text);

class NumericDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tdx
