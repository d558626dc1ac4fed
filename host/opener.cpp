#include "host/opener.h"

#include "host/host_error.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tdx {

Opener::Opener(Launcher launcher) : m_launch(std::move(launcher))
{
    if (!m_launch) m_launch = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
}

bool Opener::isOpenable(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void Opener::openUrl(const QString &text) const
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isOpenable(url)) throw HostError(QStringLiteral("solo se abren enlaces HTTPS: %1").arg(text), HostError::Kind::Refused);
    if (!m_launch(url)) throw HostError(QStringLiteral("no se pudo abrir el enlace"));
}

void Opener::revealItemInDir(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists()) throw HostError(QStringLiteral("el archivo no existe: %1").arg(path));
    if (!m_launch(QUrl::fromLocalFile(info.absolutePath()))) throw HostError(QStringLiteral("no se pudo mostrar el archivo"));
}

} // namespace tdx
