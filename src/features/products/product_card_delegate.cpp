/*
 * Draws the cells of a product view from the roles of ProductListModel, without a widget for each
 * product. The size hint gives a cell of card plus gap and the painting takes the same gap off
 * again, so both have to use the same constants. Painting goes from top to bottom with pixel
 * offsets from the card's edges, and ends early for a placeholder row. On the bottom line the
 * stock chip is measured first, because the price gets the width the chip leaves.
 */
#include "features/products/product_card_delegate.h"

#include "components/ui/painted_text.h"
#include "components/ui/photo_cache.h"
#include "components/ui/theme_colors.h"
#include "features/products/product_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {

const QColor kPhotoBg(0x10, 0x13, 0x1a), kPhotoIcon(0x4a, 0x52, 0x63), kPrice(0x9d, 0x94, 0xff);

// The level arrives from the model as a plain int. Normal, and a number that matches no case, ends
// up Muted.
theme::Tone toneOf(int level)
{
    switch (StockLevel(level)) {
    case StockLevel::Out: return theme::Tone::Danger;
    case StockLevel::Low: return theme::Tone::Warning;
    case StockLevel::Normal: break;
    }
    return theme::Tone::Muted;
}

void fillRounded(QPainter *p, const QRectF &r, qreal radius, const QColor &c)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p->fillPath(path, c);
}

} // namespace

// The cache is kept as a plain pointer and is not deleted here. It may be null: cards then show
// the icon in place of a photo.
ProductCardDelegate::ProductCardDelegate(PhotoCache *photos, QObject *parent) : QStyledItemDelegate(parent), m_photos(photos) {}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The gap belongs to the cell, half of it on each side: 200 + 14 makes a cell 214 wide, 244 +
    // 14 one 258 high.
    return {kCardWidth + kGap, kCardHeight + kGap};
}

void ProductCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Needs a restore() on both ways out, the early one for placeholders too, or the pen and font
    // set here would carry over to the next cell.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
    const bool placeholder = index.data(ProductListModel::PlaceholderRole).toBool();
    // A loading card does not react to the mouse, though it can still get the focus border below.
    const bool hover = !placeholder && (option.state & QStyle::State_MouseOver);

    QPainterPath frame;
    // Half a pixel inwards puts the 1 pixel pen on pixel centres, so the border stays sharp and
    // inside the card.
    frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(frame, hover ? theme::kCardHover : theme::kCardBg);
    p->setPen(QPen(option.state & QStyle::State_HasFocus ? theme::kFocusBorder : theme::kBorder, 1));
    p->drawPath(frame);

    const QRect photo(card.left() + 10, card.top() + 10, card.width() - 20, 116);
    const int textLeft = card.left() + 12, textWidth = card.width() - 24;
    if (placeholder) {
        fillRounded(p, photo, 8, theme::kSkeleton);
        fillRounded(p, QRectF(textLeft, photo.bottom() + 14, textWidth * 0.85, 12), 4, theme::kSkeleton);
        fillRounded(p, QRectF(textLeft, photo.bottom() + 34, textWidth * 0.5, 10), 4, theme::kSkeleton);
        fillRounded(p, QRectF(textLeft, card.bottom() - 30, textWidth * 0.4, 14), 4, theme::kSkeleton);
        p->restore();
        return;
    }

    QPainterPath photoPath;
    photoPath.addRoundedRect(QRectF(photo), 8, 8);
    p->fillPath(photoPath, kPhotoBg);
    const QString url = index.data(ProductListModel::PhotoUrlRole).toString();
    QPixmap pix;
    if (!url.isEmpty() && m_photos) pix = m_photos->photo(url);
    if (!pix.isNull()) {
        // Keeps the proportions and leaves 4 pixels free on each side; a small photo is enlarged.
        // A frame of 180 x 116 leaves 172 x 108, so a 600 x 600 photo is drawn at 108 x 108.
        const QSize s = pix.size().scaled(photo.size() - QSize(8, 8), Qt::KeepAspectRatio);
        const QRect target(photo.center() - QPoint(s.width() / 2, s.height() / 2), s);
        p->setClipPath(photoPath);
        p->drawPixmap(target, pix);
        p->setClipping(false);
    } else {
        // No photo, still loading or failed: the same quiet icon.
        QFont icons(QStringLiteral("Material Icons"));
        icons.setPixelSize(44);
        p->setFont(icons);
        p->setPen(kPhotoIcon);
        p->drawText(photo, Qt::AlignCenter, QStringLiteral("inventory_2"));
    }

    QFont nf = option.font;
    nf.setPixelSize(13);
    nf.setWeight(QFont::Medium);
    p->setFont(nf);
    p->setPen(theme::kText);
    const QFontMetrics nfm(nf);
    // Room for two lines is kept even for a short name, so the SKU sits at the same height on each
    // card.
    drawTwoLines(p, QRect(textLeft, photo.bottom() + 10, textWidth, nfm.height() * 2), index.data(ProductListModel::NameRole).toString(), nf);

    QFont sf = option.font;
    sf.setPixelSize(11);
    p->setFont(sf);
    p->setPen(theme::kMuted);
    const QFontMetrics sfm(sf);
    const QString sku = index.data(ProductListModel::SkuRole).toString();
    p->drawText(QRect(textLeft, photo.bottom() + 12 + nfm.height() * 2, textWidth, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sfm.elidedText(sku.isEmpty() ? QString() : QStringLiteral("SKU %1").arg(sku), Qt::ElideRight, textWidth));

    // Bottom line: the price on the left, the stock chip on the right.
    const QRect bottom(textLeft, card.bottom() - 34, textWidth, 24);
    int chipWidth = 0;
    const QVariant level = index.data(ProductListModel::StockLevelRole);
    if (level.isValid()) {
        QFont cf = option.font;
        cf.setPixelSize(11);
        cf.setWeight(QFont::DemiBold);
        const QFontMetrics cfm(cf);
        const QString text = index.data(ProductListModel::StockTextRole).toString();
        // At most half the line, so the price keeps the rest. With a line of 176 the limit is 88:
        // a text of 50 gives a chip of 66, while one of 90 gets 88 and is elided to 80 below.
        chipWidth = std::min(cfm.horizontalAdvance(text) + 16, textWidth / 2);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 to end flush with
        // the line.
        const QRect chip(bottom.right() - chipWidth + 1, bottom.center().y() - 10, chipWidth, 20);
        const theme::ToneColors colours = theme::toneColors(toneOf(level.toInt()));
        QPainterPath pill;
        pill.addRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->fillPath(pill, colours.background);
        p->setPen(QPen(colours.border, 1));
        p->drawPath(pill);
        p->setFont(cf);
        p->setPen(colours.text);
        p->drawText(chip, Qt::AlignCenter, cfm.elidedText(text, Qt::ElideRight, chipWidth - 8));
    }
    QFont pf = option.font;
    pf.setPixelSize(15);
    pf.setWeight(QFont::Bold);
    p->setFont(pf);
    p->setPen(kPrice);
    // A chip of 66 takes 72 from the price, 6 of them as space between the two; without a chip the
    // price has the whole line.
    const QRect priceRect = bottom.adjusted(0, 0, -(chipWidth > 0 ? chipWidth + 6 : 0), 0);
    p->drawText(priceRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(pf).elidedText(index.data(ProductListModel::PriceTextRole).toString(), Qt::ElideRight, priceRect.width()));
    p->restore();
}

} // namespace tdx
