/*
 * Draws a faint ring with a 100 degree arc over it, which a timer turns while the widget is shown.
 */
#include "components/ui/spinner.h"

#include <QPainter>

namespace tdx {

Spinner::Spinner(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.72 s.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = qMax(2.0, m_size / 9.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    p.setPen(QPen(QColor(255, 255, 255, 30), w));
    p.drawEllipse(r);
    p.setPen(QPen(palette().color(QPalette::Highlight), w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus turns it clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace tdx
