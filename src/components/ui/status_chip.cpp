/*
 * Measures and paints a pill-shaped label. The widget and outside painters share
 * paintStatusChip(), which takes its size from statusChipSize(), so the space reserved and the
 * chip drawn agree as long as both start from the same font.
 */
#include "components/ui/status_chip.h"

#include "lib/colour.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
constexpr int kStatusChipPadX = 9;
constexpr int kStatusChipHeight = 22;

// Fixes size and weight and keeps the caller's family. Applying it twice changes nothing, which
// matters because paintStatusChip() passes an already converted font to statusChipSize().
QFont statusChipFont(QFont font)
{
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}
} // namespace

QSize statusChipSize(const QFont &font, const QString &text)
{
    const QFontMetrics fm(statusChipFont(font));
    return {fm.horizontalAdvance(text) + 2 * kStatusChipPadX, kStatusChipHeight};
}

int paintStatusChip(QPainter &painter, QPoint topLeft, const QString &text, const QColor &colour)
{
    // Font, pen, brush and render hint are all changed below, and a delegate's painter goes on to
    // other cells.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = statusChipFont(painter.font());
    painter.setFont(font);
    const QSize size = statusChipSize(font, text);
    // Moved in by half a pixel so the 1 px outline covers whole pixels: at 22 high it runs from
    // 0.5 to 21.5.
    const QRectF r(QPointF(topLeft) + QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
    QColor fill = colour;
    fill.setAlphaF(0.16f);
    QColor edge = colour;
    edge.setAlphaF(0.45f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setPen(colour.lighter(125));
    painter.drawText(QRect(topLeft, size), Qt::AlignCenter, text);
    painter.restore();
    return size.width();
}

StatusChip::StatusChip(const QString &text, const QString &colour, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(text, colour);
}

void StatusChip::setStatus(const QString &text, const QString &colour)
{
    m_text = text;
    m_colour = parseCssColour(colour);
    setAccessibleName(text);
    // The width depends on the text, so the layout has to ask for sizeHint() again.
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const { return statusChipSize(font(), m_text); }

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Centres the chip if the widget is given more height than it needs.
    paintStatusChip(p, QPoint(0, (height() - kStatusChipHeight) / 2), m_text, m_colour);
}

} // namespace tdx
