#pragma once
// The products screen's figures: the stock of each product summed over the branches the user
// picked, the chip a figure gets, and which products the list keeps for a search and filters.
// Pure functions over the catalog index and the stock report, so they can be measured on a
// 50 000-product catalog.
#include "host/json.h"
#include "lib/pos/sale_catalog.h"

#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tdx {

// One row of the stock report, reduced to what the screen sums: a variation of a product at a
// branch.
struct StockEntry {
    long long productId = 0;
    long long locationId = 0;  // 0 when the row names no branch
    double stock = 0;
};

// The stock report's rows (a JSON list of its records) that name a product. Rows without a
// product id, and members that are not records, are left out; `stock` is read as an ERP number.
std::vector<StockEntry> stockEntriesOf(const Json &rows);

// Stock per product id over the rows in scope: every row when `locations` is empty, else the
// rows of one of those branches. A product without any row in scope has no entry: it is not
// present in the chosen branches (and shows no stock chip).
using StockByProduct = std::unordered_map<long long, double>;
StockByProduct stockByProduct(const std::vector<StockEntry> &entries, const std::vector<long long> &locations);

// How a stock figure is shown: "Agotado" at 0 or below, the number in amber up to 5, the number
// in a neutral colour above.
enum class StockLevel { Out, Low, Normal };
StockLevel stockLevel(double stock);
// "Agotado", or the figure without trailing zeros ("7", "2.5").
QString stockChipText(double stock);

struct ProductListFilter {
    QString search{};  // name or SKU, ignoring case and accents; empty keeps every product
    std::optional<long long> categoryId{}, brandId{};
    // When branches are chosen only the products present in them (with an entry in the sum)
    // are kept.
    bool onlyPresent = false;
};

// Positions in `index` of the products the list shows, in catalog order.
std::vector<int> filterProducts(const CatalogIndex &index, const ProductListFilter &filter, const StockByProduct &stock);

} // namespace tdx
