#include "components/reports/share_bar_delegate.h"

#include "components/ui/theme_colors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tdx {

QRect ShareBarDelegate::trackRect(const QRect &cell, int textWidth)
{
    const QRect inner = cell.adjusted(kPadding, 0, -kPadding, 0);
    const int reserve = std::max(textWidth, kTextReserve) + kGap;
    const int width = std::clamp(inner.width() - reserve, 0, kTrackWidth);
    // The track sits just before the figure's room, so bars of one column line up on the right.
    const int right = inner.right() - reserve;
    return {right - width + 1, cell.top() + (cell.height() - kBarHeight) / 2, width, kBarHeight};
}

QRect ShareBarDelegate::barRect(const QRect &cell, int textWidth, double fraction)
{
    QRect track = trackRect(cell, textWidth);
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    track.setWidth(int(std::lround(track.width() * share)));
    return track;
}

int ShareBarDelegate::textWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    return tabularWidth(QFontMetrics(opt.font), opt.text);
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
    NumericDelegate::paint(painter, option, index);
    const int text = textWidth(option, index);
    const QRect track = trackRect(option.rect, text);
    if (track.isEmpty()) return;
    const QRect bar = barRect(option.rect, text, index.data(FractionRole).toDouble());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal radius = kBarHeight / 2.0;
    painter->setBrush(theme::kBorder);
    painter->drawRoundedRect(QRectF(track), radius, radius);
    if (bar.width() > 0) {
        painter->setBrush(theme::kAccent);
        painter->drawRoundedRect(QRectF(bar), radius, radius);
    }
    painter->restore();
}

QSize ShareBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = NumericDelegate::sizeHint(option, index);
    const int figure = std::max(textWidth(option, index), kTextReserve);
    s.setWidth(std::max(s.width(), 2 * kPadding + kTrackWidth + kGap + figure));
    return s;
}

} // namespace tdx
