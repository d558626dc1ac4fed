#pragma once
// A report as a PDF page (or pages): the title, the range and the branch at the top, the chart
// when the report has one, then each table with its header repeated on every page it spans.
// Every report exports through here, so they all print alike.
#include "components/charts/bar_chart.h"
#include "lib/report_export.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <optional>
#include <vector>

namespace tdx {

struct PdfChart {
    QString title;  // "Composición"
    std::vector<ChartBar> bars;
};

// The PDF's bytes (A4, portrait).
QByteArray reportPdf(const ReportDocument &document, const std::optional<PdfChart> &chart = std::nullopt);

// The widths of a section's columns across `total`: each as wide as its widest text; room to
// spare goes to the text columns. When the whole does not fit, the figures and the narrow text
// columns (dates, numbers of documents) keep their width and only the widest text columns give
// way (their text wraps in the PDF).
std::vector<double> reportColumnWidths(const ReportSection &s, double total, const QFontMetricsF &fm, const QFontMetricsF &bold);

} // namespace tdx
