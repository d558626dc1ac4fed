#pragma once
// What the stock report and the article list share: their rows read from the cached answer,
// absent texts as "—", and quantity figures exported without needless decimals.
#include "lib/erp/commerce_records.h"
#include "lib/report_export.h"

#include <QString>
#include <optional>
#include <vector>

namespace tdx {

// The rows of the product stock report as the report's read keeps them (a JSON list); a row
// that cannot be read is left out, and anything but a list reads as none.
std::vector<ProductStockRow> stockRowsOf(const Json *data);

// The text, or "—" when absent or blank.
QString textOrDash(const std::optional<QString> &text);

// Figures of `column` go to the CSV as quantities: whole units without decimals, fractions with
// up to three.
void exportAsQuantities(ReportSection &section, std::size_t column);

} // namespace tdx
