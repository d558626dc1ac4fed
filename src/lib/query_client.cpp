/*
 * Caches fetched JSON under canonical text keys and runs the writes that make cached results
 * outdated. A read goes from an observer or fetchQuery to ensure, which finds or creates the
 * entry, then to startFetch and the runFetch coroutine, which stores the answer and signals it.
 * Each entry's generation number decides whether a finished fetch may still land, and its current
 * run is what waiting callers share. A write goes through Mutation::run, which invalidates its
 * prefixes before the outcome is reported. Signals run handlers synchronously and these may change
 * the cache, so loops collect guarded pointers first and emit afterwards.
 */
#include "lib/query_client.h"

#include "host/async.h"
#include "lib/clock.h"
#include "lib/connectivity.h"

#include <QCoroSignal>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace tdx {

namespace {

// Canonical text of a JSON value: object members sorted, integral floats written as integers,
// so that keys built in different ways but equal by value land on the same entry.
void canon(const Json &j, std::string &out)
{
    switch (j.type()) {
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &e : j) {
            if (!first) out += ',';
            first = false;
            canon(e, out);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        std::vector<const std::string *> names;
        names.reserve(j.size());
        for (auto it = j.begin(); it != j.end(); ++it) names.push_back(&it.key());
        // Sorting pointers avoids copying the names, which stay owned by `j` for the whole call.
        // Without the sort, two objects built in a different member order could give different
        // keys.
        std::sort(names.begin(), names.end(), [](const std::string *a, const std::string *b) { return *a < *b; });
        out += '{';
        bool first = true;
        for (const std::string *name : names) {
            if (!first) out += ',';
            first = false;
            // Dumping the name quotes and escapes it, so a name that contains a colon or a comma
            // cannot be mistaken for the structure around it.
            out += Json(*name).dump();
            out += ':';
            canon(j.at(*name), out);
        }
        out += '}';
        break;
    }
    case Json::value_t::number_float: {
        const double d = j.get<double>();
        // Below 2^53 every whole double is exact and fits a long long, so 1.0 becomes "1", the
        // same text as the integer 1. 1.5, larger values and non-finite ones keep the library's
        // own text.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            out += std::to_string(static_cast<long long>(d));
        else
            out += j.dump();
        break;
    }
    default: out += j.dump();
    }
}

std::string canonOf(const Json &j)
{
    std::string s;
    canon(j, s);
    return s;
}

// A bare value is a key of one element: "products" and ["products"] reach the same entry. An
// object is wrapped the same way and counts as one element.
Json asKey(const Json &key) { return key.is_array() ? key : Json::array({key}); }

std::vector<std::string> partsOf(const Json &key)
{
    std::vector<std::string> parts;
    for (const Json &e : asKey(key)) parts.push_back(canonOf(e));
    return parts;
}

// Joins the parts into the full canonical text rather than a digest, so different keys cannot
// collide: the parts "sales" (with its quotes) and 1 give ["sales",1].
std::string hashOfParts(const std::vector<std::string> &parts)
{
    std::string h = "[";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) h += ',';
        h += parts[i];
    }
    h += ']';
    return h;
}

// Compares whole elements, so ["sale",1] is no prefix of ["sale",12]. An empty prefix matches
// every key. The size test must come first, because std::equal would otherwise read past the end
// of `parts`.
bool startsWith(const std::vector<std::string> &parts, const std::vector<std::string> &prefix)
{
    return prefix.size() <= parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

// Gives the accessors that return a reference something to refer to when there is no entry or no
// data.
const Json kNoData;

} // namespace

std::string queryKeyHash(const Json &key) { return hashOfParts(partsOf(key)); }

bool queryKeyStartsWith(const Json &key, const Json &prefix) { return startsWith(partsOf(key), partsOf(prefix)); }

// ---------------------------------------------------------------------------------------

QueryEntry::QueryEntry(QueryClient *client, Json key, std::vector<std::string> parts)
    : m_client(client), m_key(std::move(key)), m_parts(std::move(parts))
{
}

// Reading can parse restored text and, if that fails, turn the entry to pending without a signal.
// The reference holds only until the entry's value is next replaced or reset.
const Json &QueryEntry::data() const { return materialize() ? *m_data : kNoData; }

const QString &QueryEntry::dataText() const
{
    // Text restored by setDataText is returned as it is, without being parsed, because `m_data` is
    // still empty then.
    if (m_text.isEmpty() && m_data) {
        // Text that is not valid UTF-8 is written with replacement characters rather than
        // costing the whole save.
        m_text = QString::fromStdString(m_data->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return m_text;
}

// Clearing the text makes dataText() serialise the new value, and clearing the lazy flag keeps old
// restored text from being parsed over it. Status, time and the changed() signal are left to the
// caller.
void QueryEntry::setValue(Json data)
{
    m_data = std::move(data);
    m_text.clear();
    m_lazy = false;
}

void QueryEntry::resetValue()
{
    m_data.reset();
    m_text.clear();
    m_lazy = false;
}

bool QueryEntry::materialize() const
{
    if (!m_lazy) return m_data.has_value();
    // Cleared before parsing, so the text is tried once whether or not it parses.
    m_lazy = false;
    const QByteArray utf8 = m_text.toUtf8();
    Json parsed = parseJson(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (parsed.is_discarded()) {
        // A damaged element of the persisted copy: as if it had never been restored.
        m_text.clear();
        m_status = QueryStatus::Pending;
        m_updatedAt.reset();
        return false;
    }
    m_data = std::move(parsed);  // m_text stays: it is this data's serialisation
    return true;
}

// Unparsed text counts as data here, so callers that must know it is readable call materialize()
// first. An invalidated entry is stale even with kQueryForever. With a stale time of 300000, data
// stored at 1000000 turns stale when the clock reads 1300000.
bool QueryEntry::isStale(std::int64_t staleTimeMs, std::int64_t nowMs) const
{
    if (!hasData() || m_invalidated || !m_updatedAt) return true;
    if (staleTimeMs == kQueryForever) return false;
    return nowMs - *m_updatedAt >= staleTimeMs;
}

// ---------------------------------------------------------------------------------------

QueryObserver::QueryObserver(QueryClient *client, QObject *owner, QueryFetcher fetcher, QueryOptions options)
    : QObject(owner), m_client(client), m_fetcher(std::move(fetcher)), m_options(options)
{
}

// The entry keeps plain pointers to its observers, so this one has to leave the list before it
// dies. `m_client` is null when the client went first, and the entry went with it.
QueryObserver::~QueryObserver()
{
    if (m_client) m_client->detach(this);
}

QueryStatus QueryObserver::status() const { return m_entry ? m_entry->status() : QueryStatus::Pending; }
bool QueryObserver::isFetching() const { return m_entry && m_entry->isFetching(); }
bool QueryObserver::hasData() const { return m_entry && m_entry->hasData(); }
const Json &QueryObserver::data() const { return m_entry ? m_entry->data() : kNoData; }
std::exception_ptr QueryObserver::error() const { return m_entry ? m_entry->error() : nullptr; }
std::optional<std::int64_t> QueryObserver::updatedAt() const
{
    return m_entry ? m_entry->updatedAt() : std::nullopt;
}

bool QueryObserver::isStale() const
{
    return !m_entry || !m_client || m_entry->isStale(m_options.staleTimeMs, m_client->clock().nowMs());
}

// Runs even when the observer is disabled. Adopting first makes this observer's fetcher and retry
// rule the ones the fetch uses, unless a fetch is already running and is simply joined.
void QueryObserver::refetch()
{
    if (!m_client) return;
    if (!m_entry) m_client->attach(this, m_client->ensure(m_key));
    m_client->adopt(m_entry, m_fetcher, m_options);
    m_client->startFetch(m_entry, false);
}

// Disabling does not stop a fetch already running; it only keeps this observer from causing new
// ones.
void QueryObserver::setEnabled(bool enabled)
{
    if (m_options.enabled == enabled) return;
    m_options.enabled = enabled;
    if (enabled && m_client && m_entry) m_client->observeFetch(this, false);
}

void QueryObserver::setQuery(Json key, QueryFetcher fetcher)
{
    if (!m_client) return;
    // Leaving the old entry first keeps the observer out of two observer lists and cuts the old
    // signal link before attach() overwrites it.
    m_client->detach(this);
    m_key = asKey(key);
    m_fetcher = std::move(fetcher);
    m_client->attach(this, m_client->ensure(m_key));
    m_client->observeFetch(this, m_options.fetchOnEveryObserve);
    // A fresh entry starts no fetch and so emits nothing; without this signal the screen would go
    // on showing the previous key's data.
    emit changed();
}

// ---------------------------------------------------------------------------------------

QueryClient::QueryClient(const Clock *clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_gcTimer.setSingleShot(true);
    connect(&m_gcTimer, &QTimer::timeout, this, &QueryClient::collectGarbage);
    m_reaper.setSingleShot(true);
    connect(&m_reaper, &QTimer::timeout, this, [this] { m_dropped.clear(); });
}

QueryClient::~QueryClient()
{
    // Observers may outlive the client (their screens close later): they see a null entry.
    m_entries.clear();
    m_dropped.clear();
}

// The caller still has to erase the map slot, which holds a null pointer once the entry has been
// moved here. Disconnecting stops the entry from raising cacheChanged() while it waits to be
// deleted.
void QueryClient::drop(std::unique_ptr<QueryEntry> entry)
{
    entry->disconnect(this);
    ++entry->m_generation;  // a fetch still running for it never lands
    m_dropped.push_back(std::move(entry));
    if (!m_reaper.isActive()) m_reaper.start(0);
}

QueryEntry *QueryClient::ensure(const Json &key)
{
    std::vector<std::string> parts = partsOf(key);
    const std::string hash = hashOfParts(parts);
    if (auto it = m_entries.find(hash); it != m_entries.end()) return it->second.get();
    std::unique_ptr<QueryEntry> entry(new QueryEntry(this, asKey(key), std::move(parts)));
    // A new entry counts as idle from the start, so one that is only prefetched or filled by
    // setData() also expires.
    entry->m_idleSince = m_clock->nowMs();
    connect(entry.get(), &QueryEntry::changed, this, &QueryClient::cacheChanged);
    QueryEntry *raw = entry.get();
    m_entries.emplace(hash, std::move(entry));
    armGcFor(raw);
    emit cacheChanged();
    return raw;
}

QueryEntry *QueryClient::find(const Json &key) const
{
    auto it = m_entries.find(queryKeyHash(key));
    return it == m_entries.end() ? nullptr : it->second.get();
}

// Plain pointers in the order of the canonical key text; they must not be kept across anything
// that can drop entries.
std::vector<QueryEntry *> QueryClient::entries() const
{
    std::vector<QueryEntry *> out;
    out.reserve(m_entries.size());
    for (const auto &[_, e] : m_entries) out.push_back(e.get());
    return out;
}

void QueryClient::adopt(QueryEntry *entry, const QueryFetcher &fetcher, const QueryOptions &options)
{
    if (!entry) return;
    if (fetcher) entry->m_fetcher = fetcher;
    entry->m_retry = std::max(0, options.retry);
    entry->m_retryDelayMs = std::max(0, options.retryDelayMs);
    // The time only grows: uses asking for 10, 60 and then 5 minutes leave 60. Starting from 0
    // instead of the default lets a first use ask for less than the default.
    entry->m_gcTimeMs = std::max(entry->m_gcTimeMs.value_or(0), options.gcTimeMs);
}

// The observer must not be attached elsewhere. Clearing the idle time keeps the entry out of
// garbage collection until detach() sets it again.
void QueryClient::attach(QueryObserver *observer, QueryEntry *entry)
{
    // Restored text is parsed now, so that text that does not parse is fetched at once.
    entry->materialize();
    entry->m_observers.push_back(observer);
    entry->m_idleSince.reset();
    adopt(entry, observer->m_fetcher, observer->m_options);
    observer->m_entry = entry;
    observer->m_key = entry->m_key;
    observer->m_link = connect(entry, &QueryEntry::changed, observer, &QueryObserver::changed);
}

// Does nothing for an observer without an entry, so a repeated call is harmless. The entry is not
// removed here: the last observer to leave only starts its idle time.
void QueryClient::detach(QueryObserver *observer)
{
    QueryEntry *entry = observer->m_entry;
    if (!entry) return;
    disconnect(observer->m_link);
    auto &obs = entry->m_observers;
    obs.erase(std::remove(obs.begin(), obs.end(), observer), obs.end());
    observer->m_entry = nullptr;
    if (obs.empty()) {
        entry->m_idleSince = m_clock->nowMs();
        armGcFor(entry);
    } else {
        // Refetches use a live screen's fetcher, never one of a screen that has gone.
        entry->m_fetcher = obs.back()->m_fetcher;
    }
}

// The fetch can emit changed() before this returns, when the caller has had no chance to connect,
// so the caller should read the current state once after connecting.
QueryObserver *QueryClient::observe(Json key, QueryFetcher fetcher, QObject *owner, QueryOptions options)
{
    auto *observer = new QueryObserver(this, owner, std::move(fetcher), options);
    attach(observer, ensure(key));
    observeFetch(observer, options.fetchOnEveryObserve);
    return observer;
}

// A disabled observer never fetches here, even with `force`.
void QueryClient::observeFetch(QueryObserver *observer, bool force)
{
    QueryEntry *entry = observer->m_entry;
    if (!entry || !observer->m_options.enabled) return;
    if (force || entry->isStale(observer->m_options.staleTimeMs, m_clock->nowMs())) startFetch(entry, false);
}

void QueryClient::startFetch(QueryEntry *entry, bool supersede)
{
    if (entry->m_fetching && !supersede) return;  // observers share the running fetch
    if (!entry->m_fetcher) return;                // restored from disk and never observed: nothing to fetch with
    // Tells fetchQuery() callers waiting on the old run to move on to the new one. The old fetch
    // is not cancelled; the higher generation only keeps its answer out of the entry.
    if (entry->m_fetching && entry->m_run) entry->m_run->superseded = true;
    ++entry->m_generation;
    entry->m_fetching = true;
    // With data present, the status and any earlier error stay during the refetch, so a screen
    // does not fall back to its loading state.
    if (!entry->hasData()) {
        entry->m_status = QueryStatus::Pending;
        entry->m_error = nullptr;
    }
    auto run = std::make_shared<detail::FetchRun>();
    entry->m_run = run;
    QPointer<QueryEntry> guard(entry);
    const std::uint64_t generation = entry->m_generation;
    QueryFetcher fetcher = entry->m_fetcher;
    const int retry = entry->m_retry;
    const int delay = entry->m_retryDelayMs;
    // Handlers may invalidate or drop the entry, so everything the run needs was copied beforehand
    // and the entry is reached only through `guard` from here on.
    emit entry->changed();
    spawn(runFetch(guard, generation, std::move(fetcher), retry, delay, std::move(run)));
}

// Static, and given all it needs by value, so it can outlive both the entry and the client.
QCoro::Task<> QueryClient::runFetch(QPointer<QueryEntry> entry, std::uint64_t generation, QueryFetcher fetcher,
                                    int retry, int retryDelayMs, std::shared_ptr<detail::FetchRun> run)
{
    // `fetcher` lives in this frame: a lambda's captures must outlive the task it returned.
    std::optional<Json> result;
    std::exception_ptr error;
    for (int attempt = 0;; ++attempt) {
        error = nullptr;
        try {
            result.emplace(co_await fetcher());
        } catch (...) {
            error = std::current_exception();
        }
        // `retry` counts the further attempts: with 1, attempt 0 fails, waits and is followed by
        // attempt 1, which ends the loop either way.
        if (result || attempt >= retry) break;
        co_await sleepMs(retryDelayMs);
        if (!entry || entry->m_generation != generation) break;  // superseded: stop trying
    }
    // Only the latest generation may write to the entry. A superseded run must not clear
    // `m_fetching` either, since that flag now belongs to its successor or was already reset by
    // clear().
    if (entry && entry->m_generation == generation) {
        QueryClient *client = entry->m_client;
        entry->m_fetching = false;
        if (result) {
            // Copied rather than moved, because finish() below hands the same result to the
            // waiting callers.
            entry->setValue(*result);
            entry->m_status = QueryStatus::Success;
            entry->m_error = nullptr;
            entry->m_updatedAt = client->m_clock->nowMs();
            entry->m_invalidated = false;
        } else {
            // Earlier data stays visible beside the error.
            entry->m_status = QueryStatus::Error;
            entry->m_error = error;
        }
        // An unobserved entry is skipped by the collector while it fetches, so its expiry has to
        // be aimed at again now.
        client->armGcFor(entry);
        emit entry->changed();
    }
    // Finishes the run even when the entry is gone or the run was superseded; otherwise callers
    // waiting on it would never resume.
    run->finish(std::move(result), error);
}

QCoro::Task<Json> QueryClient::fetchQuery(Json key, QueryFetcher fetcher, QueryOptions options)
{
    if (!fetcher) throw std::invalid_argument("fetchQuery without a fetcher");
    QueryEntry *entry = ensure(key);
    adopt(entry, fetcher, options);
    // Must precede the staleness test: unreadable restored text would otherwise pass as fresh data
    // and be returned as null.
    entry->materialize();
    if (!entry->isStale(options.staleTimeMs, m_clock->nowMs())) co_return entry->data();
    startFetch(entry, false);
    QPointer<QueryEntry> guard(entry);
    std::shared_ptr<detail::FetchRun> run = entry->m_run;
    for (;;) {
        // A fetch that finished without suspending has already emitted finished(), and waiting for
        // that signal now would never end.
        if (!run->done) co_await qCoro(run.get(), &detail::FetchRun::finished);
        // An invalidation replaced the fetch we joined: its answer is the one that counts.
        if (run->superseded && guard && guard->m_fetching && guard->m_run && guard->m_run != run) {
            run = guard->m_run;
            continue;
        }
        // Also reached when a superseded run has no successor still fetching, as after clear();
        // the caller then gets the answer or the error of the run it joined.
        break;
    }
    if (!run->result) std::rethrow_exception(run->error);
    co_return *run->result;
}

QCoro::Task<> QueryClient::prefetch(Json key, QueryFetcher fetcher, std::int64_t staleTimeMs)
{
    QueryOptions options;
    options.staleTimeMs = staleTimeMs;
    try {
        co_await fetchQuery(std::move(key), std::move(fetcher), options);
    } catch (...) {
        // A prefetch is a hint; the screen that needs the data will see the failure.
    }
}

void QueryClient::invalidate(const Json &prefix)
{
    const std::vector<std::string> want = partsOf(prefix);
    // Collected first, since the fetches and signals below run handlers that may add or erase
    // entries and so break an iteration over the map. The guarded pointers turn null for entries
    // deleted meanwhile.
    std::vector<QPointer<QueryEntry>> hits;
    for (const auto &[_, e] : m_entries)
        if (startsWith(e->m_parts, want)) hits.emplace_back(e.get());
    for (const QPointer<QueryEntry> &e : hits) {
        if (!e) continue;
        e->m_invalidated = true;
        // An entry with only disabled observers counts as unobserved: it stays marked and is
        // fetched at its next enabled use.
        const bool observed = std::any_of(e->m_observers.begin(), e->m_observers.end(),
                                          [](const QueryObserver *o) { return o->m_options.enabled; });
        if (observed) startFetch(e, true);
        else emit e->changed();
    }
}

void QueryClient::setData(Json key, Json data, std::optional<std::int64_t> updatedAt)
{
    QueryEntry *entry = ensure(key);
    entry->setValue(std::move(data));
    entry->m_status = QueryStatus::Success;
    entry->m_error = nullptr;
    entry->m_updatedAt = updatedAt ? *updatedAt : m_clock->nowMs();
    entry->m_invalidated = false;
    emit entry->changed();
}

// The entry counts as successful data at once, before anyone knows whether the text parses;
// materialize() takes that back if it does not. The given time keeps the data's real age across a
// restart.
void QueryClient::setDataText(Json key, QString dataText, std::int64_t updatedAt)
{
    QueryEntry *entry = ensure(key);
    entry->m_data.reset();
    entry->m_text = std::move(dataText);
    entry->m_lazy = true;
    entry->m_status = QueryStatus::Success;
    entry->m_error = nullptr;
    entry->m_updatedAt = updatedAt;
    entry->m_invalidated = false;
    emit entry->changed();
}

void QueryClient::clear()
{
    std::vector<QPointer<QueryEntry>> emptied;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        QueryEntry *e = it->second.get();
        ++e->m_generation;  // whatever is in flight belongs to the previous session
        if (e->m_run && e->m_fetching) e->m_run->superseded = true;
        if (e->m_observers.empty()) {
            drop(std::move(it->second));
            it = m_entries.erase(it);
            continue;
        }
        // The running fetch can no longer land and reset this flag itself; left set, it would
        // block every later plain startFetch().
        e->m_fetching = false;
        e->resetValue();
        e->m_status = QueryStatus::Pending;
        e->m_error = nullptr;
        e->m_updatedAt.reset();
        e->m_invalidated = false;
        emptied.emplace_back(e);
        ++it;
    }
    for (const QPointer<QueryEntry> &e : emptied)
        if (e) emit e->changed();
    emit cacheChanged();
}

// Each enabled observer is judged by its own stale time, so one that wants data under a minute old
// triggers the fetch even if another accepts an hour.
void QueryClient::refetchStaleObserved()
{
    const std::int64_t now = m_clock->nowMs();
    std::vector<QPointer<QueryEntry>> stale;
    for (const auto &[_, owned] : m_entries) {
        // A plain pointer for the lambda: clang before 16 cannot capture a structured binding.
        QueryEntry *e = owned.get();
        const bool hit = std::any_of(e->m_observers.begin(), e->m_observers.end(), [&](const QueryObserver *o) {
            return o->m_options.enabled && e->isStale(o->m_options.staleTimeMs, now);
        });
        if (hit) stale.emplace_back(e);
    }
    for (const QPointer<QueryEntry> &e : stale)
        if (e) startFetch(e, false);
}

void QueryClient::followNetwork(DeviceNetwork *device)
{
    connect(device, &DeviceNetwork::wentOnline, this, &QueryClient::refetchStaleObserved);
}

void QueryClient::refetchObservedAfterOutage()
{
    const std::int64_t now = m_clock->nowMs();
    std::vector<QPointer<QueryEntry>> due;
    for (const auto &[_, owned] : m_entries) {
        QueryEntry *e = owned.get();
        // A failed refetch keeps the earlier data and its time, so the entry can still look fresh
        // by age; the error status catches that case.
        const bool failed = e->status() == QueryStatus::Error;
        const bool hit = std::any_of(e->m_observers.begin(), e->m_observers.end(), [&](const QueryObserver *o) {
            return o->m_options.enabled && (failed || e->isStale(o->m_options.staleTimeMs, now));
        });
        if (hit) due.emplace_back(e);
    }
    for (const QPointer<QueryEntry> &e : due)
        if (e) startFetch(e, false);
}

void QueryClient::followServer(Connectivity *connectivity)
{
    // Starts from the current state, so an outage already under way counts. The flag is shared
    // with the handler and lives as long as the connection does.
    auto wasOffline = std::make_shared<bool>(connectivity->isServerOffline());
    connect(connectivity, &Connectivity::serverChanged, this, [this, wasOffline](ServerStatus status) {
        if (status == ServerStatus::Offline) *wasOffline = true;
        // Any status between offline and online leaves the flag set, and an online report without
        // an outage before it does nothing.
        if (status != ServerStatus::Online || !*wasOffline) return;
        *wasOffline = false;
        refetchObservedAfterOutage();
    });
}

void QueryClient::collectGarbage()
{
    const std::int64_t now = m_clock->nowMs();
    bool dropped = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        QueryEntry *e = it->second.get();
        // A fetching entry is spared, since runFetch() aims the timer again when it ends.
        const bool due = e->m_observers.empty() && !e->m_fetching && e->m_idleSince &&
                         e->gcTimeMs() != kQueryForever && now - *e->m_idleSince >= e->gcTimeMs();
        if (!due) {
            ++it;
            continue;
        }
        drop(std::move(it->second));
        it = m_entries.erase(it);
        dropped = true;
    }
    // Aim again at the earliest of what is left.
    m_gcTimer.stop();
    m_gcDue.reset();
    for (const auto &[_, e] : m_entries) armGcFor(e.get());
    if (dropped) emit cacheChanged();
}

void QueryClient::armGcFor(const QueryEntry *e)
{
    // kQueryForever must be turned away here, because adding it to the idle time would overflow.
    if (!e->m_observers.empty() || e->m_fetching || !e->m_idleSince || e->gcTimeMs() == kQueryForever) return;
    armGc(*e->m_idleSince + e->gcTimeMs());
}

void QueryClient::armGc(std::int64_t due)
{
    // One timer aimed at the earliest expiry; the sweep itself reads the clock, so a test
    // moves the clock and calls collectGarbage() instead of waiting.
    if (m_gcDue && *m_gcDue <= due && m_gcTimer.isActive()) return;
    m_gcDue = due;
    // QTimer takes an int of milliseconds, about 24.8 days at most. A later expiry makes the timer
    // fire early; the sweep then drops nothing for it and aims again.
    m_gcTimer.start(int(std::clamp<std::int64_t>(due - m_clock->nowMs(), 0, INT_MAX)));
}

// ---------------------------------------------------------------------------------------

Mutation::Mutation(Operation operation, QObject *owner) : QObject(owner), m_operation(std::move(operation)) {}

// Replaces the earlier prefixes. Runs already started keep the copy they were given.
void Mutation::setInvalidates(QueryClient *client, std::vector<Json> prefixes)
{
    m_client = client;
    m_invalidates = std::move(prefixes);
}

void Mutation::begin()
{
    // Writes may overlap, so they are counted, and pendingChanged() is emitted only when the first
    // begins and the last ends.
    ++m_running;
    m_state = State::Pending;
    if (m_running == 1) emit pendingChanged(true);
    emit changed();
}

void Mutation::end(std::optional<Json> result, std::exception_ptr error)
{
    --m_running;
    // With two writes running, the first to end sets its own outcome as the state while
    // isPending() remains true. A failure leaves the previous result in place.
    if (result) {
        m_state = State::Success;
        m_result = std::move(*result);
        m_error = nullptr;
    } else {
        m_state = State::Error;
        m_error = error;
    }
    // A handler may delete this runner, for instance by closing its dialog, so the guard is
    // checked after each signal before a member is touched again.
    QPointer<Mutation> self(this);
    if (m_running == 0) emit pendingChanged(false);
    if (!self) return;
    emit changed();
    if (!self) return;
    if (m_state == State::Success) emit succeeded(m_result);
    else emit failed(m_error);
}

void Mutation::reset()
{
    // A running write keeps the state pending, and its outcome is still published when it ends.
    m_state = m_running ? State::Pending : State::Idle;
    m_result = Json();
    m_error = nullptr;
    emit changed();
}

// Static with by-value parameters: the coroutine frame owns the operation and the prefixes, so the
// write goes on after the runner is destroyed.
QCoro::Task<Json> Mutation::run(QPointer<Mutation> self, Operation operation, Json input, QPointer<QueryClient> client,
                                std::vector<Json> invalidates)
{
    if (self) self->begin();
    std::optional<Json> result;
    std::exception_ptr error;
    try {
        // Thrown inside the try, so that a missing operation is reported through end() like any
        // other failure.
        if (!operation) throw std::invalid_argument("write runner without an operation");
        result.emplace(co_await operation(std::move(input)));
    } catch (...) {
        error = std::current_exception();
    }
    // The change happened whether or not the screen is still there.
    if (result && client)
        for (const Json &prefix : invalidates) client->invalidate(prefix);
    // Comes after the invalidations, so handlers already find the affected entries marked and the
    // observed ones fetching.
    if (self) self->end(result, error);
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
}

void Mutation::mutate(Json input, std::function<void(const Json &)> onSuccess, std::function<void(std::exception_ptr)> onError)
{
    QPointer<Mutation> self(this);
    QCoro::Task<Json> task = run(self, m_operation, std::move(input), m_client, m_invalidates);
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the end of this statement. The
    // callbacks run after succeeded() or failed() has been emitted.
    spawn([](QCoro::Task<Json> t, QPointer<Mutation> self, std::function<void(const Json &)> ok,
             std::function<void(std::exception_ptr)> fail) -> QCoro::Task<> {
        std::optional<Json> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await std::move(t));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) co_return;  // the screen is gone: nobody to tell
        if (result) {
            if (ok) ok(*result);
        } else if (fail) {
            fail(error);
        }
    }(std::move(task), self, std::move(onSuccess), std::move(onError)));
}

// Unlike the handlers of mutate(), the awaiting caller gets the result or the exception even if
// this runner has died meanwhile.
QCoro::Task<Json> Mutation::mutateAsync(Json input)
{
    return run(QPointer<Mutation>(this), m_operation, std::move(input), m_client, m_invalidates);
}

} // namespace tdx
