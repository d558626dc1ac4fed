/*
 * Turns stock rows from JSON into totals per product and uses them to label and filter a product
 * list. stockEntriesOf parses the rows, stockByProduct adds them up for the chosen locations, and
 * filterProducts takes that map to drop products without an entry. The map therefore has to be
 * built for the intended locations before filtering.
 */
#include "lib/product_stock.h"

#include "lib/num.h"
#include "lib/wire.h"

#include <algorithm>
#include <limits>

namespace tdx {

std::vector<StockEntry> stockEntriesOf(const Json &rows)
{
    std::vector<StockEntry> out;
    if (!rows.is_array()) return out;
    out.reserve(rows.size());
    for (const Json &row : rows) {
        if (!row.is_object()) continue;
        const std::optional<long long> product = wire::optId(row, "product_id");
        if (!product) continue;
        // A row without a location gets 0, so a location list leaves it out unless it contains 0.
        out.push_back({*product, wire::optId(row, "location_id").value_or(0), toNum(row, "stock")});
    }
    return out;
}

StockByProduct stockByProduct(const std::vector<StockEntry> &entries, const std::vector<long long> &locations)
{
    StockByProduct out;
    out.reserve(entries.size());
    // An empty list means every location, not none.
    if (locations.empty()) {
        for (const StockEntry &e : entries) out[e.productId] += e.stock;
        return out;
    }
    // A handful of branches at most: a linear look beats hashing them.
    for (const StockEntry &e : entries)
        if (std::find(locations.begin(), locations.end(), e.locationId) != locations.end()) out[e.productId] += e.stock;
    return out;
}

StockLevel stockLevel(double stock)
{
    // Negative stock counts as out; exactly 5 is still low.
    if (stock <= 0) return StockLevel::Out;
    if (stock <= 5) return StockLevel::Low;
    return StockLevel::Normal;
}

QString stockChipText(double stock)
{
    if (stockLevel(stock) == StockLevel::Out) return QStringLiteral("Agotado");
    // Whole units as such; fractions (sold by weight) with up to three decimals.
    QString text = QString::number(stock, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    // Stripping zeros stops at the point, so "10.000" becomes "10." and then "10", while "1.250"
    // becomes "1.25".
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

std::vector<int> filterProducts(const CatalogIndex &index, const ProductListFilter &filter, const StockByProduct &stock)
{
    CatalogIndex::Filter f;
    f.search = filter.search;
    f.categoryId = filter.categoryId;
    f.brandId = filter.brandId;
    // Lifts the index's limit so the presence check sees all matches.
    f.limit = std::numeric_limits<int>::max();
    std::vector<int> rows = index.filter(f);
    // Presence means having an entry: a product whose stock adds up to 0 stays listed.
    if (filter.onlyPresent)
        std::erase_if(rows, [&](int i) { return !stock.contains(index.at(std::size_t(i)).id); });
    return rows;
}

} // namespace tdx
