#pragma once
// Full products for the lines of a transaction, looked up one id at a time through the query
// cache (`product` and the id, fresh for 10 minutes), so opening several transactions reuses
// what was already read, however large the catalogue.
#include "lib/erp/commerce_records.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <vector>

namespace tdx {

class ErpClient;
class QueryClient;
class QueryObserver;

inline constexpr std::int64_t kProductLookupStaleMs = 10 * 60 * 1000;

class ProductLookup : public QObject {
    Q_OBJECT
public:
    ProductLookup(QueryClient *queries, ErpClient *api, QObject *parent = nullptr);

    // Looks these ids up (duplicates once; ids that are not positive are ignored). An empty
    // list stops looking (a closed dialog).
    void setIds(const std::vector<std::int64_t> &ids);
    // The products read so far, by id.
    const std::map<std::int64_t, Product> &products() const { return m_products; }
    const Product *product(std::int64_t id) const;
    // True while any of the ids is still being read for the first time.
    bool isLoading() const;

signals:
    void changed();

private:
    void read(std::int64_t id);

    QueryClient *m_queries;
    ErpClient *m_api;
    std::map<std::int64_t, QueryObserver *> m_observers;
    std::map<std::int64_t, Product> m_products;
};

} // namespace tdx
