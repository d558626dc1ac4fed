// The best sellers' table repainted with and without its proportional-bar column. Budget: the
// bars add less than 1 ms to a repaint.
//
//   TrendingTableRepaint/0   50 visible rows of four columns ("#", product, SKU, units sold),
//                            the units drawn as right-aligned figures only
//   TrendingTableRepaint/1   the same rows with the units column drawn by ShareBarDelegate
//                            (track, bar, figure)
// Both paint the table's viewport at 900 × 2000 (50 rows of 40 px) into an image, offscreen,
// under the program's theme.
#include "components/reports/share_bar_delegate.h"
#include "components/ui/numeric_delegate.h"
#include "host/theme.h"
#include "lib/stock_report_figures.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace tdx;

namespace {

constexpr int kRows = 50;
constexpr int kRowHeight = 40;

std::unique_ptr<QStandardItemModel> bestSellers()
{
    auto model = std::make_unique<QStandardItemModel>(kRows, 4);
    model->setHorizontalHeaderLabels({"#", "Producto", "SKU", "Unidades vendidas"});
    // Best first, falling off like a real month's sales.
    std::vector<double> units;
    for (int r = 0; r < kRows; ++r) units.push_back(std::round(1200.0 / (1 + r * 0.35)));
    const double largest = *std::max_element(units.begin(), units.end());
    for (int r = 0; r < kRows; ++r) {
        const double u = units[std::size_t(r)];
        model->setData(model->index(r, 0), QString::number(r + 1));
        model->setData(model->index(r, 1), QStringLiteral("Café molido \"Altura\" %1 g").arg(100 + r * 7));
        model->setData(model->index(r, 2), QStringLiteral("CAF-%1").arg(r, 5, 10, QLatin1Char('0')));
        model->setData(model->index(r, 3), fmtQuantity(u, QStringLiteral("Und")));
        model->setData(model->index(r, 3), barFraction(u, largest), ShareBarDelegate::FractionRole);
    }
    return model;
}

void BM_TrendingTableRepaint(benchmark::State &state)
{
    const bool withBars = state.range(0) != 0;
    const auto model = bestSellers();
    QTableView view;
    view.setModel(model.get());
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(kRowHeight);
    view.horizontalHeader()->setStretchLastSection(true);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (withBars)
        view.setItemDelegateForColumn(3, new ShareBarDelegate(&view));
    else
        view.setItemDelegateForColumn(3, new NumericDelegate(&view));
    view.resize(900, 38 + kRows * kRowHeight + 2);
    view.setColumnWidth(0, 48);
    view.setColumnWidth(1, 320);
    view.setColumnWidth(2, 140);
    view.show();
    QApplication::processEvents();

    QWidget *viewport = view.viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = kRows;
}

} // namespace

BENCHMARK(BM_TrendingTableRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);  // the table paints with the program's fonts and style sheet
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
