#include "host/set_aside.h"

#include "host/host_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tdx {

namespace {
bool taken(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }
} // namespace

QString setAside(const QString &path, const QStringList &companions)
{
    const QString base = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; taken(target) || std::any_of(companions.begin(), companions.end(),
                                                  [&](const QString &s) { return taken(target + s); });
         ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // All or nothing: a file left behind (a write-ahead log) would be taken for part of
    // whatever is created in its place. QDir::rename never falls back to copy and remove.
    QStringList moved;
    auto undo = [&] {
        for (const QString &suffix : std::as_const(moved)) QDir().rename(target + suffix, path + suffix);
    };
    for (const QString &suffix : companions) {
        if (!taken(path + suffix)) continue;
        if (!QDir().rename(path + suffix, target + suffix)) {
            undo();
            throw HostError(QStringLiteral("no se pudo apartar %1").arg(QFileInfo(path + suffix).fileName()));
        }
        moved << suffix;
    }
    if (!QDir().rename(path, target)) {
        undo();
        throw HostError(QStringLiteral("no se pudo apartar %1").arg(QFileInfo(path).fileName()));
    }
    return QFileInfo(target).fileName();
}

} // namespace tdx
