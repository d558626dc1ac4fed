#include "components/ui/icon.h"

namespace tdx {

QFont iconFont(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

IconLabel::IconLabel(const QString &name, int pixelSize, QWidget *parent) : QLabel(name, parent)
{
    setObjectName(QStringLiteral("Icon"));
    setFont(iconFont(pixelSize));
    // The stylesheet's font-size must not override the icon size.
    setStyleSheet(QStringLiteral("font-family: 'Material Icons'; font-size: %1px;").arg(pixelSize));
    setFixedSize(pixelSize + 2, pixelSize + 2);
    setAlignment(Qt::AlignCenter);
}

} // namespace tdx
