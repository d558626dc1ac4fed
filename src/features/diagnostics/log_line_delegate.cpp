/*
 * Draws one log row as columns from left to right, reading the texts and the level colour from the
 * model's roles on each paint. The column calls share one x cursor, so their order sets the
 * layout, and the message must come last because it takes the width that is left.
 */
#include "features/diagnostics/log_line_delegate.h"

#include "features/diagnostics/log_list_model.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace tdx {

void LogLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    const QRect r = option.rect.adjusted(12, 0, -12, 0);
    if (option.state & QStyle::State_MouseOver) p->fillRect(option.rect, QColor(0x1a, 0x1f, 0x29));
    p->setPen(QColor(0x1e, 0x23, 0x30));
    // QRect's bottom is its last pixel row: a 26-high row at y 0 gets its separator at y 25,
    // inside its own area.
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    QFont levelFont = mono;
    levelFont.setBold(true);
    int x = r.left();
    // Widths are measured with the painter's own metrics, so a column never elides what fits.
    const auto column = [&](const QString &text, const QFont &font, const QColor &color, const QString &widest) {
        p->setFont(font);
        p->setPen(color);
        // An empty widest asks for the rest of the row; the clamp keeps the width from going
        // negative when a narrow view has no room left.
        const int width = widest.isEmpty() ? std::max(0, r.right() - x) : p->fontMetrics().horizontalAdvance(widest) + 2;
        const QRect cell(x, r.top(), width, r.height());
        p->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, p->fontMetrics().elidedText(text, Qt::ElideRight, width));
        x += width + 10;
    };
    column(index.data(LogListModel::TimeRole).toString(), mono, QColor(0x8a, 0x91, 0xa0), QStringLiteral("00:00:00"));
    column(index.data(LogListModel::LevelRole).toString(), levelFont,
           index.data(LogListModel::LevelColorRole).value<QColor>(), QStringLiteral("DEBUG"));
    column(index.data(LogListModel::ScopeRole).toString(), mono, QColor(0x9d, 0x94, 0xff), QStringLiteral("[connectivity]"));
    column(index.data(LogListModel::MessageRole).toString(), option.font, QColor(0xe6, 0xe8, 0xee), QString());
    p->restore();
}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return {200, kRowHeight}; }

} // namespace tdx
