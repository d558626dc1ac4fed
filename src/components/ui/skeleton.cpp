/*
 * Paints a rounded bar with a lighter band sweeping across it. The timer, started and stopped as
 * the widget is shown and hidden, only asks for repaints; the band's place comes from the clock,
 * so a late tick makes it skip ahead rather than slow down.
 */
#include "components/ui/skeleton.h"

#include <QDateTime>
#include <algorithm>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tdx {

namespace {
constexpr qint64 kSweepMs = 1400; // one pass of the shine across a block
} // namespace

Skeleton::Skeleton(int width, int height, QWidget *parent) : QWidget(parent), m_width(width), m_height(height)
{
    setObjectName(QStringLiteral("Skeleton"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(height);
    if (width > 0) setFixedWidth(width);
    else setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// A stretching block has no width of its own, so it suggests 120.
QSize Skeleton::sizeHint() const { return {m_width > 0 ? m_width : 120, m_height}; }

void Skeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Half the height is the limit for low bars: one 8 high gets a radius of 4.
    const qreal radius = std::min<qreal>(6, r.height() / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);

    const QColor base(0x1e, 0x23, 0x30);
    const QColor shine(0x2a, 0x31, 0x41);
    // Every block shares the wall clock, so a column of bars shimmers in step.
    const qreal phase = double(QDateTime::currentMSecsSinceEpoch() % kSweepMs) / kSweepMs;
    const qreal band = std::max<qreal>(80, r.width() * 0.4);
    // The centre runs from -band to width + band. At width 300 the band is 120 and x goes from
    // -120 to 420; as the gradient reaches 60 to either side, it is off the bar at both ends and
    // the restart is not seen.
    const qreal x = -band + phase * (r.width() + 2 * band);
    QLinearGradient g(QPointF(x - band / 2, 0), QPointF(x + band / 2, 0));
    g.setColorAt(0, base);
    g.setColorAt(0.5, shine);
    g.setColorAt(1, base);
    p.fillPath(path, base);
    p.fillPath(path, g);
}

} // namespace tdx
