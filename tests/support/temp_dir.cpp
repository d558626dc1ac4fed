/*
 * Reads a file whole, giving empty bytes when it cannot be opened.
 */
#include "support/temp_dir.h"

#include <QFile>

namespace tdx::test {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tdx::test
