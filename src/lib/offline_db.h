#pragma once
// The snapshot store: the last good result of each dataset per tenant, read only when the
// server cannot be reached so that the dashboard, reports and the point-of-sale catalog stay
// viewable offline. Table `snapshots` of the local database, shared with the outbox.
//
// Nothing here ever fails towards a screen: a failed save is dropped, a failed read is
// "no snapshot". When the database cannot be opened, snapshots go to the interface storage
// under "tdx.snap.{scope}.{tenant}" ("_" for no tenant) and the database is tried again at
// the next operation.
#include "host/json.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace tdx {

class Clock;
class InterfaceStorage;
class SqlService;

inline const QString OFFLINE_DB_ADDRESS = QStringLiteral("sqlite:tdx.offline.db");

struct Snapshot {
    QString scope;
    std::optional<QString> tenant;
    Json data;
    std::int64_t savedAt = 0;  // ms since the epoch
};

class OfflineDb {
public:
    OfflineDb(SqlService *sql, InterfaceStorage *storage, const Clock *clock);

    // Saves `data` as the snapshot of (scope, tenant), replacing the previous one. Never throws.
    void cache(const QString &scope, const std::optional<QString> &tenant, const Json &data) noexcept;
    // The snapshot of (scope, tenant); no tenant matches only no tenant. Never throws.
    std::optional<Snapshot> read(const QString &scope, const std::optional<QString> &tenant) noexcept;

    static QString fallbackKey(const QString &scope, const std::optional<QString> &tenant);
    const Clock &clock() const { return *m_clock; }
    // Expires when this store goes: a read that outlives the program's services checks it before
    // touching the store again.
    std::weak_ptr<const void> lifetime() const { return m_alive; }

private:
    // Opens the database and creates the table; false when the database cannot be opened.
    bool ready();
    void cacheInStorage(const Snapshot &snapshot) noexcept;
    std::optional<Snapshot> readFromStorage(const QString &scope, const std::optional<QString> &tenant) noexcept;

    SqlService *m_sql;
    InterfaceStorage *m_storage;
    const Clock *m_clock;
    bool m_tableReady = false;
    int m_tableGeneration = 0;
    std::shared_ptr<const void> m_alive = std::make_shared<int>(0);
};

} // namespace tdx
