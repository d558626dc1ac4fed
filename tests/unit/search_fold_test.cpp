// Searching names as people type them: case and accents do not count, in the shared folding and
// in the sale screen's catalog index.
#include "lib/pos/sale_catalog.h"
#include "lib/search_fold.h"

#include <gtest/gtest.h>

#include "support/qt_print.h"

using namespace tdx;

// Runs tables of text and search pairs through matchesSearch, foldForSearch and sameSearchText,
// then puts searches to a CatalogIndex built from three JSON products. Table texts are UTF-8
// literals decoded with QString::fromUtf8, and SCOPED_TRACE names the failing row. The second test
// expects the index to fold both names and SKUs as the first expects of plain text.
TEST(SearchFold, CaseAndAccentsDoNotCount)
{
    struct Case {
        const char *text, *search;
        bool found;
    };
    // Folding applies to both sides, so "nino" finds "Niño" and "CAFÉ" finds "Café". The search
    // must occur whole inside the text: "cafes" is longer than the folded "cafe" and fails. An
    // empty search matches.
    const Case cases[] = {
        {"Café de altura", "cafe", true},
        {"Café de altura", "CAFÉ", true},
        {"Niño Dios", "nino", true},
        {"NIÑO", "niño", true},
        {"Pingüino", "pinguino", true},
        {"Ärger Öl", "arger ol", true},
        {"ﬁdeos", "fideos", true},          // a typographic ligature spelled out
        {"Cafe\u0301 molido", "café", true},  // an accent stored as a separate mark
        {"Café", "cafes", false},
        {"Niño", "nina", false},
        {"Azúcar", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.search);
        EXPECT_EQ(matchesSearch(QString::fromUtf8(c.text), QString::fromUtf8(c.search)), c.found);
    }
    EXPECT_EQ(foldForSearch(u"Jalapeño ÁRBOL"), "jalapeno arbol");
    EXPECT_EQ(foldForSearch(u"SKU-123 abc"), "sku-123 abc");
    EXPECT_TRUE(sameSearchText(u"Bebidas frías", u"BEBIDAS FRIAS"));
    EXPECT_FALSE(sameSearchText(u"Bebidas", u"Bebidas frías"));
}

TEST(SearchFold, TheCatalogIndexFindsNamesAndSkusWithoutAccents)
{
    const Json products = Json::array({
        Json{{"id", 1}, {"name", "Café molido Quetzal"}, {"sku", "CAF-001"}, {"type", "single"}},
        Json{{"id", 2}, {"name", "Piñata Niño"}, {"sku", "PIÑ-02"}, {"type", "single"}},
        Json{{"id", 3}, {"name", "Cafetera"}, {"sku", "X-3"}, {"type", "single"}},
    });
    const CatalogIndex index(products);
    ASSERT_EQ(index.size(), 3u);
    struct Case {
        const char *search;
        std::vector<int> rows;
    };
    // Rows are positions in the products array, not ids: "té" folds to "te", which occurs only in
    // "Cafetera", id 3 at position 2.
    const Case cases[] = {
        {"cafe", {0, 2}}, {"CAFÉ MOL", {0}}, {"nino", {1}}, {"pin-0", {1}}, {"caf-0", {0}}, {"té", {2}}, {"", {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        CatalogIndex::Filter f;
        f.search = QString::fromUtf8(c.search);
        EXPECT_EQ(index.filter(f), c.rows);
    }
}
