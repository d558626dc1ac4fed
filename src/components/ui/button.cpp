#include "components/ui/button.h"

#include "components/ui/icon.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tdx {

namespace {

QString variantName(Button::Variant v)
{
    switch (v) {
    case Button::Variant::Primary: return QStringLiteral("primary");
    case Button::Variant::Accent: return QStringLiteral("accent");
    case Button::Variant::Ghost: return QStringLiteral("ghost");
    case Button::Variant::Outline: return QStringLiteral("outline");
    case Button::Variant::Danger: return QStringLiteral("danger");
    }
    return QStringLiteral("primary");
}

QString sizeName(Button::Size s)
{
    switch (s) {
    case Button::Size::Sm: return QStringLiteral("sm");
    case Button::Size::Md: return QStringLiteral("md");
    case Button::Size::Lg: return QStringLiteral("lg");
    }
    return QStringLiteral("md");
}

int iconPixels(Button::Size s)
{
    switch (s) {
    case Button::Size::Sm: return 14;
    case Button::Size::Md: return 16;
    case Button::Size::Lg: return 18;
    }
    return 16;
}

constexpr int kIconGap = 4; // the style's space between icon and label

} // namespace

Button::Button(const QString &text, Variant variant, Size size, QWidget *parent)
    : QPushButton(text, parent), m_variant(variant), m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    setProperty("variant", variantName(variant));
    // Not "size": that name is taken by QWidget's own geometry property.
    setProperty("buttonSize", sizeName(size));
    setIconSize(QSize(iconPixels(size), iconPixels(size)));
    m_spin.setInterval(16);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 10) % 360;
        update();
    });
}

void Button::setVariant(Variant variant)
{
    if (variant == m_variant) return;
    m_variant = variant;
    setProperty("variant", variantName(variant));
    repolish();
    refreshIcon();
}

void Button::setButtonSize(Size size)
{
    if (size == m_size) return;
    m_size = size;
    setProperty("buttonSize", sizeName(size));
    setIconSize(QSize(iconPixels(size), iconPixels(size)));
    repolish();
    refreshIcon();
}

void Button::setIconName(const QString &name)
{
    m_iconName = name;
    refreshIcon();
}

void Button::setLoading(bool loading)
{
    if (loading == m_loading) return;
    if (loading) {
        m_enabledBeforeLoading = isEnabled();
        m_loading = true;
        setEnabled(false);
        m_spin.start();
    } else {
        m_loading = false;
        m_spin.stop();
        setEnabled(m_enabledBeforeLoading);
    }
    setProperty("loading", loading);
    repolish();
    updateGeometry();
    update();
}

QSize Button::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    // Room for the spinner when there is no icon whose place it takes.
    if (m_loading && icon().isNull()) s.rwidth() += iconSize().width() + kIconGap;
    return s;
}

QSize Button::minimumSizeHint() const
{
    QSize s = QPushButton::minimumSizeHint();
    if (m_loading && icon().isNull()) s.rwidth() += iconSize().width() + kIconGap;
    return s;
}

void Button::paintEvent(QPaintEvent *event)
{
    if (!m_loading) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style draws the spinner frame where an icon goes, so it sits before the label
    // whatever the variant's padding.
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QColor colour = palette().color(QPalette::Active, QPalette::ButtonText);
    QIcon frame;
    const QPixmap pm = spinnerFrame(iconSize(), colour);
    frame.addPixmap(pm, QIcon::Normal);
    frame.addPixmap(pm, QIcon::Disabled);
    opt.icon = frame;
    opt.iconSize = iconSize();
    p.drawControl(QStyle::CE_PushButton, opt);
}

void Button::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // An owner enabling the button mid-load gets its wish once loading ends, not before.
    if (event->type() == QEvent::EnabledChange && m_loading && isEnabled()) {
        m_enabledBeforeLoading = true;
        setEnabled(false);
        return;
    }
    // The icon takes the text colour, which the stylesheet sets per variant.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refreshIcon();
}

void Button::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
}

void Button::refreshIcon()
{
    if (m_iconName.isEmpty()) return;
    const QSignalBlocker block(this);
    setIcon(materialIcon(m_iconName, iconSize().width(), palette().color(QPalette::Active, QPalette::ButtonText)));
}

QPixmap Button::spinnerFrame(const QSize &size, const QColor &colour) const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = qMax(1.5, size.width() / 8.0);
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(w, w, -w, -w);
    QColor faint = colour;
    faint.setAlphaF(0.25);
    p.setPen(QPen(faint, w));
    p.drawEllipse(r);
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_angle * 16, 100 * 16);
    return pm;
}

// Enter presses the button that has the keyboard, as Space does: a cashier who reaches a button
// with Tab expects Enter to work, and a plain push button outside a dialog ignores it.
void Button::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        if (isEnabled()) click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace tdx
