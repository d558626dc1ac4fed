/*
 * Paints a drop-down row of fixed height from the roles of ProductGridModel. The price is measured
 * first, and the name and SKU lines get the width it leaves.
 */
#include "features/pos/product_row_delegate.h"

#include "features/pos/product_grid_model.h"

#include <QPainter>

namespace tdx {

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void ProductRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view's painter goes on to other rows, so the fonts and pens set here must not outlast
    // this one.
    p->save();
    const QRect r = option.rect;
    // The keyboard's highlight (Enter takes that row) shows stronger than the mouse's.
    if (option.state & QStyle::State_Selected) p->fillRect(r, QColor(0x2d, 0x28, 0x5e));
    else if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor(0x23, 0x29, 0x35));
    QFont nf = option.font;
    nf.setPixelSize(13);
    nf.setWeight(QFont::Medium);
    QFont sf = option.font;
    sf.setPixelSize(11);
    QFont pf = option.font;
    pf.setPixelSize(13);
    pf.setWeight(QFont::Bold);

    const QString price = index.data(ProductGridModel::PriceTextRole).toString();
    const int priceW = QFontMetrics(pf).horizontalAdvance(price) + 12;
    const bool out = index.data(ProductGridModel::OutOfStockRole).toBool();
    // With a price 50 px wide, priceW is 62, and a 300 px row leaves 300 - 62 - 20 = 218 px for
    // the text, which ends just short of the price box.
    const QRect text(r.left() + 10, r.top() + 4, r.width() - priceW - 20, r.height() - 8);
    p->setFont(nf);
    p->setPen(QColor(0xe6, 0xe8, 0xee));
    p->drawText(QRect(text.left(), text.top(), text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nf).elidedText(index.data(ProductGridModel::NameRole).toString(), Qt::ElideRight, text.width()));
    p->setFont(sf);
    p->setPen(QColor(0x8b, 0x93, 0xa3));
    QString sub = index.data(ProductGridModel::SkuRole).toString();
    // The 16 px line starts 19 px down and ends at 35, inside the 36 px that a 44 px row leaves
    // after its margins.
    p->drawText(QRect(text.left(), text.top() + 19, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, sub);
    if (out) {
        const int skuW = QFontMetrics(sf).horizontalAdvance(sub);
        p->setPen(QColor(0xff, 0x9a, 0xa2));
        // Follows the measured SKU with a 10 px gap, or starts at the left edge when there is no
        // SKU.
        p->drawText(QRect(text.left() + skuW + (sub.isEmpty() ? 0 : 10), text.top() + 19, 80, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Agotado"));
    }
    p->setFont(pf);
    p->setPen(QColor(0x9d, 0x94, 0xff));
    p->drawText(QRect(r.right() - priceW - 6, r.top(), priceW, r.height()), Qt::AlignRight | Qt::AlignVCenter, price);
    p->restore();
}

} // namespace tdx
