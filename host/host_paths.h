#pragma once
// Per-user directories named after the program's identifier.
#include <QString>

namespace tdx {

inline constexpr const char *kBundleId = "lat.tiendix.desktop";

struct HostPaths {
    QString dataDir;   // settings file, offline database, interface storage
    QString cacheDir;  // cookie jar

    // The operating system's per-user locations (on Linux these follow XDG_DATA_HOME
    // and XDG_CACHE_HOME, which is how the demo keeps its data under .run/).
    static HostPaths standard();
    // Everything under one folder: for tests and benchmarks.
    static HostPaths under(const QString &root);
};

} // namespace tdx
