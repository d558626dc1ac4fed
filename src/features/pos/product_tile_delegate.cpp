/*
 * Paints a product tile from the roles of ProductGridModel, back to front: frame, photo, badge,
 * name and price. The badge must come after the photo it overlaps. One out-of-stock flag, read at
 * the start, sets the dimming and the badge and name colours.
 */
#include "features/pos/product_tile_delegate.h"

#include "components/ui/painted_text.h"
#include "components/ui/photo_cache.h"
#include "features/pos/product_grid_model.h"

#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
const QColor kTileBg(0x1a, 0x1f, 0x29), kTileHover(0x20, 0x26, 0x33), kTileBorder(0x2a, 0x31, 0x3f);
const QColor kTilePhotoBg(0x12, 0x16, 0x1e), kTileText(0xe6, 0xe8, 0xee), kTileMuted(0x8b, 0x93, 0xa3);
const QColor kAccent(0x9d, 0x94, 0xff), kOk(0x1f, 0x6f, 0x4a), kOkText(0xb7, 0xf0, 0xcf);
const QColor kOut(0x6e, 0x24, 0x2b), kOutText(0xff, 0xc2, 0xc7);

} // namespace

// The cache may be null: a product with a photo URL then shows just the empty photo area.
ProductTileDelegate::ProductTileDelegate(PhotoCache *photos, QObject *parent)
    : QStyledItemDelegate(parent), m_photos(photos)
{
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The gap is part of the cell, 174 by 206 px, and paint() takes it off again, so both must use
    // kGap alike.
    return {kTileWidth + kGap, kTileHeight + kGap};
}

void ProductTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Takes 5 px off each side, which leaves neighbouring tiles 10 px apart.
    const QRect tile = option.rect.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
    const bool hover = option.state & QStyle::State_MouseOver;
    const bool out = index.data(ProductGridModel::OutOfStockRole).toBool();

    QPainterPath frame;
    // The half-pixel inset centres the 1 px border on whole pixels; on the edge itself,
    // antialiasing would smear it over two.
    frame.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(frame, hover ? kTileHover : kTileBg);
    p->setPen(QPen(option.state & QStyle::State_HasFocus ? kAccent : kTileBorder, 1));
    p->drawPath(frame);

    // Photo area.
    const QRect photo(tile.left() + 8, tile.top() + 8, tile.width() - 16, 100);
    QPainterPath photoPath;
    photoPath.addRoundedRect(QRectF(photo), 8, 8);
    p->fillPath(photoPath, kTilePhotoBg);
    const QString url = index.data(ProductGridModel::PhotoUrlRole).toString();
    if (url.isEmpty()) {
        QFont icons(QStringLiteral("Material Icons"));
        icons.setPixelSize(40);
        p->setFont(icons);
        p->setPen(out ? kTileBorder : QColor(0x4a, 0x52, 0x63));
        // The icon font turns this name into a single glyph by ligature; without that font the
        // word itself would be drawn.
        p->drawText(photo, Qt::AlignCenter, QStringLiteral("inventory_2"));
    } else if (m_photos) {
        const QPixmap pix = m_photos->photo(url);
        if (!pix.isNull()) {
            // Fits the photo into 140 by 92 px, enlarging small ones too: a 400 by 400 picture and
            // a 20 by 20 one both become 92 by 92.
            const QSize s = pix.size().scaled(photo.size() - QSize(8, 8), Qt::KeepAspectRatio);
            const QRect target(photo.center() - QPoint(s.width() / 2, s.height() / 2), s);
            p->setOpacity(out ? 0.35 : 1.0);
            p->setClipPath(photoPath);
            p->drawPixmap(target, pix);
            p->setClipping(false);
            // Without this the badge, name and price of an out-of-stock product would fade along
            // with its photo.
            p->setOpacity(1.0);
        }
        // Loading or failed: left blank.
    }

    // Availability badge over the photo's corner.
    const QString badge = index.data(ProductGridModel::BadgeTextRole).toString();
    // The text is empty for an untracked product or a damaged figure, and then no pill is drawn.
    if (!badge.isEmpty()) {
        QFont bf = option.font;
        bf.setPixelSize(11);
        bf.setWeight(QFont::DemiBold);
        p->setFont(bf);
        const QFontMetrics fm(bf);
        const QRect br(photo.left() + 6, photo.top() + 6, fm.horizontalAdvance(badge) + 14, fm.height() + 4);
        QPainterPath pill;
        // A radius of half the height makes the ends full half circles.
        pill.addRoundedRect(QRectF(br), br.height() / 2.0, br.height() / 2.0);
        p->fillPath(pill, out ? kOut : kOk);
        p->setPen(out ? kOutText : kOkText);
        p->drawText(br, Qt::AlignCenter, badge);
    }

    QFont nf = option.font;
    nf.setPixelSize(13);
    nf.setWeight(QFont::Medium);
    p->setPen(out ? kTileMuted : kTileText);
    p->setFont(nf);
    drawTwoLines(p, QRect(tile.left() + 10, photo.bottom() + 8, tile.width() - 20, 34), index.data(ProductGridModel::NameRole).toString(), nf);

    QFont pf = option.font;
    pf.setPixelSize(14);
    pf.setWeight(QFont::Bold);
    p->setFont(pf);
    p->setPen(kAccent);
    // Placed from the tile's bottom, so prices line up along a row whether names take one line or
    // two. With the tile's top at 0, the name box ends at 148 and the price starts at 165.
    p->drawText(QRect(tile.left() + 10, tile.bottom() - 30, tile.width() - 20, 22), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(ProductGridModel::PriceTextRole).toString());
    p->restore();
}

} // namespace tdx
