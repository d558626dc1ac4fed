#pragma once
// Material icons drawn from the embedded icon font.
#include <QFont>
#include <QLabel>
#include <QString>

namespace tdx {

QFont iconFont(int pixelSize = 18);

// A label showing one Material icon by name ("lock", "wifi_off" ...).
class IconLabel : public QLabel {
    Q_OBJECT
public:
    explicit IconLabel(const QString &name, int pixelSize = 18, QWidget *parent = nullptr);
    void setIcon(const QString &name) { setText(name); }
};

} // namespace tdx
