#include "components/ui/icon.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace tdx {

QFont iconFont(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {

QPixmap glyph(const QString &name, int pixelSize, const QColor &color)
{
    // Drawn at twice the size so it stays sharp on high-density screens.
    constexpr qreal kScale = 2.0;
    QPixmap pm(QSize(pixelSize, pixelSize) * kScale);
    pm.setDevicePixelRatio(kScale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(pixelSize));
    p.setPen(color);
    p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    return pm;
}

} // namespace

QIcon materialIcon(const QString &name, int pixelSize, const QColor &color, const QColor &disabledColor)
{
    QColor dim = disabledColor;
    if (!dim.isValid()) {
        dim = color;
        dim.setAlphaF(color.alphaF() * 0.45);
    }
    const QPixmap normal = glyph(name, pixelSize, color);
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(normal, QIcon::Active);
    icon.addPixmap(glyph(name, pixelSize, dim), QIcon::Disabled);
    return icon;
}

IconLabel::IconLabel(const QString &name, int pixelSize, QWidget *parent) : QLabel(name, parent), m_pixelSize(pixelSize)
{
    setObjectName(QStringLiteral("Icon"));
    setFont(iconFont(pixelSize));
    setFixedSize(pixelSize + 2, pixelSize + 2);
    setAlignment(Qt::AlignCenter);
}

void IconLabel::paintEvent(QPaintEvent *)
{
    // Painted as QLabel paints plain text, but in the icon font at the icon's size: the theme's
    // font rules (13 px for every widget) would otherwise set the size. Weight and colour stay
    // the theme's.
    QFont glyphs = font();
    glyphs.setFamily(QStringLiteral("Material Icons"));
    glyphs.setPixelSize(m_pixelSize);
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(glyphs);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextForceLeftToRight, option.palette, isEnabled(),
                          text(), foregroundRole());
}

} // namespace tdx
