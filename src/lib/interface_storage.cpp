/*
 * Stores each key's text as UTF-8 in a file of its own. Reading, writing and removing all find
 * that file through pathFor, so a change to its encoding would lose sight of the entries already
 * saved.
 */
#include "lib/interface_storage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

namespace tdx {

InterfaceStorage::InterfaceStorage(QString dir) : m_dir(std::move(dir)) {}

QString InterfaceStorage::pathFor(const QString &key) const
{
    // Keys become safe file names: every byte outside [A-Za-z0-9._-] is percent-encoded,
    // so no key can name a path outside the folder.
    QString name = QString::fromLatin1(key.toUtf8().toPercentEncoding("", "~"));
    // The encoding leaves dots alone, so a leading one is replaced by hand: ".a" becomes
    // "%2Ea.json" and not a hidden file on Unix.
    if (name.startsWith(QLatin1Char('.'))) name.replace(0, 1, QStringLiteral("%2E"));
    return QDir(m_dir).filePath(name + QStringLiteral(".json"));
}

std::optional<QString> InterfaceStorage::getItem(const QString &key) const
{
    QFile f(pathFor(key));
    // A file that cannot be opened reads like a missing key; an empty file gives an empty string
    // instead.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

void InterfaceStorage::setItem(const QString &key, const QString &value)
{
    if (!QDir().mkpath(m_dir)) throw std::runtime_error("no se pudo crear la carpeta del almacenamiento local");
    QSaveFile out(pathFor(key));
    const QByteArray bytes = value.toUtf8();
    // The old file stays in place until commit succeeds, so a failed or short write leaves the
    // previous value readable.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error(("no se pudo guardar " + key + ": " + out.errorString()).toStdString());
}

void InterfaceStorage::removeItem(const QString &key) { QFile::remove(pathFor(key)); }

} // namespace tdx
