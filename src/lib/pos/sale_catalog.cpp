/*
 * Holds what the counter needs while selling: a searchable index of products, the stock figures
 * and the ticket. CatalogIndex folds names and SKUs into one text when built and answers searches
 * from it through start offsets and sorted lookups; withMore builds a larger index and leaves the
 * old one untouched. resolveAvailable feeds server answers into LiveStock, which availableFor
 * reads later, and both subtract the reserved quantity. Cart keeps the lines by variation and adds
 * them up in cents.
 */
#include "lib/pos/sale_catalog.h"

#include <algorithm>
#include <cstring>

#include "lib/api.h"
#include "lib/clock.h"
#include "lib/connectivity.h"
#include "lib/erp/catalog.h"
#include "lib/money.h"
#include "lib/num.h"
#include "lib/offline_db.h"
#include "lib/search_fold.h"

namespace tdx {

// ---- index -----------------------------------------------------------------------------

namespace {

// The index and the scanned text must be hashed alike, with the same case folding and seed, or
// findBySku would miss SKUs that are there.
std::size_t skuHash(const QString &sku) { return qHash(sku.toCaseFolded(), 0); }

// The inner separator keeps a search from running from the name into the SKU: "agua" with SKU "12"
// is not found by "agua12". The line end does the same between products.
void appendFolded(std::string &text, const Product &p)
{
    text += foldForSearch(p.name).toStdString();
    text += '\x1f';
    text += foldForSearch(p.sku.value_or(QString())).toStdString();
    text += '\n';
}

} // namespace

CatalogIndex::CatalogIndex(const Json &products)
{
    // Anything but an array leaves the index empty, m_start included; filter and withMore both
    // cope with that.
    if (!products.is_array()) return;
    std::vector<ProductPtr> read;
    read.reserve(products.size());
    for (const Json &p : products) {
        try {
            read.push_back(std::make_shared<const Product>(p.get<Product>()));
        } catch (const std::exception &) {
            continue;  // one odd record must not empty the grid
        }
    }
    *this = CatalogIndex(std::move(read));
}

CatalogIndex::CatalogIndex(std::vector<ProductPtr> products)
{
    // A repeated id: the later record, in the place of the first.
    std::unordered_map<long long, std::size_t> at;
    at.reserve(products.size());
    m_products.reserve(products.size());
    for (ProductPtr &p : products) {
        if (!p) continue;
        // Stores the position the product would take if new; a repeat gets the earlier position
        // back. Ids 7, 9, 7 give two products, with the later 7 at position 0.
        auto [it, inserted] = at.try_emplace(p->id, m_products.size());
        if (inserted) m_products.push_back(std::move(p));
        else m_products[it->second] = std::move(p);
    }
    m_start.reserve(m_products.size() + 1);
    // The text is laid down only once repeats are settled, so a replaced record leaves no
    // searchable trace.
    for (const ProductPtr &p : m_products) {
        m_start.push_back(std::uint32_t(m_text.size()));
        appendFolded(m_text, *p);
    }
    // The closing offset lets the last product's text be measured as m_start[i + 1] − m_start[i],
    // like the others. Offsets are 32 bits wide, which bounds the text at 4 GiB.
    m_start.push_back(std::uint32_t(m_text.size()));
    buildLookups();
}

// Products already here keep their positions, so a position taken from this index names the same
// product id in the new one.
std::shared_ptr<const CatalogIndex> CatalogIndex::withMore(const std::vector<ProductPtr> &more) const
{
    auto out = std::make_shared<CatalogIndex>();
    out->m_products = m_products;
    // Replaced products get new text; the rest keep theirs, copied as one block when none was
    // replaced (the usual case: a new page brings new products).
    std::unordered_map<long long, std::size_t> added;
    std::vector<bool> replaced;
    for (const ProductPtr &p : more) {
        if (!p) continue;
        std::optional<std::size_t> at;
        // (id, 0) is the smallest pair with that id, so the search lands on its entry if there is
        // one. Ids added during this call are not in m_byId, which is why `added` is asked next.
        auto old = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(p->id, std::uint32_t(0)));
        if (old != m_byId.end() && old->first == p->id) at = old->second;
        else if (auto it = added.find(p->id); it != added.end()) at = it->second;
        if (at) {
            out->m_products[*at] = p;
            // Sized for the case where all of `more` is new, since a repeat within `more` can
            // point past the old products. Being non-empty is also the sign that the text cannot
            // be copied as one block.
            if (replaced.empty()) replaced.resize(m_products.size() + more.size(), false);
            replaced[*at] = true;
            continue;
        }
        added.emplace(p->id, out->m_products.size());
        out->m_products.push_back(p);
    }
    out->m_start.reserve(out->m_products.size() + 1);
    if (replaced.empty()) {
        out->m_text = m_text;
        // The old end offset is dropped because the loop below pushes that same value as the start
        // of the first new product, or the final push restores it.
        if (!m_start.empty()) out->m_start.assign(m_start.begin(), m_start.end() - 1);  // without its end
    } else {
        for (std::size_t i = 0; i < m_products.size(); ++i) {
            out->m_start.push_back(std::uint32_t(out->m_text.size()));
            // Only replaced products are folded again; the others have their slice of the old text
            // copied, with new offsets since lengths may have shifted.
            if (replaced[i]) appendFolded(out->m_text, *out->m_products[i]);
            else out->m_text.append(m_text, m_start[i], m_start[i + 1] - m_start[i]);
        }
    }
    // Runs after the merge, so a product repeated within `more` is folded once, from its last
    // record.
    for (std::size_t i = m_products.size(); i < out->m_products.size(); ++i) {
        out->m_start.push_back(std::uint32_t(out->m_text.size()));
        appendFolded(out->m_text, *out->m_products[i]);
    }
    out->m_start.push_back(std::uint32_t(out->m_text.size()));
    out->buildLookups();
    return out;
}

// Needs m_products final and free of repeated ids. Products without a SKU stay out of m_bySku,
// which lets findBySku dereference the SKU unchecked. Pairs with equal hashes sort by position, so
// the earliest product comes first.
void CatalogIndex::buildLookups()
{
    m_byId.clear();
    m_byId.reserve(m_products.size());
    m_bySku.clear();
    m_bySku.reserve(m_products.size());
    for (std::size_t i = 0; i < m_products.size(); ++i) {
        m_byId.emplace_back(m_products[i]->id, std::uint32_t(i));
        if (m_products[i]->sku && !m_products[i]->sku->isEmpty()) m_bySku.emplace_back(skuHash(*m_products[i]->sku), std::uint32_t(i));
    }
    std::sort(m_byId.begin(), m_byId.end());
    std::sort(m_bySku.begin(), m_bySku.end());
}

const Product *CatalogIndex::byId(long long productId) const
{
    auto it = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(productId, std::uint32_t(0)));
    return it != m_byId.end() && it->first == productId ? m_products[it->second].get() : nullptr;
}

bool CatalogIndex::passes(const Product &p, const Filter &f) const
{
    // Tests whether a category was chosen, not its value, so an id of 0 would still filter.
    if (f.categoryId && p.category_id != f.categoryId) return false;
    if (f.brandId && p.brand_id != f.brandId) return false;
    return true;
}

std::vector<int> CatalogIndex::filter(const Filter &f) const
{
    std::vector<int> out;
    if (f.limit <= 0) return out;
    std::string needle = foldForSearch(f.search).toStdString();
    // The separators of the folded text are not searchable (a pasted control character would
    // otherwise match every product).
    std::erase_if(needle, [](char c) { return c == '\x1f' || c == '\n'; });
    if (needle.empty()) {
        for (std::size_t i = 0; i < m_products.size() && int(out.size()) < f.limit; ++i)
            if (passes(*m_products[i], f)) out.push_back(int(i));
        return out;
    }
    // One scan of the whole folded text; a hit names its product through the start offsets,
    // and the scan goes on after that product, so each appears once and in catalog order. The
    // typed text never holds the separators, so a hit never spans two products.
    const char *text = m_text.data();
    const std::size_t size = m_text.size();
    std::size_t from = 0;
    while (from < size && int(out.size()) < f.limit) {
        const void *hit = memmem(text + from, size - from, needle.data(), needle.size());
        if (!hit) break;
        const std::size_t at = std::size_t(static_cast<const char *>(hit) - text);
        // The last start at or before the hit is its product. With starts 0, 8, 20, 27 and a hit
        // at 12, upper_bound gives index 2, so the product is 1.
        const std::size_t i = std::size_t(std::upper_bound(m_start.begin(), m_start.end(), std::uint32_t(at)) - m_start.begin()) - 1;
        if (passes(*m_products[i], f)) out.push_back(int(i));
        // Moves on even when the product failed the filter. The closing offset makes this valid
        // for the last product and ends the loop.
        from = m_start[i + 1];
    }
    return out;
}

std::optional<int> CatalogIndex::findBySku(const QString &text) const
{
    if (text.isEmpty()) return std::nullopt;
    // Sorted by (hash, position): the first entry that really matches is the first product.
    const std::size_t h = skuHash(text);
    // Different SKUs can share a hash, so the whole run of equal hashes is walked and the text
    // comparison decides.
    for (auto it = std::lower_bound(m_bySku.begin(), m_bySku.end(), std::make_pair(h, std::uint32_t(0)));
         it != m_bySku.end() && it->first == h; ++it)
        if (m_products[it->second]->sku->compare(text, Qt::CaseInsensitive) == 0) return int(it->second);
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
    // The limit is exclusive: with 8000 ms, a reading 7999 ms old is fresh and one 8000 ms old is
    // not.
    return r && nowMs - r->at < kLiveStockFreshMs;
}

void LiveStock::forget(long long variationId, std::int64_t atMs)
{
    m_readings.erase(variationId);
    std::int64_t &changed = m_changedAt[variationId];
    // The mark only moves forward, so a notice of an older change arriving late cannot let
    // outdated readings back in.
    changed = std::max(changed, atMs);
}

void LiveStock::merge(long long variationId, StockReading reading)
{
    // After a change at 5000, a reading from 4900 is dropped and one from 5000 is kept.
    if (auto changed = m_changedAt.find(variationId); changed != m_changedAt.end() && reading.at < changed->second) return;
    auto [it, inserted] = m_readings.try_emplace(variationId, reading);
    if (!inserted && reading.at >= it->second.at) it->second = reading;
}

std::optional<double> availableFor(const Product &product, long long locationId, const LiveStock &live,
                                   const Json &reserved)
{
    const auto variation = firstVariation(product);
    if (!variation) return std::nullopt;
    // The snapshot decides whether stock is tracked at all: without a known figure there, a live
    // reading is not consulted.
    const auto known = knownStock(product, variation->id, locationId);
    if (!known) return std::nullopt;
    const auto reading = live.reading(variation->id);
    const double baseline = reading ? reading->qty : *known;
    // Not floored at zero: 3 in stock with 5 reserved gives −2.
    return baseline - reservedQuantity(reserved, variation->id);
}

// The product, the reservations and the shared LiveStock are taken by value because the caller's
// own may be gone when the query resumes. The services are plain pointers and must outlive the
// wait; `api` and `clock` are needed, while a null `connectivity` means the server is asked.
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
            // Read again after the wait, so the readings are dated by the answer's arrival and not
            // by the start of the call.
            const std::int64_t at = services.clock->nowMs();
            // The rows of the product's other variations are kept too, though only the first one
            // sets the figure. If it is not among the rows, the snapshot figure stays.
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

// The pointer goes into m_lines: adding, removing or replacing lines can invalidate it.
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

// A variation already on the ticket keeps the price it has; `price` is then ignored.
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
    // Each line becomes cents before it is added, which avoids the drift of decimal fractions:
    // three lines of 0.10 add up as 10 + 10 + 10 = 30, so 0.30.
    for (const CartLine &l : m_lines) cents += toCents(mulMoney(l.price, l.qty));
    return fromCents(cents);
}

void Cart::reprice(std::optional<long long> priceGroupId)
{
    // Prices come from the product stored in the line, so whatever price addOne was given is
    // overwritten.
    for (CartLine &l : m_lines) l.price = productPriceForGroup(l.product, priceGroupId);
}

} // namespace tdx
