/*
 * Uses QTextLayout only to find where the lines break; the painter then draws each line in its own
 * current font, so the caller must have set `font` on it for the widths to match.
 */
#include "components/ui/painted_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace tdx {

void drawTwoLines(QPainter *p, const QRect &r, const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QFontMetrics fm(font);
    int y = r.top();
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        // No second line exists when the text fits on the first.
        if (!line.isValid()) break;
        line.setLineWidth(r.width());
        // The second line takes all the remaining text (-1), not just what fits, so that
        // elidedText has an overflow to mark.
        const QString part = text.mid(line.textStart(), n == 1 ? -1 : line.textLength());
        const QString shown = n == 1 ? fm.elidedText(part.trimmed(), Qt::ElideRight, r.width()) : part.trimmed();
        p->drawText(QRect(r.left(), y, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        y += fm.height();
    }
    layout.endLayout();
}

} // namespace tdx
