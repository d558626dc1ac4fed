#pragma once
// Damaged files are never deleted nor written over: they are moved aside, beside where they
// were, under a name that says so, for whoever looks into what happened.
#include <QString>
#include <QStringList>

namespace tdx {

// Moves `path` (a file or a folder) to "<path>.damaged-<yyyyMMdd-HHmmss>" (a free name: "-2",
// "-3" … appended when taken), and each of `companions` — suffixes of files that belong with it,
// such as SQLite's "-wal" and "-shm" — to the same name with its suffix, when present. Returns
// the new file name of `path` (without folder); throws HostError when it cannot be moved.
QString setAside(const QString &path, const QStringList &companions = {});

} // namespace tdx
