#pragma once
// A private data folder per test, removed afterwards.
#include <QString>
#include <QTemporaryDir>

#include "support/qt_print.h"

namespace tdx::test {

class TempDir {
public:
    TempDir() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Reads a whole file as bytes ("" when missing).
QByteArray readAll(const QString &path);

} // namespace tdx::test
