#include "lib/pos/sale_catalog.h"

#include <algorithm>

#include "lib/api.h"
#include "lib/clock.h"
#include "lib/connectivity.h"
#include "lib/erp/catalog.h"
#include "lib/money.h"
#include "lib/num.h"
#include "lib/offline_db.h"
#include "lib/search_fold.h"

namespace tdx {

QString catalogScope(std::int64_t locationId)
{
    return QStringLiteral("catalog-") + QString::number(locationId);
}

QCoro::Task<Json> fetchCatalog(ErpClient &api, OfflineDb *db, std::int64_t locationId, std::optional<QString> tenant)
{
    ProductQuery query;
    query.location_id = locationId;
    query.per_page = kCatalogPageSize;
    const std::vector<Product> products = co_await getProducts(api, query);
    Json out = products;
    if (db) db->cache(catalogScope(locationId), tenant, out);
    co_return out;
}

QueryFetcher catalogFetcher(ErpClient *api, OfflineDb *db, std::int64_t locationId, std::optional<QString> tenant)
{
    return [api, db, locationId, tenant]() -> QCoro::Task<Json> {
        co_return co_await fetchCatalog(*api, db, locationId, tenant);
    };
}

// ---- index -----------------------------------------------------------------------------

CatalogIndex::CatalogIndex(const Json &products)
{
    if (!products.is_array()) return;
    m_products.reserve(products.size());
    for (const Json &p : products) {
        try {
            m_products.push_back(p.get<Product>());
        } catch (const std::exception &) {
            continue;  // one odd record must not empty the grid
        }
    }
    m_foldedName.reserve(m_products.size());
    m_foldedSku.reserve(m_products.size());
    for (std::size_t i = 0; i < m_products.size(); ++i) {
        m_foldedName.push_back(foldForSearch(m_products[i].name));
        m_foldedSku.push_back(foldForSearch(m_products[i].sku.value_or(QString())));
        m_byId.try_emplace(m_products[i].id, i);
    }
}

const Product *CatalogIndex::byId(long long productId) const
{
    auto it = m_byId.find(productId);
    return it == m_byId.end() ? nullptr : &m_products[it->second];
}

std::vector<int> CatalogIndex::filter(const Filter &f) const
{
    std::vector<int> out;
    const QString needle = foldForSearch(f.search);
    for (std::size_t i = 0; i < m_products.size() && int(out.size()) < f.limit; ++i) {
        const Product &p = m_products[i];
        if (f.categoryId && p.category_id != f.categoryId) continue;
        if (f.brandId && p.brand_id != f.brandId) continue;
        if (!needle.isEmpty() && !m_foldedName[i].contains(needle) && !m_foldedSku[i].contains(needle)) continue;
        out.push_back(int(i));
    }
    return out;
}

std::optional<int> CatalogIndex::findBySku(const QString &text) const
{
    if (text.isEmpty()) return std::nullopt;
    for (std::size_t i = 0; i < m_products.size(); ++i)
        if (m_products[i].sku && m_products[i].sku->compare(text, Qt::CaseInsensitive) == 0) return int(i);
    return std::nullopt;
}

// ---- stock -----------------------------------------------------------------------------

std::optional<StockReading> LiveStock::reading(long long variationId) const
{
    auto it = m_readings.find(variationId);
    if (it == m_readings.end()) return std::nullopt;
    return it->second;
}

bool LiveStock::isFresh(long long variationId, std::int64_t nowMs) const
{
    auto r = reading(variationId);
    return r && nowMs - r->at < kLiveStockFreshMs;
}

void LiveStock::forget(long long variationId, std::int64_t atMs)
{
    m_readings.erase(variationId);
    std::int64_t &changed = m_changedAt[variationId];
    changed = std::max(changed, atMs);
}

void LiveStock::merge(long long variationId, StockReading reading)
{
    if (auto changed = m_changedAt.find(variationId); changed != m_changedAt.end() && reading.at < changed->second) return;
    auto [it, inserted] = m_readings.try_emplace(variationId, reading);
    if (!inserted && reading.at >= it->second.at) it->second = reading;
}

std::optional<double> availableFor(const Product &product, long long locationId, const LiveStock &live,
                                   const Json &reserved)
{
    const auto variation = firstVariation(product);
    if (!variation) return std::nullopt;
    const auto known = knownStock(product, variation->id, locationId);
    if (!known) return std::nullopt;
    const auto reading = live.reading(variation->id);
    const double baseline = reading ? reading->qty : *known;
    return baseline - reservedQuantity(reserved, variation->id);
}

QCoro::Task<std::optional<double>> resolveAvailable(StockServices services, std::shared_ptr<LiveStock> live,
                                                    Product product, long long locationId, Json reserved)
{
    const auto variation = firstVariation(product);
    if (!variation) co_return std::nullopt;
    const long long variationId = variation->id;
    const auto known = knownStock(product, variationId, locationId);
    if (!known) co_return std::nullopt;

    double figure = *known;
    const std::int64_t now = services.clock->nowMs();
    if (live->isFresh(variationId, now)) {
        figure = live->reading(variationId)->qty;
    } else if (!(services.connectivity && services.connectivity->isServerOffline())) {
        StockFilters filters;
        filters.location_id = locationId;
        filters.product_id = product.id;
        try {
            const std::vector<ProductStockRow> rows = co_await getProductStock(*services.api, filters);
            const std::int64_t at = services.clock->nowMs();
            for (const ProductStockRow &row : rows) {
                if (!row.variation_id) continue;
                live->merge(*row.variation_id, StockReading{row.stock, at});
                if (*row.variation_id == variationId) figure = row.stock;
            }
        } catch (...) {
            // The snapshot figure stands; the server judges the sale when it arrives.
        }
    }
    co_return figure - reservedQuantity(reserved, variationId);
}

// ---- cart ------------------------------------------------------------------------------

int Cart::indexOf(long long variationId) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].variationId == variationId) return int(i);
    return -1;
}

const CartLine *Cart::line(long long variationId) const
{
    const int i = indexOf(variationId);
    return i < 0 ? nullptr : &m_lines[std::size_t(i)];
}

double Cart::qtyOf(long long variationId) const
{
    const CartLine *l = line(variationId);
    return l ? l->qty : 0;
}

void Cart::addOne(const Product &product, long long variationId, double price)
{
    const int i = indexOf(variationId);
    if (i >= 0) {
        m_lines[std::size_t(i)].qty += 1;
        return;
    }
    m_lines.push_back(CartLine{product, variationId, 1, price});
}

void Cart::setQty(long long variationId, double qty)
{
    const int i = indexOf(variationId);
    if (i < 0) return;
    if (qty <= 0)
        m_lines.erase(m_lines.begin() + i);
    else
        m_lines[std::size_t(i)].qty = qty;
}

double Cart::total() const
{
    double cents = 0;
    for (const CartLine &l : m_lines) cents += toCents(mulMoney(l.price, l.qty));
    return fromCents(cents);
}

void Cart::reprice(std::optional<long long> priceGroupId)
{
    for (CartLine &l : m_lines) l.price = productPriceForGroup(l.product, priceGroupId);
}

} // namespace tdx
