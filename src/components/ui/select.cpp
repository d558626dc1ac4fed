/*
 * A combo box addressed by option value instead of row number. setOptions() and setValue() look
 * the row up by its stored value and fall back on the first row, and changes reach the owner
 * through valueChanged.
 */
#include "components/ui/select.h"

#include "components/ui/icon.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace tdx {

Select::Select(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("Select"));
    setCursor(Qt::PointingHandCursor);
    // Styled rows in the popup instead of the platform's check-box look.
    setItemDelegate(new QStyledItemDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit valueChanged(value()); });
}

void Select::setOptions(const std::vector<SelectOption> &options, const std::optional<QString> &placeholder)
{
    const QVariant previous = value();
    {
        // Clearing and refilling move the current row several times. Blocking keeps those passing
        // values from being announced.
        const QSignalBlocker block(this);
        clear();
        if (placeholder) addItem(*placeholder, QString());
        for (const SelectOption &o : options) addItem(o.label, o.value);
        const int at = findData(previous);
        setCurrentIndex(at >= 0 ? at : (count() > 0 ? 0 : -1));
    }
    // The block also silenced the final change, so it is announced here, once and only if the
    // value differs: with B chosen, going from A, B to A, C reports A.
    if (value() != previous) emit valueChanged(value());
}

// With no current row the result is an invalid QVariant.
QVariant Select::value() const { return currentIndex() >= 0 ? currentData() : QVariant(); }

void Select::setValue(const QVariant &value)
{
    const int at = findData(value);
    // Setting the row already current emits nothing.
    setCurrentIndex(at >= 0 ? at : (count() > 0 ? 0 : -1));
}

void Select::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The theme hides the style's arrow; an icon-font chevron matches the other icons.
    QPainter p(this);
    p.setFont(iconFont(18));
    p.setPen(isEnabled() ? QColor(0x8a, 0x91, 0xa0) : QColor(0x4b, 0x52, 0x63));
    p.drawText(QRect(width() - 28, 0, 20, height()), Qt::AlignCenter, QStringLiteral("expand_more"));
}

} // namespace tdx
