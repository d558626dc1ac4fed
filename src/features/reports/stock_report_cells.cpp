/*
 * Turns the cached JSON answer into product stock rows and adjusts text and decimals for display
 * and export.
 */
#include "features/reports/stock_report_cells.h"

#include <cmath>

namespace tdx {

std::vector<ProductStockRow> stockRowsOf(const Json *data)
{
    return data ? readableRecordsOf<ProductStockRow>(*data) : std::vector<ProductStockRow>{};
}

QString textOrDash(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? *text : QStringLiteral("—");
}

void exportAsQuantities(ReportSection &section, std::size_t column)
{
    for (auto &row : section.rows) {
        if (column >= row.size() || !row[column].number) continue;
        // 2.0 equals its floor and goes out with 0 decimals; 2.5 does not and gets 3.
        const double v = *row[column].number;
        row[column].decimals = std::floor(v) == v ? 0 : 3;
    }
}

} // namespace tdx
