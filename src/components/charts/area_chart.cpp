/*
 * Draws one series as a smooth line over a filled area and tracks the point nearest to the cursor.
 * Painting and hit testing both take their coordinates from position(), which works inside
 * plotArea(), so the two agree at any widget size. The mouse handlers set the hovered index that
 * paintEvent reads, and new points reset it.
 */
#include "components/charts/area_chart.h"

#include "components/ui/theme_colors.h"

#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace tdx {

AreaChart::AreaChart(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void AreaChart::setPoints(std::vector<ChartPoint> points)
{
    m_points = std::move(points);
    // The old index may not exist in the new list.
    m_hovered = -1;
    update();
}

QString AreaChart::tooltipText(int index) const
{
    if (index < 0 || index >= int(m_points.size())) return {};
    static const QLocale gt(QLocale::Spanish, QLocale::Guatemala);
    return QStringLiteral("%1\n%2 %3").arg(m_series, m_prefix, gt.toString(m_points[index].value, 'f', 0));
}

QRectF AreaChart::plotArea() const
{
    // Leaves 12 px margins, plus one text line and a 6 px gap for the labels: 480 by 220 with a 16
    // px font gives a plot of 456 by 174.
    const QFontMetricsF fm(font());
    return QRectF(12, 12, width() - 24, height() - 24 - fm.height() - 6);
}

QPointF AreaChart::position(int index) const
{
    const QRectF area = plotArea();
    const int n = int(m_points.size());
    double top = 0;
    for (const ChartPoint &p : m_points) top = std::max(top, p.value);
    // Headroom over the highest point; negatives sit on the base line.
    top = top > 0 ? top * 1.15 : 1;
    // A lone point is centred, which also avoids dividing by zero. Three points across 456 px from
    // 12 land at 12, 240 and 468.
    const double x = n <= 1 ? area.center().x() : area.left() + area.width() * index / (n - 1);
    const double v = std::max(0.0, m_points[index].value);
    // With a highest value of 100, top is 115, so that point sits at about 87% of the height.
    return {x, area.bottom() - area.height() * v / top};
}

int AreaChart::pointAt(double x) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < int(m_points.size()); ++i) {
        const double d = std::abs(position(i).x() - x);
        // The strict comparison keeps the left point on a tie: with points at 12 and 240, x = 126
        // picks the first.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void AreaChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea();
    const int n = int(m_points.size());
    // Base line and faint guides.
    p.setPen(QPen(theme::kBorder, 1));
    for (int i = 0; i <= 3; ++i) {
        const double y = area.top() + area.height() * i / 3;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // An empty chart keeps its guides, and position(0) below needs a point.
    if (n == 0) return;

    // A smooth curve through the points: each segment a cubic with horizontal tangents, so the
    // line never overshoots a day's value.
    QPainterPath line;
    line.moveTo(position(0));
    for (int i = 1; i < n; ++i) {
        const QPointF a = position(i - 1), b = position(i);
        const double mid = (a.x() + b.x()) / 2;
        line.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
    }
    // The fill closes the curve along the base line; the line itself stays open, so no stroke runs
    // down the sides.
    QPainterPath fill = line;
    fill.lineTo(position(n - 1).x(), area.bottom());
    fill.lineTo(position(0).x(), area.bottom());
    fill.closeSubpath();
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    QColor top = theme::kAccent;
    top.setAlpha(110);
    QColor bottom = theme::kAccent;
    bottom.setAlpha(8);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillPath(fill, gradient);
    p.setPen(QPen(theme::kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);

    // Points, the hovered one larger, and the labels under the plot.
    const QFontMetricsF fm(font());
    for (int i = 0; i < n; ++i) {
        const QPointF at = position(i);
        p.setPen(QPen(theme::kAccent, 2));
        p.setBrush(i == m_hovered ? theme::kAccent : theme::kCardBg);
        p.drawEllipse(at, i == m_hovered ? 5.0 : 3.5, i == m_hovered ? 5.0 : 3.5);
        p.setPen(theme::kMuted);
        const QString label = m_points[i].label;
        const double w = fm.horizontalAdvance(label);
        const double x = std::clamp(at.x() - w / 2, 0.0, width() - w);
        p.drawText(QPointF(x, area.bottom() + 6 + fm.ascent()), label);
    }
}

void AreaChart::mouseMoveEvent(QMouseEvent *event)
{
    const int index = pointAt(event->position().x());
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
    // Called on each move, not only when the index changes, so a tip that timed out can come back
    // on the same point.
    if (index >= 0) QToolTip::showText(event->globalPosition().toPoint(), tooltipText(index), this);
}

void AreaChart::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    QToolTip::hideText();
    update();
    QWidget::leaveEvent(event);
}

} // namespace tdx
