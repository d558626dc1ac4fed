#include "host/opener.h"

#include "host/host_error.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tdx {

DesktopOpener::DesktopOpener(Launcher launcher) : m_launch(std::move(launcher))
{
    if (!m_launch) m_launch = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
}

bool DesktopOpener::isOpenable(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void DesktopOpener::openUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isOpenable(url)) throw HostError(QStringLiteral("solo se abren enlaces HTTPS: %1").arg(text), HostError::Kind::Refused);
    if (!m_launch(url)) throw HostError(QStringLiteral("no se pudo abrir el enlace"));
}

void DesktopOpener::openFile(const QString &path)
{
    // Only a document that is there: a folder or a missing path would show something else than
    // what the screen meant, and the desktop's handler for a program is to run it.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) throw HostError(QStringLiteral("el archivo no existe: %1").arg(path), HostError::Kind::Refused);
    if (info.isExecutable()) throw HostError(QStringLiteral("no se abren programas: %1").arg(path), HostError::Kind::Refused);
    if (!m_launch(QUrl::fromLocalFile(info.absoluteFilePath()))) throw HostError(QStringLiteral("no se pudo abrir el archivo"));
}

void DesktopOpener::revealItemInDir(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) throw HostError(QStringLiteral("el archivo no existe: %1").arg(path));
    if (!m_launch(QUrl::fromLocalFile(info.absolutePath()))) throw HostError(QStringLiteral("no se pudo mostrar el archivo"));
}

} // namespace tdx
