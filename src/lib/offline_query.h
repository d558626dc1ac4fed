#pragma once
// The offline query: a cached read that mirrors every good result into the snapshot store
// and falls back to the snapshot when, and only when, the fetch fails for lack of connection.
// A refusal (401, 403, 422, 5xx ...) is always shown as the error it is, never hidden behind
// an old snapshot.
//
// The cache entry holds the envelope {"data": ..., "fromCache": bool, "savedAt": ms}.
#include "host/json.h"
#include "lib/query_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

namespace tdx {

class OfflineDb;
class Session;

// The cache key of an offline query: the scope, then the session's tenant (null when none).
Json offlineQueryKey(const QString &scope, const std::optional<QString> &tenant);

// One fetch: the fetcher's result (saved as the snapshot) with fromCache false and savedAt
// now, or on OfflineError the snapshot with fromCache true; anything else is rethrown.
QCoro::Task<Json> fetchWithSnapshot(OfflineDb *db, QString scope, std::optional<QString> tenant, QueryFetcher fetcher);

// A plain read (a list) that keeps its last good answer in the snapshot store under `scope` and,
// when the server cannot be reached, answers with that copy instead: the list stays usable
// offline. Without a copy the OfflineError stands; any other failure is rethrown as it is.
QCoro::Task<Json> readThroughSnapshot(OfflineDb *db, QString scope, std::optional<QString> tenant, QueryFetcher fetcher);

class OfflineQuery : public QObject {
    Q_OBJECT
public:
    // True while the first fetch of an entry without data runs (and no snapshot stands in).
    bool isLoading() const { return m_observer && m_observer->isLoading() && !showsStandIn(); }
    bool isFetching() const { return m_observer && m_observer->isFetching(); }
    bool isError() const { return m_observer && m_observer->isError(); }
    std::exception_ptr error() const { return m_observer ? m_observer->error() : nullptr; }
    bool hasData() const { return (m_observer && m_observer->hasData()) || showsStandIn(); }
    // The dataset itself (null when none).
    Json data() const;
    // The data shown came from the snapshot store, not the network.
    bool fromCache() const;
    // When the data shown was fetched or saved; none when there is no data.
    std::optional<std::int64_t> savedAt() const;
    void refetch();
    QueryObserver *observer() const { return m_observer; }

    // Shows the saved snapshot of this scope (fromCache true) while the first read is still out,
    // so a screen opened without a connection paints at once instead of after the read's
    // retries. The read's answer replaces it; a failure drops it, so a refusal still shows as
    // the error it is. Does nothing when the cache already has data or there is no snapshot.
    void showSnapshotWhileLoading();
    // The data shown is that stand-in snapshot: the read has not answered yet.
    bool showsStandIn() const;

    // See offlineQuery().
    static OfflineQuery *create(QueryClient &client, OfflineDb &db, const Session &session, const QString &scope,
                                QueryFetcher fetcher, QObject *owner, bool enabled);

signals:
    void changed();

private:
    explicit OfflineQuery(QObject *owner) : QObject(owner) {}
    const Json *envelope() const;
    void settle();

    QPointer<QueryObserver> m_observer;
    OfflineDb *m_db = nullptr;
    QString m_scope;
    std::optional<QString> m_tenant;
    std::optional<Json> m_standIn;  // an envelope like the cache's
};

// Observes the offline query of `scope` for the session's tenant; dies with `owner`.
// Retry is off: the ERP client's own retries suffice.
OfflineQuery *offlineQuery(QueryClient &client, OfflineDb &db, const Session &session, const QString &scope,
                           QueryFetcher fetcher, QObject *owner, bool enabled = true);

} // namespace tdx
