#include "lib/query_persist.h"

#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/session.h"

#include <array>
#include <string_view>

namespace tdx {

bool isVolatileQueryKey(const Json &key)
{
    static constexpr std::array<std::string_view, 4> kVolatile = {"tx-payment", "ageing", "sells", "purchases"};
    const Json &first = key.is_array() ? (key.empty() ? Json() : key.front()) : key;
    const std::string name = jsonText(first).toStdString();
    for (std::string_view v : kVolatile)
        if (name == v) return true;
    return false;
}

int hydrateQueryCache(QueryClient &client, const InterfaceStorage &storage, const Clock &clock)
{
    int restored = 0;
    try {
        const std::optional<QString> text = storage.getItem(QUERY_CACHE_STORAGE_KEY);
        if (!text) return 0;
        const QByteArray bytes = text->toUtf8();
        const Json list = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!list.is_array()) return 0;  // unparsable: the next save replaces it
        const std::int64_t now = clock.nowMs();
        for (const Json &item : list) {
            if (!item.is_object()) continue;
            const auto key = item.find("key");
            const auto data = item.find("data");
            const auto at = item.find("at");
            if (key == item.end() || data == item.end() || at == item.end() || !at->is_number()) continue;
            const auto updated = at->get<std::int64_t>();
            if (now - updated > kQueryCacheMaxAgeMs) continue;
            if (isVolatileQueryKey(*key)) continue;  // never trusted from disk, whoever wrote it
            client.setData(*key, *data, updated);
            ++restored;
        }
    } catch (...) {
        // A damaged copy only costs the head start; what was restored stays.
    }
    return restored;
}

Json queryCacheSnapshot(const QueryClient &client, const Clock &clock)
{
    const std::int64_t now = clock.nowMs();
    Json list = Json::array();
    for (const QueryEntry *e : client.entries()) {
        if (e->status() != QueryStatus::Success || !e->hasData() || isVolatileQueryKey(e->key())) continue;
        list.push_back(Json{{"key", e->key()}, {"data", e->data()}, {"at", e->updatedAt().value_or(now)}});
    }
    return list;
}

bool saveQueryCache(const QueryClient &client, InterfaceStorage &storage, const Clock &clock)
{
    try {
        const std::string text = queryCacheSnapshot(client, clock).dump();
        // Characters as the storage counts them (UTF-16 units); never more than the UTF-8 bytes.
        QString value = QString::fromStdString(text);
        if (value.size() >= kQueryCacheMaxChars) return false;  // the previous copy stays
        storage.setItem(QUERY_CACHE_STORAGE_KEY, value);
        return true;
    } catch (...) {
        // Storage full, a value that cannot be serialised: the cache still works in memory.
        return false;
    }
}

QueryPersister::QueryPersister(QueryClient *client, InterfaceStorage *storage, const Clock *clock, QObject *parent)
    : QObject(parent), m_client(client), m_storage(storage), m_clock(clock)
{
    // Bursts of changes (live stock, the sale screen) coalesce into one write.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kQueryCachePersistDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &QueryPersister::saveNow);
    connect(client, &QueryClient::cacheChanged, &m_timer, qOverload<>(&QTimer::start));
}

void QueryPersister::saveNow()
{
    m_timer.stop();
    saveQueryCache(*m_client, *m_storage, *m_clock);
}

std::unique_ptr<QueryPersister> persistQueryCache(QueryClient &client, InterfaceStorage &storage, const Clock &clock)
{
    return std::make_unique<QueryPersister>(&client, &storage, &clock);
}

void clearPersistedQueryCache(InterfaceStorage &storage)
{
    try {
        storage.removeItem(QUERY_CACHE_STORAGE_KEY);
    } catch (...) {
    }
}

QCoro::Task<> clearQueryCaches(QueryClient *client, InterfaceStorage *storage)
{
    try {
        client->clear();
    } catch (...) {
    }
    clearPersistedQueryCache(*storage);
    co_return;
}

void registerQueryCacheClearing(Session &session, QueryClient &client, InterfaceStorage &storage)
{
    session.addCacheClearer([c = &client, s = &storage] { return clearQueryCaches(c, s); });
}

} // namespace tdx
