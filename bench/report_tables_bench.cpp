// The report tables' drawing. Budget: any report page painted, and a 5 000-row table scrolling,
// each < 16 ms a frame.
//
//   PagedReportPage          "Informe de venta del producto" showing a page of 100 rows read from
//                            erp-sim (in this process; the read is not timed), laid out again
//                            and painted whole at 1280 × 900: the table fits its columns to
//                            the new rows and the page is grabbed, as after a page arrives
//   TableScrollWorstFrame    a 5 000-row, seven-column table at 1200 × 800 scrolled from top to
//                            bottom one wheel step (three rows) at a time, the viewport
//                            repainted after each step; the time reported is the slowest step
//                            of the sweep (counter mean_ms: the average step)
#include "bench_support.h"
#include "components/ui/data_table.h"
#include "components/ui/record_table_model.h"
#include "core/app_context.h"
#include "features/reports/line_reports.h"
#include "host/async.h"
#include "host/host_paths.h"
#include "host/secret_vault.h"
#include "lib/auth.h"
#include "lib/money_format.h"
#include "lib/offline_query.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

constexpr int kPageRows = 100;

// The sim, the program and the report, once: a month of sales with more than a page of lines.
struct PageRig {
    QTemporaryDir &dir;
    sim::ErpSim sim;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<QScrollArea> window;
    LineReport *report = nullptr;
    bool ready = false;

    explicit PageRig(QTemporaryDir &folder) : dir(folder)
    {
        sim.start();
        sim.withState([](sim::State &s) {
            s.reportFigures["product-sell"] = {{"per_page", kPageRows}};
            const sim::SimProduct &p = s.products.front();
            for (int i = 0; i < 3 * kPageRows; ++i) {
                sim::SimSale sale;
                sale.id = s.nextSaleId++;
                sale.invoiceNo = "FAC-" + std::to_string(sale.id);
                sale.locationId = i % 2 ? sim::demo::kCentralLocationId : sim::demo::kZona10LocationId;
                sale.transactionDate = sim::daysAgoAt(0, "08:00:00");
                sale.status = "final";
                sale.lines.push_back({p.id, p.variations.front().id, double(1 + i % 17), 12.5 + i % 40});
                s.sales.push_back(std::move(sale));
            }
        });
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.origin = QString::fromStdString(sim.baseUrl());
        o.vault = std::make_unique<MemoryVault>();
        ctx = AppContext::create(std::move(o));
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        QWidget *made = makeProductSellReport(*ctx, nullptr);
        report = qobject_cast<LineReport *>(made);
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        window->setWidget(made);
        window->resize(1280, 900);
        window->show();
        ready = report && waitUntil(
                              [&] {
                                  const OfflineQuery *q = report->source()->result();
                                  return q && q->hasData() && !q->isFetching() && report->model()->rowCount() == kPageRows;
                              },
                              15000);
        runEventsFor(50);  // columns fitted and the first paint done
    }
};

void BM_PagedReportPage(benchmark::State &state)
{
    // Left for the process's end: its widgets must not outlive the application object, which a
    // static would make them do.
    static QTemporaryDir folder;
    static PageRig &rig = *new PageRig(folder);
    if (!rig.ready) {
        state.SkipWithError("the report's page never arrived");
        return;
    }
    DataTableModel *model = rig.report->model();
    for (auto _ : state) {
        // The rows changed: the table measures them again, then the whole page is painted.
        emit model->layoutAboutToBeChanged();
        emit model->layoutChanged();
        const QPixmap picture = rig.report->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["rows"] = double(model->rowCount());
    state.counters["height_px"] = double(rig.report->height());
}
BENCHMARK(BM_PagedReportPage)->Unit(benchmark::kMillisecond);

struct ScrollRow {
    QString date, product, invoice, customer;
    double qty = 0, price = 0;
};

void BM_TableScrollWorstFrame(benchmark::State &state)
{
    using Row = ScrollRow;
    const int rows = int(state.range(0));
    std::vector<Row> data;
    data.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        data.push_back({QStringLiteral("%1/05/2024").arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Café molido \"Altura\", %1 g").arg(100 + r % 400),
                        QStringLiteral("FAC-%1").arg(r + 1, 6, 10, QLatin1Char('0')),
                        QStringLiteral("Cliente número %1").arg(r % 300), double(1 + r % 17), 3.5 + (r % 250) * 1.25});
    RecordTableModel<Row> model({
        {.key = "date", .header = "Fecha", .hideBelow = HideBelow::Sm, .text = [](const Row &r) { return r.date; }},
        {.key = "product", .header = "Producto", .text = [](const Row &r) { return r.product; }},
        {.key = "invoice", .header = "Factura", .hideBelow = HideBelow::Lg, .text = [](const Row &r) { return r.invoice; }},
        {.key = "customer", .header = "Cliente", .hideBelow = HideBelow::Lg, .text = [](const Row &r) { return r.customer; }},
        {.key = "qty", .header = "Cantidad", .align = ColumnAlign::Right,
         .text = [](const Row &r) { return quantityText(r.qty, QStringLiteral("u")); }},
        {.key = "price", .header = "Precio unit.", .align = ColumnAlign::Right, .hideBelow = HideBelow::Sm,
         .text = [](const Row &r) { return fmtMoney(r.price); }},
        {.key = "subtotal", .header = "Subtotal", .align = ColumnAlign::Right,
         .text = [](const Row &r) { return fmtMoney(r.qty * r.price); }},
    });
    model.setRows(std::move(data));
    DataTable table;
    table.setModel(&model);
    table.resize(1200, 800);
    table.show();
    runEventsFor(50);
    QTableView *view = table.view();
    QScrollBar *bar = view->verticalScrollBar();
    const int step = 3 * view->verticalHeader()->defaultSectionSize();
    double worstMs = 0, sumMs = 0;
    long long frames = 0;
    for (auto _ : state) {
        bar->setValue(0);
        view->viewport()->repaint();
        double worst = 0;
        QElapsedTimer t;
        for (int v = step; v <= bar->maximum() + step - 1; v += step) {
            t.start();
            bar->setValue(std::min(v, bar->maximum()));
            view->viewport()->repaint();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            sumMs += ms;
            ++frames;
        }
        worstMs = std::max(worstMs, worst);
        state.SetIterationTime(worst / 1e3);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["mean_ms"] = frames ? sumMs / double(frames) : 0;
    state.counters["steps"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TableScrollWorstFrame)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    runBenchmarksInApp(argc, argv);
    return 0;
}
