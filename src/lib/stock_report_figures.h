#pragma once
// What the stock and product reports compute from the ERP's rows, without widgets: which rows
// are low or sold out, the inventory's figures, the article search, the length of a best
// seller's bar, and quantities with Guatemalan digit grouping.
#include "lib/erp/commerce_records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tdx {

// How a stock row is marked: sold out at 0 or below; low when above 0 and at or under its own
// alert level. A row without an alert level (absent or 0) is never low here, unlike the
// dashboard, which lends such rows a default level.
enum class StockMark { None, Low, SoldOut };
StockMark stockMark(double stock, const std::optional<double> &alertQuantity);

// The row's stock at its unit price (0 without one); negative stock gives a negative value.
double stockValue(const ProductStockRow &row);

struct StockSummary {
    double value = 0;   // "Valor de inventario"
    double units = 0;   // "Unidades en stock"
    int low = 0;        // "Stock bajo"
    int soldOut = 0;    // "Agotados"
};
StockSummary summarizeStock(const std::vector<ProductStockRow> &rows);

// The rows whose name or SKU contains `search` (trimmed), ignoring letter case, in their order;
// every row for an empty search.
std::vector<ProductStockRow> searchArticles(const std::vector<ProductStockRow> &rows, const QString &search);

// The share of the longest bar a best seller's bar takes: units / largest, within 0..1; 0 when
// the largest is not above 0 (no bar at all).
double barFraction(double units, double largest);

// "1,234", "2.5", "-2": es-GT digit grouping, up to three decimals without trailing zeros.
QString fmtQuantity(double value);
// The quantity followed by the unit when there is one ("40 Unid.").
QString fmtQuantity(double value, const std::optional<QString> &unit);

} // namespace tdx
