#pragma once
// Material icons drawn from the embedded icon font.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace tdx {

QFont iconFont(int pixelSize = 18);

// One Material icon as a QIcon, for buttons and actions that take icons. Disabled, it is drawn in
// `disabledColor`, or in `color` at half strength when none is given.
QIcon materialIcon(const QString &name, int pixelSize, const QColor &color, const QColor &disabledColor = QColor());

// A label showing one Material icon by name ("lock", "wifi_off" ...), `pixelSize` high whatever
// font size the theme gives labels. Its colour is the theme's (a rule on "#Icon" or on its own
// name, within its screen).
class IconLabel : public QLabel {
    Q_OBJECT
public:
    explicit IconLabel(const QString &name, int pixelSize = 18, QWidget *parent = nullptr);
    void setIcon(const QString &name) { setText(name); }
    int pixelSize() const { return m_pixelSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pixelSize;
};

} // namespace tdx
