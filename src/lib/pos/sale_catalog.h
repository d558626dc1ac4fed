#pragma once
// The catalog of the register's branch as the sale screen searches it, and the stock figures
// that stop a cashier from selling what the branch does not have.
#include "host/json.h"
#include "lib/erp/commerce_records.h"
#include "lib/query_client.h"

#include <QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tdx {

class Clock;
class Connectivity;
class ErpClient;
class OfflineDb;

inline constexpr std::int64_t kCatalogStaleMs = 30 * 60 * 1000;
inline constexpr int kCatalogPageSize = 1000;
inline constexpr int kGridLimit = 80;
inline constexpr int kDropdownLimit = 20;
inline constexpr std::int64_t kLiveStockFreshMs = 8000;

// The branch's products as the counter searches them: read once, with the name and SKU folded
// for search (lower case, no accents) laid end to end in one text, so a keystroke folds only the
// typed text and scans that text with memmem instead of comparing 50 000 strings; SKUs are
// hashed for the scanner. An index never changes once built: a new page of products makes a new
// index (sharing the products with the old one), swapped in whole.
class CatalogIndex {
public:
    using ProductPtr = std::shared_ptr<const Product>;

    CatalogIndex() = default;
    // Records that do not read as products are skipped.
    explicit CatalogIndex(const Json &products);
    // A product id that repeats keeps the later record, in the place of the first.
    explicit CatalogIndex(std::vector<ProductPtr> products);

    // This index with `more` merged in: a product already here is replaced where it stands,
    // new ones follow in their order.
    std::shared_ptr<const CatalogIndex> withMore(const std::vector<ProductPtr> &more) const;

    // Every product, in catalog order, as `const Product &`.
    auto products() const
    {
        return std::views::transform(m_products, [](const ProductPtr &p) -> const Product & { return *p; });
    }
    const std::vector<ProductPtr> &shared() const { return m_products; }
    const Product &at(std::size_t i) const { return *m_products[i]; }
    std::size_t size() const { return m_products.size(); }
    bool empty() const { return m_products.empty(); }
    // The product with this id, or null.
    const Product *byId(long long productId) const;

    struct Filter {
        QString search;  // used as typed, ignoring case and accents; empty keeps everything
        std::optional<long long> categoryId, brandId;
        int limit = kGridLimit;
    };
    // Positions of the matching products, in catalog order, at most `limit`.
    std::vector<int> filter(const Filter &f) const;
    // The first product whose SKU equals the text ignoring case (a scanned barcode), over the
    // whole catalog.
    std::optional<int> findBySku(const QString &text) const;

private:
    // The lookups below from m_products, m_text and m_start.
    void buildLookups();
    bool passes(const Product &p, const Filter &f) const;

    // Every structure is flat (a few blocks, not one per product): an index is built and dropped
    // for each page of a large catalog, and dropping it must cost next to nothing.
    std::vector<ProductPtr> m_products;
    // Each product's folded name and SKU as UTF-8 ("name\x1fsku\n"), one after the other;
    // m_start[i] is where product i's begins, with one more entry for the end.
    std::string m_text;
    std::vector<std::uint32_t> m_start;
    std::vector<std::pair<long long, std::uint32_t>> m_byId;          // sorted by id
    std::vector<std::pair<std::size_t, std::uint32_t>> m_bySku;       // (hash of the case-folded SKU, position), sorted
};

// The server's current stock per variation for the branch, with when it was read.
struct StockReading {
    double qty = 0;
    std::int64_t at = 0;  // ms since the epoch
};

class LiveStock {
public:
    std::optional<StockReading> reading(long long variationId) const;
    bool isFresh(long long variationId, std::int64_t nowMs) const;
    // Later readings win per variation.
    void merge(long long variationId, StockReading reading);
    // The variation's stock changed on the server at `atMs` (a sale was recorded): its reading
    // is dropped, and a reading taken before then that lands later is ignored.
    void forget(long long variationId, std::int64_t atMs);
    void clear() { m_readings.clear(); }

private:
    std::unordered_map<long long, StockReading> m_readings;
    std::unordered_map<long long, std::int64_t> m_changedAt;
};

// The badge figure of a product's first variation: the live reading when there is one (whatever
// its age), else the snapshot figure, minus what queued offline sales reserve. None: untracked.
std::optional<double> availableFor(const Product &product, long long locationId, const LiveStock &live,
                                   const Json &reserved);

// What the guard may still sell of a product's first variation. Uses a fresh live reading, else
// asks the server (unless the monitor knows it is offline) and keeps the snapshot figure when
// that fails: a failed stock query never blocks the counter. None: untracked or no variation.
struct StockServices {
    ErpClient *api = nullptr;
    Connectivity *connectivity = nullptr;
    const Clock *clock = nullptr;
};
QCoro::Task<std::optional<double>> resolveAvailable(StockServices services, std::shared_ptr<LiveStock> live,
                                                    Product product, long long locationId, Json reserved);

// The ticket: one line per variation, in the order first added.
struct CartLine {
    Product product;
    long long variationId = 0;
    double qty = 0;
    double price = 0;  // unit price, tax included
};

class Cart {
public:
    const std::vector<CartLine> &lines() const { return m_lines; }
    bool empty() const { return m_lines.empty(); }
    int indexOf(long long variationId) const;
    const CartLine *line(long long variationId) const;
    double qtyOf(long long variationId) const;
    // One more unit; a new line takes `price`.
    void addOne(const Product &product, long long variationId, double price);
    // 0 or less removes the line.
    void setQty(long long variationId, double qty);
    void replace(std::vector<CartLine> lines) { m_lines = std::move(lines); }
    void clear() { m_lines.clear(); }
    // Sum of price × quantity, in exact cents.
    double total() const;
    // Every line priced again under the group (none: default prices).
    void reprice(std::optional<long long> priceGroupId);

private:
    std::vector<CartLine> m_lines;
};

} // namespace tdx
