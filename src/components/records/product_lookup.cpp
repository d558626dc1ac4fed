/*
 * Keeps one cache observer per wanted product id and a map of the products decoded from them.
 * setIds matches the observers to the new list, read decodes one observer's JSON into m_products,
 * and changed tells the owner to look again. Both maps use the id as key, and a product is present
 * only for an observed id whose data could be decoded.
 */
#include "components/records/product_lookup.h"

#include "lib/api.h"
#include "lib/erp/catalog.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"

#include <set>

namespace tdx {

namespace {

// Runs outside the dialog: the cache owns the read, which may outlive it.
QCoro::Task<Json> fetchProduct(ErpClient *api, std::int64_t id)
{
    const Product product = co_await getProductById(*api, id);
    co_return Json(product);
}

} // namespace

ProductLookup::ProductLookup(QueryClient *queries, ErpClient *api, QObject *parent)
    : QObject(parent), m_queries(queries), m_api(api)
{
}

void ProductLookup::setIds(const std::vector<std::int64_t> &ids)
{
    // The set drops duplicates: {5, 5, 0, 7} becomes {5, 7}.
    std::set<std::int64_t> wanted;
    for (std::int64_t id : ids)
        if (id > 0) wanted.insert(id);
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_observers.erase(it);
    }
    QueryOptions options;
    options.staleTimeMs = kProductLookupStaleMs;
    options.retry = 0;
    ErpClient *api = m_api;
    for (std::int64_t id : wanted) {
        if (m_observers.count(id)) continue;
        QueryObserver *observer = m_queries->observe(keys::product(id), [api, id] { return fetchProduct(api, id); }, this, options);
        connect(observer, &QueryObserver::changed, this, [this, id] {
            read(id);
            emit changed();
        });
        m_observers.emplace(id, observer);
    }
    // Rebuilt from scratch, so products of dropped ids go and data an observer already holds is
    // there without waiting for its signal.
    m_products.clear();
    for (const auto &entry : m_observers) read(entry.first);
    emit changed();
}

void ProductLookup::read(std::int64_t id)
{
    // Erased first: emplace would not replace an old entry, and data that is gone or unreadable
    // must leave none behind.
    m_products.erase(id);
    const auto it = m_observers.find(id);
    if (it == m_observers.end() || !it->second->hasData() || !it->second->data().is_object()) return;
    try {
        m_products.emplace(id, it->second->data().get<Product>());
    } catch (const std::exception &) {
        // A cached copy of an unexpected shape: the line shows its id instead.
    }
}

// The pointer holds only until the next setIds or read of this id, since both erase the entry.
const Product *ProductLookup::product(std::int64_t id) const
{
    const auto it = m_products.find(id);
    return it == m_products.end() ? nullptr : &it->second;
}

bool ProductLookup::isLoading() const
{
    for (const auto &[id, observer] : m_observers)
        if (observer->isLoading()) return true;
    return false;
}

} // namespace tdx
