#include "host/host_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tdx {

HostPaths HostPaths::standard()
{
    // Qt appends organisation and application names; the application name is the
    // identifier and there is no organisation, so the folder is ".../lat.tiendix.desktop".
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return {QDir(base).filePath(kBundleId), QDir(cache).filePath(kBundleId)};
}

HostPaths HostPaths::under(const QString &root)
{
    return {QDir(root).filePath(QStringLiteral("data")), QDir(root).filePath(QStringLiteral("cache"))};
}

} // namespace tdx
