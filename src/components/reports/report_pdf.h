#pragma once
// A report as a PDF page (or pages): the title, the range and the branch at the top, the chart
// when the report has one, then each table with its header repeated on every page it spans.
// Every report exports through here, so they all print alike.
#include "components/charts/bar_chart.h"
#include "lib/report_export.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace tdx {

struct PdfChart {
    QString title;  // "Composición"
    std::vector<ChartBar> bars;
};

// The PDF's bytes (A4, portrait).
QByteArray reportPdf(const ReportDocument &document, const std::optional<PdfChart> &chart = std::nullopt);

} // namespace tdx
