// The stock and product reports' own figures: which rows are low or sold out, what the stock is
// worth (negative stock included), the article search, the best sellers' bar lengths and
// quantities with Guatemalan digit grouping; and the ERP's records behind them read from text.
#include "lib/erp/stock_reports.h"
#include "lib/stock_report_figures.h"

#include <gtest/gtest.h>

namespace tdx {
namespace {

// Builds product rows in memory and checks the figures derived from them: the mark of a single
// row, the totals over many, the search that filters them, and the bar lengths and quantity texts
// used for display. The last test starts from JSON instead, where figures may arrive as numbers,
// text or null. The row helper supplies the stock, summary and search tests, and its defaults
// leave the alert level and price unset.
ProductStockRow row(const char *name, const char *sku, double stock, std::optional<double> alert = std::nullopt,
                    std::optional<double> price = std::nullopt)
{
    ProductStockRow r;
    // A null pointer leaves the optional unset, which is different from an empty name; the search
    // test relies on this for rows lacking a name or a SKU.
    if (name) r.product = QString::fromUtf8(name);
    if (sku) r.sku = QString::fromUtf8(sku);
    r.stock = stock;
    r.alert_quantity = alert;
    r.unit_price = price;
    return r;
}

TEST(StockMarkTest, LowOnlyAgainstTheRowsOwnAlertLevel)
{
    struct Case {
        double stock;
        std::optional<double> alert;
        StockMark mark;
    };
    // Sold out is decided first, for stock of zero or less, whatever the alert level. Above zero
    // the comparison is inclusive: with level 5, a stock of 5 is low and 5.5 is not.
    const Case cases[] = {
        {3, 5, StockMark::Low},
        {5, 5, StockMark::Low},           // at the level counts
        {5.5, 5, StockMark::None},
        {3, std::nullopt, StockMark::None},  // no level of its own: never low here
        {3, 0, StockMark::None},
        {1, -4, StockMark::None},
        {0, 5, StockMark::SoldOut},
        {0, std::nullopt, StockMark::SoldOut},
        {-2, 5, StockMark::SoldOut},      // sold out wins over low
        {0.25, 1, StockMark::Low},
    };
    // A missing alert level is printed as -1 in the failure text only; the call itself receives
    // the empty optional.
    for (const Case &c : cases)
        EXPECT_EQ(stockMark(c.stock, c.alert), c.mark) << c.stock << " / " << c.alert.value_or(-1);
}

TEST(StockSummaryTest, NegativeStockLowersTheValueAndCountsAsSoldOut)
{
    const std::vector<ProductStockRow> rows = {
        row("Aceite", "A-1", 3, 5, 20),          // low, 60
        row("Arroz", "A-2", 3, std::nullopt, 8),  // no level: not low, 24
        row("Azúcar", "A-3", -2, 5, 10),         // sold out, -20
        row("Sal", "A-4", 0, 2, 4),              // sold out, 0
        row("Sin precio", "A-5", 7, 10),         // low, no price: 0
    };
    const StockSummary s = summarizeStock(rows);
    // Value sums stock times price: 3×20 + 3×8 - 2×10 + 0×4 = 64, and the row without a price adds
    // nothing.
    EXPECT_DOUBLE_EQ(s.value, 60 + 24 - 20);
    // Units include the row without a price and subtract the negative one: 3 + 3 - 2 + 0 + 7 = 11.
    EXPECT_DOUBLE_EQ(s.units, 3 + 3 - 2 + 0 + 7);
    // Low and sold out do not overlap: Azúcar and Sal have alert levels but count only as sold
    // out, leaving Aceite and the row without a price as low.
    EXPECT_EQ(s.low, 2);
    EXPECT_EQ(s.soldOut, 2);
    EXPECT_DOUBLE_EQ(stockValue(rows[2]), -20);

    const StockSummary none = summarizeStock({});
    EXPECT_EQ(none.value, 0);
    EXPECT_EQ(none.low + none.soldOut, 0);
}

TEST(SearchArticlesTest, NameOrSkuIgnoringCaseInTheirOrder)
{
    const std::vector<ProductStockRow> rows = {
        row("Café molido 454 g", "CAF-454", 1), row("Leche entera", "LEC-1L", 1), row(nullptr, "CAFETERA-2", 1),
        row("Galletas de café", nullptr, 1)};
    // Identifies each found row by its SKU, or by its name when it has none, so the expected lists
    // can mix both.
    const auto names = [](const std::vector<ProductStockRow> &found) {
        QStringList out;
        for (const auto &r : found) out << r.sku.value_or(r.product.value_or(QString()));
        return out;
    };
    // The first row matches by name and by SKU but appears once. The third has no name and the
    // fourth no SKU, so one present field is enough to match.
    EXPECT_EQ(names(searchArticles(rows, QStringLiteral("caf"))), (QStringList{"CAF-454", "CAFETERA-2", "Galletas de café"}));
    EXPECT_EQ(names(searchArticles(rows, QStringLiteral("  lec-1l "))), (QStringList{"LEC-1L"}));
    // Spaces around the search are trimmed, so a blank search filters nothing and returns all the
    // rows.
    EXPECT_EQ(searchArticles(rows, QStringLiteral("   ")).size(), rows.size());
    EXPECT_TRUE(searchArticles(rows, QStringLiteral("yogur")).empty());
}

TEST(BarFractionTest, ShareOfTheLargest)
{
    struct Case {
        double units, largest, fraction;
    };
    // The share is held between 0 and 1: -3 of 40 gives 0 and 50 of 40 gives 1. A largest value of
    // 0 gives 0, where a plain division would yield infinity or NaN.
    const Case cases[] = {{40, 40, 1},  {10, 40, 0.25}, {0, 40, 0}, {5, 0, 0},
                          {0, 0, 0},    {-3, 40, 0},     {50, 40, 1}, {2.5, 10, 0.25}};
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(barFraction(c.units, c.largest), c.fraction) << c.units << "/" << c.largest;
}

TEST(FmtQuantityTest, GuatemalanGroupingWithoutTrailingZeros)
{
    struct Case {
        double value;
        const char *text;
    };
    // Rounding to three decimals comes before grouping and the removal of zeros, so 999.9999
    // becomes "1,000". A negative value that rounds away loses its sign: -0.0001 reads "0", not
    // "-0".
    const Case cases[] = {{0, "0"},         {7, "7"},          {1234, "1,234"},   {1234567.5, "1,234,567.5"},
                          {-2, "-2"},       {-1234.25, "-1,234.25"}, {2.125, "2.125"}, {0.0001, "0"},
                          {-0.0001, "0"},   {999.9999, "1,000"}};
    for (const Case &c : cases) EXPECT_EQ(fmtQuantity(c.value), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(fmtQuantity(40, QStringLiteral("Unid.")), QStringLiteral("40 Unid."));
    // A blank unit counts as no unit, so no trailing space is left behind the number.
    EXPECT_EQ(fmtQuantity(40, QStringLiteral(" ")), QStringLiteral("40"));
    EXPECT_EQ(fmtQuantity(40, std::nullopt), QStringLiteral("40"));
}

TEST(StockReportRecordsTest, FiguresReadFromNumericText)
{
    // Mixes the shapes one record may hold: text is converted, a number is taken as it is, and
    // null reads as 0.
    const Json totals = Json::parse(R"({"total_amount":"1250.50","total_recovered":"30","total_normal":1000,"total_abnormal":null})");
    const auto t = totals.get<StockAdjustmentTotals>();
    EXPECT_DOUBLE_EQ(t.total_amount, 1250.5);
    EXPECT_DOUBLE_EQ(t.total_recovered, 30);
    EXPECT_DOUBLE_EQ(t.total_normal, 1000);
    EXPECT_DOUBLE_EQ(t.total_abnormal, 0);

    const auto r = Json::parse(R"({"product":"Café","sku":null,"unit":"Unid.","total_unit_sold":"40.0000"})").get<TrendingProductRow>();
    EXPECT_EQ(r.product, QStringLiteral("Café"));
    // Unlike a null figure, a null SKU stays unset and does not become a default value.
    EXPECT_FALSE(r.sku);
    EXPECT_DOUBLE_EQ(r.total_unit_sold, 40);
    // What the report keeps offline reads back the same.
    const auto back = Json(r).get<TrendingProductRow>();
    EXPECT_EQ(back.unit, r.unit);
    EXPECT_DOUBLE_EQ(back.total_unit_sold, 40);
}

} // namespace
} // namespace tdx
