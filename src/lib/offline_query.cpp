#include "lib/offline_query.h"

#include "lib/api.h"
#include "lib/clock.h"
#include "lib/offline_db.h"
#include "lib/session.h"

namespace tdx {

namespace {
Json makeEnvelope(Json data, bool fromCache, std::int64_t savedAt)
{
    return Json{{"data", std::move(data)}, {"fromCache", fromCache}, {"savedAt", savedAt}};
}
} // namespace

Json offlineQueryKey(const QString &scope, const std::optional<QString> &tenant)
{
    // A missing tenant becomes null, which keeps it apart from a tenant whose name is the empty
    // text.
    return Json::array({scope.toStdString(), tenant ? Json(tenant->toStdString()) : Json(nullptr)});
}

// Scope, tenant and fetcher are taken by value so the coroutine owns them across the await; `db`
// is only a pointer, hence the lifetime check after it.
QCoro::Task<Json> fetchWithSnapshot(OfflineDb *db, QString scope, std::optional<QString> tenant, QueryFetcher fetcher)
{
    // Recording the failure instead of answering inside the catch sends both outcomes through the
    // lifetime check before `db` is used again. Exceptions other than OfflineError leave from the
    // await, with no snapshot read or written.
    bool offline = false;
    Json data;
    // Must be taken before the await, as afterwards `db` may already be dangling.
    const std::weak_ptr<const void> dbAlive = db->lifetime();
    try {
        data = co_await fetcher();
    } catch (const OfflineError &) {
        offline = true;
    }
    // The program's services closed while the read was out (its requests end as offline then):
    // there is no store left to save to or read from.
    if (dbAlive.expired()) throw OfflineError();
    if (!offline) {
        // Saved before the envelope is built, because the next line moves `data` away.
        db->cache(scope, tenant, data);
        co_return makeEnvelope(std::move(data), false, db->clock().nowMs());
    }
    std::optional<Snapshot> snapshot = db->read(scope, tenant);
    if (!snapshot) throw OfflineError();
    co_return makeEnvelope(std::move(snapshot->data), true, snapshot->savedAt);
}

QCoro::Task<Json> readThroughSnapshot(OfflineDb *db, QString scope, std::optional<QString> tenant, QueryFetcher fetcher)
{
    Json envelope = co_await fetchWithSnapshot(db, std::move(scope), std::move(tenant), std::move(fetcher));
    co_return envelope.is_object() && envelope.contains("data") ? std::move(envelope["data"]) : Json();
}

const Json *OfflineQuery::envelope() const
{
    if (m_observer && m_observer->hasData()) return m_observer->data().is_object() ? &m_observer->data() : nullptr;
    return showsStandIn() ? &*m_standIn : nullptr;
}

bool OfflineQuery::showsStandIn() const
{
    return m_standIn && m_observer && !m_observer->hasData() && !m_observer->isError();
}

void OfflineQuery::showSnapshotWhileLoading()
{
    if (!m_observer || m_observer->hasData() || m_observer->isError() || !m_observer->isFetching()) return;
    std::optional<Snapshot> snapshot = m_db->read(m_scope, m_tenant);
    if (!snapshot) return;
    m_standIn = makeEnvelope(std::move(snapshot->data), true, snapshot->savedAt);
    emit changed();
}

void OfflineQuery::settle()
{
    // Once the read has answered (data or failure) the stand-in has done its work; a later
    // retry shows its own loading state rather than the old snapshot again.
    if (m_standIn && m_observer && (m_observer->hasData() || m_observer->isError())) m_standIn.reset();
}

Json OfflineQuery::data() const
{
    const Json *e = envelope();
    return e ? e->value("data", Json()) : Json();
}

bool OfflineQuery::fromCache() const
{
    const Json *e = envelope();
    if (!e) return false;
    const auto it = e->find("fromCache");
    return it != e->end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::int64_t> OfflineQuery::savedAt() const
{
    const Json *e = envelope();
    if (!e) return std::nullopt;
    const auto it = e->find("savedAt");
    if (it == e->end() || !it->is_number()) return std::nullopt;
    return it->get<std::int64_t>();
}

void OfflineQuery::refetch()
{
    if (m_observer) m_observer->refetch();
}

OfflineQuery *offlineQuery(QueryClient &client, OfflineDb &db, const Session &session, const QString &scope,
                           QueryFetcher fetcher, QObject *owner, bool enabled)
{
    return OfflineQuery::create(client, db, session, scope, std::move(fetcher), owner, enabled);
}

OfflineQuery *OfflineQuery::create(QueryClient &client, OfflineDb &db, const Session &session, const QString &scope,
                                   QueryFetcher fetcher, QObject *owner, bool enabled)
{
    const std::optional<QString> tenant = session.tenant();
    auto *query = new OfflineQuery(owner);
    query->m_db = &db;
    query->m_scope = scope;
    query->m_tenant = tenant;
    QueryOptions options;
    options.enabled = enabled;
    options.retry = 0;
    // The observer belongs to the query, so both die with the owner.
    query->m_observer = client.observe(
        offlineQueryKey(scope, tenant),
        [db = &db, scope, tenant, fetcher = std::move(fetcher)] { return fetchWithSnapshot(db, scope, tenant, fetcher); },
        query, options);
    QObject::connect(query->m_observer, &QueryObserver::changed, query, [query] {
        query->settle();
        emit query->changed();
    });
    return query;
}

} // namespace tdx
