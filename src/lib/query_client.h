#pragma once
// The query cache: fetched results shared by every screen, keyed by JSON lists, with
// staleness, garbage collection and one shared fetch per key; and the write runner that
// screens use for every save, charge and payment.
//
// Screens never hold coroutines of their own for reads: they observe a key and the cache
// owns the work. An observer is a child of the screen's QObject, so it stops observing
// when the screen dies; the fetch it started runs on and fills the cache for the next one.
//
// Fetchers must not capture the screen: they outlive it. Capture services (the ERP client)
// and plain values.
#include "host/json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tdx {

class Clock;
class Connectivity;
class DeviceNetwork;
class QueryClient;
class QueryObserver;

using QueryFetcher = std::function<QCoro::Task<Json>()>;

enum class QueryStatus { Pending, Success, Error };

inline constexpr std::int64_t kQueryForever = std::numeric_limits<std::int64_t>::max();

struct QueryOptions {
    // A disabled use neither fetches on observe nor on invalidation or network return.
    bool enabled = true;
    // Further attempts after a failed fetch, each after retryDelayMs.
    int retry = 1;
    int retryDelayMs = 1000;
    // Data younger than this is served without fetching (kQueryForever: never stale by age).
    std::int64_t staleTimeMs = 5 * 60 * 1000;
    // An entry nobody observes is dropped this long after its last observer left.
    std::int64_t gcTimeMs = 60 * 60 * 1000;
    // Fetch on every new observer even when the data is fresh.
    bool fetchOnEveryObserve = false;
};

// Keys are equal when their elements are equal by value: object members in any order,
// 1 and 1.0 alike. This is the canonical text both sides are compared by.
std::string queryKeyHash(const Json &key);
// True when `key` begins with every element of `prefix` (a non-list counts as a list of one).
bool queryKeyStartsWith(const Json &key, const Json &prefix);

namespace detail {
// One fetch of an entry (all its attempts); kept alive by whoever waits for it.
class FetchRun : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool superseded = false;
    std::optional<Json> result;
    std::exception_ptr error;
    void finish(std::optional<Json> r, std::exception_ptr e)
    {
        result = std::move(r);
        error = std::move(e);
        done = true;
        emit finished();
    }
signals:
    void finished();
};
} // namespace detail

// One keyed entry of the cache. Owned by the client; observe it through changed().
class QueryEntry : public QObject {
    Q_OBJECT
public:
    const Json &key() const { return m_key; }
    QueryStatus status() const { return m_status; }
    bool hasData() const { return m_data.has_value() || m_lazy; }
    // Null when there is no data.
    const Json &data() const;
    // The data as JSON text, kept until the data changes so that saving the cache does not
    // serialise unchanged entries again. Empty when there is no data. (QString, as the
    // interface storage takes it: a multi-megabyte cache is not converted on every save.)
    const QString &dataText() const;
    std::exception_ptr error() const { return m_error; }
    // When the data was last stored, ms since the epoch.
    std::optional<std::int64_t> updatedAt() const { return m_updatedAt; }
    bool isFetching() const { return m_fetching; }
    bool isInvalidated() const { return m_invalidated; }
    int observerCount() const { return int(m_observers.size()); }
    // No data, invalidated, or data at least staleTimeMs old.
    bool isStale(std::int64_t staleTimeMs, std::int64_t nowMs) const;

signals:
    void changed();

private:
    friend class QueryClient;
    friend class QueryObserver;
    QueryEntry(QueryClient *client, Json key, std::vector<std::string> parts);
    void setValue(Json data);
    void resetValue();
    // Parses data restored as text; a text that does not parse leaves the entry empty.
    bool materialize() const;

    QueryClient *m_client;
    Json m_key;
    std::vector<std::string> m_parts;  // canonical text of each key element
    // Restored data stays text until someone needs it, so a restart does not parse
    // datasets no screen shows. The entry is logically unchanged by parsing it.
    mutable QueryStatus m_status = QueryStatus::Pending;
    mutable std::optional<Json> m_data;
    mutable QString m_text;
    mutable bool m_lazy = false;
    std::exception_ptr m_error;
    mutable std::optional<std::int64_t> m_updatedAt;
    bool m_fetching = false;
    bool m_invalidated = false;
    std::vector<QueryObserver *> m_observers;
    std::optional<std::int64_t> m_idleSince;
    // The longest garbage-collection time any use asked for; the default until one does.
    std::optional<std::int64_t> m_gcTimeMs;
    std::int64_t gcTimeMs() const { return m_gcTimeMs.value_or(QueryOptions{}.gcTimeMs); }
    // The latest fetcher and retry rule given for this key; refetches use them.
    QueryFetcher m_fetcher;
    int m_retry = 1;
    int m_retryDelayMs = 1000;
    // Bumped whenever a running fetch must no longer land (invalidation, clear).
    std::uint64_t m_generation = 0;
    std::shared_ptr<detail::FetchRun> m_run;
};

// A screen's view of one entry. Created by QueryClient::observe as a child of the owner.
class QueryObserver : public QObject {
    Q_OBJECT
public:
    ~QueryObserver() override;

    const Json &key() const { return m_key; }
    QueryStatus status() const;
    bool isPending() const { return status() == QueryStatus::Pending; }
    bool isSuccess() const { return status() == QueryStatus::Success; }
    bool isError() const { return status() == QueryStatus::Error; }
    // No data yet and the first fetch is running.
    bool isLoading() const { return isPending() && isFetching(); }
    bool isFetching() const;
    bool isStale() const;
    bool hasData() const;
    const Json &data() const;
    std::exception_ptr error() const;
    std::optional<std::int64_t> updatedAt() const;
    const QueryOptions &options() const { return m_options; }
    QueryEntry *entry() const { return m_entry; }

    // Fetches now, fresh or not (joins a fetch already running).
    void refetch();
    // Enabling fetches when the data is missing or stale.
    void setEnabled(bool enabled);
    // Follows another key (a filter changed): leaves the old entry and observes the new one.
    void setQuery(Json key, QueryFetcher fetcher);

signals:
    // Status, data, error or fetching changed.
    void changed();

private:
    friend class QueryClient;
    QueryObserver(QueryClient *client, QObject *owner, QueryFetcher fetcher, QueryOptions options);

    QPointer<QueryClient> m_client;
    QPointer<QueryEntry> m_entry;
    Json m_key;
    QueryFetcher m_fetcher;
    QueryOptions m_options;
    QMetaObject::Connection m_link;
};

class QueryClient : public QObject {
    Q_OBJECT
public:
    explicit QueryClient(const Clock *clock, QObject *parent = nullptr);
    ~QueryClient() override;

    // Observes `key`, fetching when the data is missing or stale and the use is enabled.
    // The observer dies with `owner` (null: the caller deletes it).
    QueryObserver *observe(Json key, QueryFetcher fetcher, QObject *owner, QueryOptions options = {});
    // The data for `key`: fresh cached data, else the result of a (shared) fetch. Throws
    // the fetch's failure.
    QCoro::Task<Json> fetchQuery(Json key, QueryFetcher fetcher, QueryOptions options = {});
    // Fetches unless fresh data is present; never throws.
    QCoro::Task<> prefetch(Json key, QueryFetcher fetcher, std::int64_t staleTimeMs = QueryOptions{}.staleTimeMs);
    // Marks every entry under `prefix` stale and fetches again the observed ones; a fetch
    // already running for them is superseded, since it may predate the change.
    void invalidate(const Json &prefix);
    // Stores `data` as a success, last updated at `updatedAt` (now when absent).
    void setData(Json key, Json data, std::optional<std::int64_t> updatedAt = std::nullopt);
    // The same for data given as JSON text (the persisted copy); it is parsed when first
    // needed, and an entry whose text does not parse is empty and fetched when observed.
    void setDataText(Json key, QString dataText, std::int64_t updatedAt);
    // Drops every entry. Entries a live screen observes are emptied instead (status pending,
    // no data) so its observer stays valid; a fetch running for any of them never lands.
    void clear();
    // The operating system reports the network back: observed stale entries fetch again.
    void refetchStaleObserved();
    // Calls refetchStaleObserved() whenever the device network comes back.
    void followNetwork(DeviceNetwork *device);
    // The ERP answers again after an outage (whatever the device network said all along):
    // observed entries that are stale or whose last fetch failed fetch again, so the screen in
    // front of the cashier leaves its offline state without a click.
    void refetchObservedAfterOutage();
    // Calls refetchObservedAfterOutage() whenever `connectivity` goes from offline to online.
    void followServer(Connectivity *connectivity);
    // Drops the entries whose garbage-collection time has passed (also runs on a timer).
    void collectGarbage();

    QueryEntry *find(const Json &key) const;
    std::vector<QueryEntry *> entries() const;
    std::size_t size() const { return m_entries.size(); }
    const Clock &clock() const { return *m_clock; }

signals:
    // Any change: an entry added, changed or dropped.
    void cacheChanged();

private:
    friend class QueryObserver;
    QueryEntry *ensure(const Json &key);
    void attach(QueryObserver *observer, QueryEntry *entry);
    void detach(QueryObserver *observer);
    void observeFetch(QueryObserver *observer, bool force);
    void adopt(QueryEntry *entry, const QueryFetcher &fetcher, const QueryOptions &options);
    // Starts a fetch unless one runs; `supersede` replaces a running one.
    void startFetch(QueryEntry *entry, bool supersede);
    // Aims the collection timer at `due` unless it already fires earlier.
    void armGc(std::int64_t due);
    void armGcFor(const QueryEntry *entry);
    // Takes an entry out of the cache; it is deleted on the next turn of the event loop,
    // since this may run inside one of its own signals.
    void drop(std::unique_ptr<QueryEntry> entry);
    static QCoro::Task<> runFetch(QPointer<QueryEntry> entry, std::uint64_t generation, QueryFetcher fetcher,
                                  int retry, int retryDelayMs, std::shared_ptr<detail::FetchRun> run);

    const Clock *m_clock;
    std::map<std::string, std::unique_ptr<QueryEntry>> m_entries;
    std::vector<std::unique_ptr<QueryEntry>> m_dropped;
    QTimer m_gcTimer;
    std::optional<std::int64_t> m_gcDue;
    QTimer m_reaper;
};

// The write runner: runs a screen's write once (never retried), exposes a pending flag
// while it runs, then hands the result or the failure to the screen. Created as a child of
// the screen: if the screen dies first the write still finishes (and its invalidations
// still apply) but no handler runs.
class Mutation : public QObject {
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<Json>(Json input)>;
    enum class State { Idle, Pending, Success, Error };

    Mutation(Operation operation, QObject *owner);

    // Prefixes invalidated in `client` after every successful run.
    void setInvalidates(QueryClient *client, std::vector<Json> prefixes);

    // Starts the write; the handlers run only while this runner lives.
    void mutate(Json input = nullptr, std::function<void(const Json &)> onSuccess = {},
                std::function<void(std::exception_ptr)> onError = {});
    // The same, awaited: returns the result or rethrows the failure.
    QCoro::Task<Json> mutateAsync(Json input = nullptr);

    bool isPending() const { return m_running > 0; }
    State state() const { return m_state; }
    const Json &result() const { return m_result; }
    std::exception_ptr error() const { return m_error; }
    // Back to idle (a dialog reopened); a write still running is not cancelled.
    void reset();

signals:
    void pendingChanged(bool pending);
    void succeeded(const tdx::Json &result);
    void failed(std::exception_ptr error);
    void changed();

private:
    static QCoro::Task<Json> run(QPointer<Mutation> self, Operation operation, Json input,
                                 QPointer<QueryClient> client, std::vector<Json> invalidates);
    void begin();
    void end(std::optional<Json> result, std::exception_ptr error);

    Operation m_operation;
    QPointer<QueryClient> m_client;
    std::vector<Json> m_invalidates;
    int m_running = 0;
    State m_state = State::Idle;
    Json m_result;
    std::exception_ptr m_error;
};

} // namespace tdx
