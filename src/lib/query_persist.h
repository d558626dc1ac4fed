#pragma once
// The persisted copy of the query cache, so that lists, the point of sale and the catalog
// paint at once after a restart and refresh in the background.
//
// One JSON list under QUERY_CACHE_STORAGE_KEY in the interface storage; each element is
// {"key": [...], "data": ..., "at": <ms since the epoch>}.
#include "host/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

namespace tdx {

class Clock;
class InterfaceStorage;
class QueryClient;
class Session;

inline const QString QUERY_CACHE_STORAGE_KEY = QStringLiteral("tdx.query-cache.v1");
// Older elements are not restored.
inline constexpr std::int64_t kQueryCacheMaxAgeMs = 86'400'000;
// A save runs only after this long without a further change.
inline constexpr int kQueryCachePersistDelayMs = 800;
// A serialised list this long or longer is not written.
inline constexpr std::int64_t kQueryCacheMaxChars = 4'000'000;

// Money-sensitive datasets that are always read fresh (the key's first element).
bool isVolatileQueryKey(const Json &key);

// Restores the elements at most 24 h old as successes updated at their `at`. Quiet on any
// failure (what was restored stays). Returns how many entries were restored.
// The list is checked in one pass and each element's data is kept as text until a screen
// needs it, so a restart does not pay for parsing datasets nobody looks at.
int hydrateQueryCache(QueryClient &client, const InterfaceStorage &storage, const Clock &clock);

// The persisted list (JSON text) for the current cache: successes with data, volatile
// datasets left out.
QString serializeQueryCache(const QueryClient &client, const Clock &clock);

// Writes the copy now. False when nothing was written (too long, storage failure).
bool saveQueryCache(const QueryClient &client, InterfaceStorage &storage, const Clock &clock);

// Saves the cache 800 ms after the last change, for as long as it lives.
class QueryPersister : public QObject {
    Q_OBJECT
public:
    QueryPersister(QueryClient *client, InterfaceStorage *storage, const Clock *clock, QObject *parent = nullptr);
    bool hasPendingSave() const { return m_timer.isActive(); }
    int remainingMs() const { return m_timer.remainingTime(); }
    // Saves at once (a pending save is dropped).
    void saveNow();

private:
    QueryClient *m_client;
    InterfaceStorage *m_storage;
    const Clock *m_clock;
    QTimer m_timer;
};

std::unique_ptr<QueryPersister> persistQueryCache(QueryClient &client, InterfaceStorage &storage, const Clock &clock);

// Removes the persisted copy; failures are ignored.
void clearPersistedQueryCache(InterfaceStorage &storage);

// Login and logout: empty the in-memory cache and remove its persisted copy.
QCoro::Task<> clearQueryCaches(QueryClient *client, InterfaceStorage *storage);
// Registers clearQueryCaches with the session's clearSessionCaches.
void registerQueryCacheClearing(Session &session, QueryClient &client, InterfaceStorage &storage);

} // namespace tdx
