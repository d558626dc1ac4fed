// The reports' drawing and export. Budgets: the bar chart repainted < 4 ms; 5 000 rows of a
// report table exported to CSV < 200 ms.
//
//   BarChartRepaint/<ratio>   the income statement's four bars (one below zero) painted by the
//                             widget at 720 × 300 into an image of pixel ratio 1 or 2 (HiDPI)
//   CsvExport/<rows>          a six-column table model read for export (shown texts and the
//                             numbers behind them) and written as CSV text with its BOM
//   PdfExport/<rows>          the same table laid out as an A4 PDF, page after page
#include "components/charts/bar_chart.h"
#include "components/reports/report_pdf.h"
#include "host/theme.h"
#include "lib/money_format.h"
#include "lib/report_export.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

using namespace tdx;

namespace {

void BM_BarChartRepaint(benchmark::State &state)
{
    const double ratio = double(state.range(0));
    BarChart chart;
    chart.resize(720, 300);
    chart.setBars({{QStringLiteral("Ventas"), 48250, QColor(0xf5, 0xb9, 0x42)},
                   {QStringLiteral("COGS"), 31020, QColor(0x8a, 0x91, 0xa0)},
                   {QStringLiteral("Gastos"), 21400, QColor(0xf8, 0x71, 0x71)},
                   {QStringLiteral("Utilidad neta"), -4170, QColor(0x34, 0xd3, 0x99)}});
    QImage image(QSize(720, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

QStandardItemModel &table(int rows)
{
    static std::map<int, std::unique_ptr<QStandardItemModel>> models;
    auto &m = models[rows];
    if (m) return *m;
    m = std::make_unique<QStandardItemModel>(rows, 6);
    m->setHorizontalHeaderLabels({"Producto", "SKU", "Categoría", "Cantidad", "Precio", "Total"});
    for (int r = 0; r < rows; ++r) {
        const double qty = 1 + r % 17, price = 3.5 + (r % 250) * 1.25;
        const QStringList texts{QStringLiteral("Café molido \"Altura\", %1 g").arg(100 + r % 400),
                                QStringLiteral("SKU-%1").arg(r, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Abarrotes y básicos"), QString::number(qty),
                                fmtMoney(price), fmtMoney(qty * price)};
        for (int c = 0; c < 6; ++c) m->setData(m->index(r, c), texts[c]);
        m->setData(m->index(r, 3), qty, kExportValueRole);
        m->setData(m->index(r, 4), price, kExportValueRole);
        m->setData(m->index(r, 5), qty * price, kExportValueRole);
    }
    return *m;
}

ReportDocument documentOf(const QStandardItemModel &model)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Informe de venta del producto");
    doc.rangeText = QStringLiteral("2024-05-01 → 2024-05-31");
    doc.branchText = QStringLiteral("Todas las ubicaciones");
    doc.sections.push_back(sectionFromModel(model, QStringLiteral("Ventas")));
    return doc;
}

void BM_CsvExport(benchmark::State &state)
{
    const QStandardItemModel &model = table(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray csv = reportCsv(documentOf(model));
        bytes = std::size_t(csv.size());
        benchmark::DoNotOptimize(csv.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_PdfExport(benchmark::State &state)
{
    const ReportDocument doc = documentOf(table(int(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = reportPdf(doc);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_BarChartRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CsvExport)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExport)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);  // the chart paints with the program's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
