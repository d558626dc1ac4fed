// The counter's catalog index: pages merged into it, repeated ids, SKU lookups and the search
// over the folded text, whatever order the products arrive in.
#include "lib/pos/sale_catalog.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

CatalogIndex::ProductPtr product(long long id, const char *name, std::optional<const char *> sku = std::nullopt,
                                 std::optional<long long> category = std::nullopt)
{
    Product p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    if (sku) p.sku = QString::fromUtf8(*sku);
    p.category_id = category;
    return std::make_shared<const Product>(p);
}

// The filter returns row positions, which at() turns into product ids. The order of the rows is
// kept, so the expectations check sequence as well as content.
std::vector<long long> ids(const CatalogIndex &index, const char *search = "", std::optional<long long> category = std::nullopt,
                           int limit = kGridLimit)
{
    CatalogIndex::Filter f;
    f.search = QString::fromUtf8(search);
    f.categoryId = category;
    f.limit = limit;
    std::vector<long long> out;
    for (int row : index.filter(f)) out.push_back(index.at(std::size_t(row)).id);
    return out;
}

TEST(CatalogIndex, PagesMergeInPlaceAndNewProductsFollow)
{
    const auto first = std::make_shared<const CatalogIndex>(std::vector<CatalogIndex::ProductPtr>{
        product(10, "Arroz blanco", "A-10", 1), product(11, "Frijol negro", "F-11", 2), product(12, "Azúcar", "Z-12", 1)});
    // The second page renames 11 and gives it another code, repeats 20 (the later record wins),
    // and brings new products.
    const auto merged = first->withMore({product(20, "Café", "C-20"), product(11, "Frijol volteado", "FV-11", 2),
                                         product(20, "Café molido", "C-20b"), product(21, "Té de limón", "T-21", 1)});
    // A known id keeps its row, so 11 stays second although its record is new. The repeated 20
    // takes one row, where it first appeared, with the content of its last record.
    EXPECT_EQ(ids(*merged), (std::vector<long long>{10, 11, 12, 20, 21}));
    EXPECT_EQ(merged->byId(11)->name, "Frijol volteado");
    EXPECT_EQ(merged->byId(20)->name, "Café molido");
    EXPECT_EQ(ids(*first), (std::vector<long long>{10, 11, 12})) << "the old index is untouched";
    EXPECT_EQ(first->byId(11)->name, "Frijol negro");

    struct Case {
        const char *search;
        std::optional<long long> category;
        std::vector<long long> found;
    };
    // Name and code are both searched, without accents or case: "cafe" finds Café and "fv-1" finds
    // FV-11. The category narrows further: "te" is also inside "volteado", but 11 is in category
    // 2.
    const Case cases[] = {
        {"volteado", {}, {11}},
        {"negro", {}, {}},  // the old name of 11 no longer matches
        {"cafe", {}, {20}},
        {"fv-1", {}, {11}},
        {"te", {1}, {21}},  // "té" in category 1 only
        {"a", {1}, {10, 12}},
        {"\x1f", {}, {10, 11, 12, 20, 21}},  // a separator alone is no search, not a match on every separator
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(ids(*merged, c.search, c.category), c.found);
    }
    // Four products contain an "a" (10, 11, 12 and 20), so a result of two comes from the limit.
    EXPECT_EQ(ids(*merged, "a", std::nullopt, 2).size(), 2u) << "stops at the limit";
}

TEST(CatalogIndex, SkuLookupIgnoresCaseFollowsReplacementsAndPrefersTheFirstProduct)
{
    // Products 1 and 2 have the same code except for case, and 4 has none.
    const CatalogIndex base(std::vector<CatalogIndex::ProductPtr>{product(1, "Uno", "abc-1"), product(2, "Dos", "ABC-1"),
                                                                  product(3, "Tres", "x-3"), product(4, "Cuatro")});
    struct Case {
        const char *code;
        std::optional<long long> id;
    };
    // A code must match whole. The start "x-" finds nothing, the empty text does not find the
    // product without a code, and a name is not a code.
    const Case before[] = {{"ABC-1", 1}, {"abc-1", 1}, {"X-3", 3}, {"x-", {}}, {"", {}}, {"Cuatro", {}}};
    for (const Case &c : before) {
        SCOPED_TRACE(c.code);
        const auto at = base.findBySku(QString::fromUtf8(c.code));
        EXPECT_EQ(at ? std::optional<long long>(base.at(std::size_t(*at)).id) : std::nullopt, c.id);
    }
    // Product 1 gives up abc-1, so that code must pass to 2, which had been hidden behind it. The
    // new 5 repeats the code of 3 but comes later, so 3 keeps it.
    const auto after = base.withMore({product(1, "Uno", "nuevo-1"), product(5, "Cinco", "X-3")});
    const Case later[] = {{"abc-1", 2}, {"NUEVO-1", 1}, {"x-3", 3}};
    for (const Case &c : later) {
        SCOPED_TRACE(c.code);
        const auto at = after->findBySku(QString::fromUtf8(c.code));
        EXPECT_EQ(at ? std::optional<long long>(after->at(std::size_t(*at)).id) : std::nullopt, c.id);
    }
    EXPECT_EQ(after->byId(99), nullptr);
    // Matched in lower case, so the code is also folded when the index started out empty.
    EXPECT_TRUE(CatalogIndex().withMore({product(7, "Siete", "S-7")})->findBySku("s-7").has_value()) << "from an empty index";
}

} // namespace
} // namespace tdx
