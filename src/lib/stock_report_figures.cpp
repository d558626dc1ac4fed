/*
 * Turns product stock rows into report figures and display text, keeping no state between calls.
 * The summary classifies each row with the same function callers can use on a single row, so
 * counts and marks agree. Quantities are rounded to text first and grouped afterwards, and the
 * variant with a unit builds on the plain one.
 */
#include "lib/stock_report_figures.h"

#include <algorithm>
#include <cmath>

namespace tdx {

StockMark stockMark(double stock, const std::optional<double> &alertQuantity)
{
    // Tested before the alert level, so a row with stock 0 and alert 5 counts as sold out, not as
    // low.
    if (stock <= 0) return StockMark::SoldOut;
    const double alert = alertQuantity.value_or(0);
    if (alert > 0 && stock <= alert) return StockMark::Low;
    return StockMark::None;
}

double stockValue(const ProductStockRow &row) { return row.stock * row.unit_price.value_or(0); }

StockSummary summarizeStock(const std::vector<ProductStockRow> &rows)
{
    StockSummary s;
    for (const ProductStockRow &r : rows) {
        s.value += stockValue(r);
        s.units += r.stock;
        switch (stockMark(r.stock, r.alert_quantity)) {
        case StockMark::Low: ++s.low; break;
        case StockMark::SoldOut: ++s.soldOut; break;
        case StockMark::None: break;
        }
    }
    return s;
}

std::vector<ProductStockRow> searchArticles(const std::vector<ProductStockRow> &rows, const QString &search)
{
    const QString needle = search.trimmed();
    if (needle.isEmpty()) return rows;
    std::vector<ProductStockRow> out;
    const auto has = [&needle](const std::optional<QString> &text) {
        return text && text->contains(needle, Qt::CaseInsensitive);
    };
    for (const ProductStockRow &r : rows)
        if (has(r.product) || has(r.sku)) out.push_back(r);
    return out;
}

double barFraction(double units, double largest)
{
    // The negated comparison also catches a NaN `largest`, which would otherwise reach the
    // division.
    if (!(largest > 0) || !std::isfinite(units)) return 0;
    return std::clamp(units / largest, 0.0, 1.0);
}

QString fmtQuantity(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("—");
    // Three fixed decimals guarantee a point, where the trimming of zeros stops: 100 becomes
    // "100.000", then "100.", then "100".
    QString text = QString::number(std::fabs(value), 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point);
    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: in "1234" at i = 1, giving
        // "1,234".
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += QLatin1Char(',');
        grouped += whole[i];
    }
    // A value that rounds to nothing shows no minus.
    const bool negative = value < 0 && text != QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + grouped + decimals;
}

QString fmtQuantity(double value, const std::optional<QString> &unit)
{
    const QString figure = fmtQuantity(value);
    return unit && !unit->trimmed().isEmpty() ? figure + QLatin1Char(' ') + unit->trimmed() : figure;
}

} // namespace tdx
