#include "host/clipboard.h"

#include "host/host_error.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tdx {

void SystemClipboard::setText(const QString &text)
{
    // Only a GUI application has a clipboard; asking otherwise would only print a warning.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw HostError(QStringLiteral("no hay portapapeles disponible"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw HostError(QStringLiteral("no hay portapapeles disponible"));
    clipboard->setText(text);
}

} // namespace tdx
