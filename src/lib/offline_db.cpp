#include "lib/offline_db.h"

#include "host/sql_service.h"
#include "lib/clock.h"
#include "lib/interface_storage.h"

namespace tdx {

namespace {

Json tenantValue(const std::optional<QString> &tenant) { return tenant ? Json(tenant->toStdString()) : Json(nullptr); }

std::optional<Json> parse(const std::string &text)
{
    Json j = parseJson(text);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

} // namespace

OfflineDb::OfflineDb(SqlService *sql, InterfaceStorage *storage, const Clock *clock)
    : m_sql(sql), m_storage(storage), m_clock(clock)
{
}

QString OfflineDb::fallbackKey(const QString &scope, const std::optional<QString> &tenant)
{
    return QStringLiteral("tdx.snap.%1.%2").arg(scope, tenant ? *tenant : QStringLiteral("_"));
}

bool OfflineDb::ready()
{
    try {
        m_sql->load(OFFLINE_DB_ADDRESS);  // a no-op once open; retried while it fails
        // A database set aside as damaged is replaced by an empty one: create the table again.
        const int generation = m_sql->generation(OFFLINE_DB_ADDRESS);
        if (!m_tableReady || m_tableGeneration != generation) {
            m_sql->execute(OFFLINE_DB_ADDRESS, QStringLiteral("CREATE TABLE IF NOT EXISTS snapshots ("
                                                              " scope TEXT NOT NULL,"
                                                              " tenant TEXT,"
                                                              " data TEXT NOT NULL,"
                                                              " saved_at INTEGER NOT NULL,"
                                                              " PRIMARY KEY (scope, tenant))"));
            m_tableReady = true;
            m_tableGeneration = generation;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void OfflineDb::cache(const QString &scope, const std::optional<QString> &tenant, const Json &data) noexcept
{
    try {
        const std::int64_t now = m_clock->nowMs();
        if (!ready()) {
            cacheInStorage(Snapshot{scope, tenant, data, now});
            return;
        }
        const std::string text = data.dump();
        if (tenant) {
            m_sql->execute(OFFLINE_DB_ADDRESS,
                           QStringLiteral("INSERT INTO snapshots (scope, tenant, data, saved_at) VALUES ($1, $2, $3, $4) "
                                          "ON CONFLICT (scope, tenant) DO UPDATE SET data = excluded.data, saved_at = excluded.saved_at"),
                           Json::array({scope.toStdString(), tenant->toStdString(), text, now}));
        } else {
            // NULL may repeat inside a primary key, so the NULL-tenant row is replaced by hand.
            // A savepoint rather than BEGIN: the connection is shared with the outbox, and a
            // rollback here must never undo someone else's transaction.
            try {
                m_sql->execute(OFFLINE_DB_ADDRESS,
                               QStringLiteral("SAVEPOINT snapshot_save;"
                                              "DELETE FROM snapshots WHERE scope = $1 AND tenant IS NULL;"
                                              "INSERT INTO snapshots (scope, tenant, data, saved_at) VALUES ($1, NULL, $2, $3);"
                                              "RELEASE snapshot_save;"),
                               Json::array({scope.toStdString(), text, now}));
            } catch (...) {
                try {
                    m_sql->execute(OFFLINE_DB_ADDRESS, QStringLiteral("ROLLBACK TO snapshot_save; RELEASE snapshot_save;"));
                } catch (...) {
                }
                throw;
            }
        }
        // A copy kept while the database was closed must not shadow this newer one.
        m_storage->removeItem(fallbackKey(scope, tenant));
    } catch (...) {
        // Best effort: a snapshot that cannot be saved only means less to show offline.
    }
}

std::optional<Snapshot> OfflineDb::read(const QString &scope, const std::optional<QString> &tenant) noexcept
{
    std::optional<Snapshot> fromDb;
    try {
        if (ready()) {
            const Json rows = m_sql->select(OFFLINE_DB_ADDRESS,
                                            QStringLiteral("SELECT data, saved_at FROM snapshots WHERE scope = $1 AND tenant IS $2 "
                                                           "ORDER BY saved_at DESC LIMIT 1"),
                                            Json::array({scope.toStdString(), tenantValue(tenant)}));
            if (!rows.empty() && rows[0]["data"].is_string() && rows[0]["saved_at"].is_number()) {
                if (auto data = parse(rows[0]["data"].get<std::string>()))
                    fromDb = Snapshot{scope, tenant, std::move(*data), rows[0]["saved_at"].get<std::int64_t>()};
            }
        }
    } catch (...) {
        fromDb.reset();
    }
    // Saves made while the database was closed are in the storage; the newer copy wins.
    std::optional<Snapshot> fromStorage = readFromStorage(scope, tenant);
    if (fromStorage && (!fromDb || fromStorage->savedAt > fromDb->savedAt)) return fromStorage;
    return fromDb;
}

void OfflineDb::cacheInStorage(const Snapshot &s) noexcept
{
    try {
        const Json record{{"scope", s.scope.toStdString()}, {"tenant", tenantValue(s.tenant)}, {"data", s.data}, {"savedAt", s.savedAt}};
        m_storage->setItem(fallbackKey(s.scope, s.tenant), QString::fromStdString(record.dump()));
    } catch (...) {
    }
}

std::optional<Snapshot> OfflineDb::readFromStorage(const QString &scope, const std::optional<QString> &tenant) noexcept
{
    try {
        const std::optional<QString> text = m_storage->getItem(fallbackKey(scope, tenant));
        if (!text) return std::nullopt;
        const std::optional<Json> record = parse(text->toStdString());
        if (!record || !record->is_object()) return std::nullopt;
        const auto data = record->find("data");
        const auto savedAt = record->find("savedAt");
        if (data == record->end() || savedAt == record->end() || !savedAt->is_number()) return std::nullopt;
        // "_" stands for both no tenant and a tenant named "_": the record says which.
        if (record->value("tenant", Json()) != tenantValue(tenant)) return std::nullopt;
        return Snapshot{scope, tenant, *data, savedAt->get<std::int64_t>()};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace tdx
