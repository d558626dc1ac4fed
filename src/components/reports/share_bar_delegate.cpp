/*
 * Adds a share bar to the left of the figure that the base delegate draws. The geometry lives in
 * static functions that work from a cell rectangle, a text width and a fraction. The overloads
 * taking an option and an index look those values up from the model and call them, so the
 * rectangles they report match what paint() draws. The bars themselves are pixmaps kept in a cache
 * shared by all delegates.
 */
#include "components/reports/share_bar_delegate.h"

#include "components/ui/theme_colors.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace tdx {

QRect ShareBarDelegate::trackRect(const QRect &cell, int textWidth)
{
    const QRect inner = cell.adjusted(kPadding, 0, -kPadding, 0);
    const int reserve = std::max(textWidth, kTextReserve) + kGap;
    // Traced with a cell at x 0 and 400 wide, and a figure 60 wide: the inner area runs from 12 to
    // 387, 108 is reserved, and the track takes its full 140, from x 140 to 279. In a cell 200
    // wide it shrinks to 68, from 12 to 79.
    const int width = std::clamp(inner.width() - reserve, 0, kTrackWidth);
    // The track sits just before the figure's room, so bars of one column line up on the right.
    const int right = inner.right() - reserve;
    return {right - width + 1, cell.top() + (cell.height() - kBarHeight) / 2, width, kBarHeight};
}

QRect ShareBarDelegate::barRect(const QRect &cell, int textWidth, double fraction)
{
    QRect track = trackRect(cell, textWidth);
    // Clamping alone does not stop a NaN, which would then reach lround(), so a fraction that is
    // not finite counts as 0.
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    track.setWidth(int(std::lround(track.width() * share)));
    return track;
}

namespace {

// A bar with round ends, antialiased once per width, colour and pixel ratio and then only copied:
// a column of bars repaints at the cost of its figures.
QPixmap capsule(int width, const QColor &colour, qreal ratio)
{
    // Lives for the whole program and is not locked. That fits QPixmap, which belongs to the GUI
    // thread. Resizing a column can add an entry per width, so the cache is emptied once it passes
    // 2048 entries.
    static QHash<QString, QPixmap> cache;
    if (cache.size() > 2048) cache.clear();
    const QString key = QStringLiteral("%1:%2:%3").arg(width).arg(colour.rgba()).arg(ratio);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    const int height = ShareBarDelegate::kBarHeight;
    // The pixmap is sized in physical pixels while the drawing uses logical ones: a width of 140
    // at ratio 2 gives 280 by 16 pixels.
    QPixmap pixmap(QSize(int(std::ceil(width * ratio)), int(std::ceil(height * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal radius = height / 2.0;
    p.drawRoundedRect(QRectF(0, 0, width, height), radius, radius);
    // Painting has to end before the pixmap is copied into the cache.
    p.end();
    return *cache.insert(key, pixmap);
}

} // namespace

int ShareBarDelegate::textWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell's own font and text, without building the whole style option again.
    const QVariant font = index.data(Qt::FontRole);
    return tabularWidth(font.isValid() ? font.value<QFont>() : option.font, index.data(Qt::DisplayRole).toString());
}

QRect ShareBarDelegate::trackRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return trackRect(option.rect, textWidth(option, index));
}

QRect ShareBarDelegate::barRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return barRect(option.rect, textWidth(option, index), index.data(FractionRole).toDouble());
}

void ShareBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base goes first, so that anything it paints across the cell lies beneath the bar.
    NumericDelegate::paint(painter, option, index);
    const int text = textWidth(option, index);
    const QRect track = trackRect(option.rect, text);
    // With no room for a track only the figure is shown. This check and the one on bar.width()
    // also keep capsule() from being asked for a pixmap of zero width, which could not be painted
    // on.
    if (track.isEmpty()) return;
    const QRect bar = barRect(option.rect, text, index.data(FractionRole).toDouble());
    painter->drawPixmap(track.topLeft(), capsule(track.width(), theme::kBorder, painter->device()->devicePixelRatioF()));
    if (bar.width() > 0)
        painter->drawPixmap(bar.topLeft(), capsule(bar.width(), theme::kAccent, painter->device()->devicePixelRatioF()));
}

QSize ShareBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = NumericDelegate::sizeHint(option, index);
    const int figure = std::max(textWidth(option, index), kTextReserve);
    // With a figure of up to 96 this asks for 24 + 140 + 12 + 96 = 272, enough for a full-length
    // track.
    s.setWidth(std::max(s.width(), 2 * kPadding + kTrackWidth + kGap + figure));
    return s;
}

} // namespace tdx
