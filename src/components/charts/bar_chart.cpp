#include "components/charts/bar_chart.h"

#include "components/ui/theme_colors.h"
#include "lib/money_format.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace tdx {

namespace {

// Where everything goes for one area: the plot above the labels, the value scale with headroom
// on both sides of zero, and each bar's column.
struct BarLayout {
    QRectF plot;
    double top = 1, bottom = 0;  // values at the plot's top and bottom edges
    double labelHeight = 0;
    double maxBarWidth = 96;  // a bar is never wider than an inch of screen

    double yOf(double value) const { return plot.top() + plot.height() * (top - value) / (top - bottom); }
    QRectF column(int index, int count) const
    {
        const double w = plot.width() / std::max(count, 1);
        return {plot.left() + w * index, plot.top(), w, plot.height()};
    }
    QRectF bar(int index, int count, double value) const
    {
        const QRectF col = column(index, count);
        const double width = std::min(col.width() * 0.56, maxBarWidth);
        const double zero = yOf(0), at = yOf(value);
        return QRectF(col.center().x() - width / 2, std::min(zero, at), width, std::abs(at - zero));
    }
};

BarLayout layoutFor(const QRectF &area, const std::vector<ChartBar> &bars, const QFontMetricsF &fm, double dotsPerInch = 96)
{
    BarLayout l;
    l.maxBarWidth = dotsPerInch;
    l.labelHeight = fm.height();
    // Room above and below for the value captions, and under the plot for the category labels.
    const double caption = fm.height() + 4;
    l.plot = QRectF(area.left() + 8, area.top() + caption, area.width() - 16, area.height() - 2 * caption - l.labelHeight - 6);
    double hi = 0, lo = 0;
    for (const ChartBar &b : bars) {
        if (!std::isfinite(b.value)) continue;
        hi = std::max(hi, b.value);
        lo = std::min(lo, b.value);
    }
    if (hi == 0 && lo == 0) hi = 1;
    l.top = hi > 0 ? hi * 1.08 : 0;
    l.bottom = lo < 0 ? lo * 1.08 : 0;
    if (l.top == l.bottom) l.top = l.bottom + 1;
    return l;
}

// A horizontal line on the device's pixel grid, so 1 px guides stay sharp at any scale.
double snapped(const QPainter &p, double y)
{
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    return (std::floor(y * ratio) + 0.5) / ratio;
}

QString wholeMoney(double value)
{
    static const QLocale gt(QLocale::Spanish, QLocale::Guatemala);
    return gt.toString(std::round(value), 'f', 0);
}

} // namespace

BarChart::Ink BarChart::Ink::screen() { return {theme::kMuted, theme::kBorder, QColor(0x4b, 0x52, 0x63)}; }
BarChart::Ink BarChart::Ink::paper() { return {QColor(0x44, 0x4b, 0x59), QColor(0xe3, 0xe6, 0xec), QColor(0x8a, 0x91, 0xa0)}; }

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void BarChart::setBars(std::vector<ChartBar> bars)
{
    m_bars = std::move(bars);
    m_hovered = -1;
    update();
}

QString BarChart::tooltipText(int index) const
{
    if (index < 0 || index >= int(m_bars.size())) return {};
    return m_bars[std::size_t(index)].label + QLatin1Char('\n') + fmtMoney(m_bars[std::size_t(index)].value, m_symbol);
}

QRectF BarChart::barRect(int index) const
{
    if (index < 0 || index >= int(m_bars.size())) return {};
    const BarLayout l = layoutFor(QRectF(rect()), m_bars, QFontMetricsF(font()));
    return l.bar(index, int(m_bars.size()), m_bars[std::size_t(index)].value);
}

double BarChart::zeroY() const
{
    return layoutFor(QRectF(rect()), m_bars, QFontMetricsF(font())).yOf(0);
}

int BarChart::barAt(const QPointF &point) const
{
    const BarLayout l = layoutFor(QRectF(rect()), m_bars, QFontMetricsF(font()));
    const int n = int(m_bars.size());
    for (int i = 0; i < n; ++i) {
        const QRectF col = l.column(i, n);
        if (point.x() >= col.left() && point.x() < col.right() && point.y() >= 0 && point.y() <= height()) return i;
    }
    return -1;
}

void BarChart::paint(QPainter &p, const QRectF &area, const std::vector<ChartBar> &bars, int hovered, const Ink &ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Metrics of the device drawn on: a PDF page has many more dots per inch than a screen.
    const QFontMetricsF fm(p.font(), p.device());
    // A printed page has more dots per inch; a screen keeps the widget's own measure (hit tests use it).
    const BarLayout l = layoutFor(area, bars, fm, p.device() ? std::max(96, p.device()->logicalDpiX()) : 96);
    const int n = int(bars.size());

    // Guides at the quarters of the scale, then the zero line over them.
    QPen guide(ink.guide, 1);
    guide.setCosmetic(true);
    p.setPen(guide);
    for (int i = 0; i <= 4; ++i) {
        const double y = snapped(p, l.plot.top() + l.plot.height() * i / 4);
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    }
    QPen zero(ink.zero, 1.2);
    zero.setCosmetic(true);
    p.setPen(zero);
    const double zeroY = snapped(p, l.yOf(0));
    p.drawLine(QPointF(l.plot.left(), zeroY), QPointF(l.plot.right(), zeroY));

    for (int i = 0; i < n; ++i) {
        const ChartBar &b = bars[std::size_t(i)];
        const double value = std::isfinite(b.value) ? b.value : 0;
        const QRectF r = l.bar(i, n, value);
        // Rounded at the end away from zero only, so a bar stands on (or hangs from) the line.
        const double radius = std::min({5.0, r.width() / 2, r.height()});
        QPainterPath path;
        if (value >= 0) {
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
        } else {
            path.moveTo(r.topLeft());
            path.lineTo(r.left(), r.bottom() - radius);
            path.quadTo(r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
            path.lineTo(r.right() - radius, r.bottom());
            path.quadTo(r.bottomRight(), QPointF(r.right(), r.bottom() - radius));
            path.lineTo(r.topRight());
        }
        path.closeSubpath();
        QColor fill = b.color.isValid() ? b.color : theme::kAccent;
        if (i == hovered) fill = fill.lighter(118);
        p.fillPath(path, fill);

        // The value above a bar, or under one that hangs below zero.
        p.setPen(ink.text);
        const QString caption = wholeMoney(value);
        const double cw = fm.horizontalAdvance(caption);
        const double cy = value >= 0 ? r.top() - 4 - fm.descent() : r.bottom() + 4 + fm.ascent();
        p.drawText(QPointF(r.center().x() - cw / 2, cy), caption);

        const QRectF col = l.column(i, n);
        const QString label = fm.elidedText(b.label, Qt::ElideRight, col.width() - 4);
        const double lw = fm.horizontalAdvance(label);
        p.drawText(QPointF(col.center().x() - lw / 2, l.plot.bottom() + fm.height() + 4 + fm.ascent()), label);
    }
    p.restore();
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    paint(p, QRectF(rect()), m_bars, m_hovered);
}

void BarChart::mouseMoveEvent(QMouseEvent *event)
{
    const int index = barAt(event->position());
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
    if (index >= 0)
        QToolTip::showText(event->globalPosition().toPoint(), tooltipText(index), this);
    else
        QToolTip::hideText();
}

void BarChart::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    QToolTip::hideText();
    update();
    QWidget::leaveEvent(event);
}

} // namespace tdx
