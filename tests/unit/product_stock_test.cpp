// The products screen's stock per product over the chosen branches, its chips, and the list's
// filter over the catalog index.
#include "lib/product_stock.h"

#include <gtest/gtest.h>

#include <map>

namespace tdx {
namespace {

// Branches 1 and 2 are chosen in most cases; 3 is a branch the user did not pick.
const std::vector<StockEntry> kEntries = {
    {100, 1, 3}, {100, 2, 4},            // stocked in both chosen branches
    {200, 3, 9},                         // only elsewhere
    {300, 1, 5},                         // low
    {400, 2, 6},                         // above the threshold
    {500, 1, 0}, {600, 2, -2},           // sold out, oversold
    {700, 1, 2.5}, {700, 1, 1},          // two variations at one branch
};

TEST(StockByProduct, SumsTheRowsOfTheChosenBranchesOnly)
{
    struct Case {
        const char *label;
        std::vector<long long> locations;
        std::map<long long, double> expected;  // products absent here have no row in scope
    };
    const std::vector<Case> cases = {
        {"two branches", {1, 2}, {{100, 7}, {300, 5}, {400, 6}, {500, 0}, {600, -2}, {700, 3.5}}},
        {"one branch", {2}, {{100, 4}, {400, 6}, {600, -2}}},
        {"every branch when none is chosen", {}, {{100, 7}, {200, 9}, {300, 5}, {400, 6}, {500, 0}, {600, -2}, {700, 3.5}}},
        {"a branch without rows", {9}, {}},
    };
    for (const Case &c : cases) {
        const StockByProduct sum = stockByProduct(kEntries, c.locations);
        const std::map<long long, double> got(sum.begin(), sum.end());
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST(StockByProduct, ReadsTheReportRowsThatNameAProduct)
{
    const Json rows = Json::parse(R"([
        {"product_id": 1, "location_id": 2, "stock": "3.0000"},
        {"product_id": "4", "location_id": "2", "stock": 4},
        {"variation_id": 9, "location_id": 2, "stock": 50},
        {"product_id": 5, "stock": null},
        "not a record",
        {"product_id": 6, "location_id": 1, "stock": "12,5"}
    ])");
    const std::vector<StockEntry> entries = stockEntriesOf(rows);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].productId, 1);
    EXPECT_EQ(entries[0].locationId, 2);
    EXPECT_DOUBLE_EQ(entries[0].stock, 3);
    EXPECT_EQ(entries[1].productId, 4);  // ids as text, as some installations send them
    EXPECT_EQ(entries[1].locationId, 2);
    EXPECT_EQ(entries[2].locationId, 0);  // no branch: counted only when none is chosen
    EXPECT_DOUBLE_EQ(entries[2].stock, 0);
    EXPECT_DOUBLE_EQ(entries[3].stock, 12);  // a thousands comma stops the number
    EXPECT_TRUE(stockEntriesOf(Json::object()).empty());
}

TEST(StockChip, LevelAndText)
{
    struct Case {
        double stock;
        StockLevel level;
        const char *text;
    };
    const std::vector<Case> cases = {
        {7, StockLevel::Normal, "7"},    {6, StockLevel::Normal, "6"},   {5, StockLevel::Low, "5"},
        {2.5, StockLevel::Low, "2.5"},   {0.001, StockLevel::Low, "0.001"}, {0, StockLevel::Out, "Agotado"},
        {-2, StockLevel::Out, "Agotado"}, {1250, StockLevel::Normal, "1250"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stockLevel(c.stock), c.level) << c.stock;
        EXPECT_EQ(stockChipText(c.stock), QString::fromUtf8(c.text)) << c.stock;
    }
}

CatalogIndex::ProductPtr product(long long id, const char *name, const char *sku, long long category, long long brand)
{
    Product p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.sku = QString::fromUtf8(sku);
    p.category_id = category;
    p.brand_id = brand;
    return std::make_shared<const Product>(p);
}

TEST(ProductListFilter, SearchCategoryBrandAndPresence)
{
    const CatalogIndex index(std::vector<CatalogIndex::ProductPtr>{
        product(100, "Café molido 500 g", "CAF-500", 1, 10), product(200, "Azúcar morena", "AZ-1", 2, 10),
        product(300, "Cafetera italiana", "HOG-77", 3, 20), product(400, "Té negro", "TE-caf", 1, 20)});
    const StockByProduct chosen = stockByProduct(kEntries, {1, 2});  // 100, 300, 400 present; 200 not

    struct Case {
        const char *label;
        ProductListFilter filter;
        std::vector<long long> expected;
    };
    const std::vector<Case> cases = {
        {"empty keeps all", {}, {100, 200, 300, 400}},
        {"name or SKU, any case", {.search = QStringLiteral("CAF")}, {100, 300, 400}},
        {"accents ignored", {.search = QStringLiteral("azucar")}, {200}},
        {"SKU only", {.search = QStringLiteral("hog-7")}, {300}},
        {"category", {.categoryId = 1}, {100, 400}},
        {"brand", {.brandId = 20}, {300, 400}},
        {"search and brand", {.search = QStringLiteral("caf"), .brandId = 10}, {100}},
        {"present in the chosen branches", {.onlyPresent = true}, {100, 300, 400}},
        {"nothing matches", {.search = QStringLiteral("leche")}, {}},
    };
    for (const Case &c : cases) {
        std::vector<long long> got;
        for (int row : filterProducts(index, c.filter, chosen)) got.push_back(index.at(std::size_t(row)).id);
        EXPECT_EQ(got, c.expected) << c.label;
    }
    // With no branch chosen presence is not asked, so a product without stock rows stays.
    EXPECT_EQ(filterProducts(index, {}, StockByProduct{}).size(), 4u);
}

} // namespace
} // namespace tdx
