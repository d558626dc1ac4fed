// The painted cells of the contact and register reports. Budget: a 5 000-row table scrolling,
// < 16 ms a frame.
//
//   PaintedCellsScrollWorstFrame   a 5 000-row table at 1200 × 800 whose first column draws a
//                                  name followed by a greyed business name and whose fourth draws
//                                  the register's state chip, scrolled from top to bottom one wheel
//                                  step (three rows) at a time, the viewport repainted after each
//                                  step; the time reported is the slowest step (counter mean_ms:
//                                  the average step)
#include "bench_support.h"
#include "components/ui/data_table.h"
#include "components/ui/record_table_model.h"
#include "features/reports/report_cell_delegates.h"
#include "lib/money_format.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

// The remainders of the row number vary these fields; `business` stays empty on some rows, so the
// first column is also drawn without its greyed part.
struct CellRow {
    QString name, business, opened;
    bool closed = false;
    double cash = 0, total = 0;
};

void BM_PaintedCellsScrollWorstFrame(benchmark::State &state)
{
    using Row = CellRow;
    const int rows = int(state.range(0));
    std::vector<Row> data;
    data.reserve(std::size_t(rows));
    // Row 5, for example, gets business "Distribuidora 5, S.A.", opened "06/05/2024 08:05",
    // closed, cash 15 and total 30.5; rows divisible by 3 have no business and rows divisible by 4
    // are open.
    for (int r = 0; r < rows; ++r)
        data.push_back({QStringLiteral("Contacto número %1").arg(r),
                        r % 3 ? QStringLiteral("Distribuidora %1, S.A.").arg(r % 200) : QString(),
                        QStringLiteral("%1/05/2024 08:%2").arg(1 + r % 28, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0')),
                        r % 4 != 0, 10.0 + r % 300, 25.5 + r % 900});
    // Column order matters, since the delegates below are attached by index. The model is declared
    // before the table, so it outlives the view that points to it.
    RecordTableModel<Row> model({
        {.key = "name", .header = "Contacto",
         .text = [](const Row &r) { return r.business.isEmpty() ? r.name : r.name + QStringLiteral(", ") + r.business; },
         .data = [](const Row &r, int role) { return role == kLeadTextRole ? QVariant(r.name) : QVariant(); }},
        {.key = "opened", .header = "Apertura", .hideBelow = HideBelow::Sm, .text = [](const Row &r) { return r.opened; }},
        {.key = "cash", .header = "Efectivo", .align = ColumnAlign::Right, .text = [](const Row &r) { return fmtMoney(r.cash); }},
        {.key = "status", .header = "Estado",
         .text = [](const Row &r) { return r.closed ? QStringLiteral("Cerrada") : QStringLiteral("Abierta"); },
         .data = [](const Row &r, int role) {
             return role == kChipToneRole ? QVariant(int(r.closed ? theme::Tone::Muted : theme::Tone::Success)) : QVariant();
         }},
        {.key = "total", .header = "Total", .align = ColumnAlign::Right, .text = [](const Row &r) { return fmtMoney(r.total); }},
    });
    model.setRows(std::move(data));
    DataTable table;
    table.setModel(&model);
    // The view doesn't take ownership of a delegate set this way; passing it as parent is what
    // frees both.
    table.view()->setItemDelegateForColumn(0, new MutedTailDelegate(table.view()));
    table.view()->setItemDelegateForColumn(3, new StatusChipDelegate(table.view()));
    table.resize(1200, 800);
    table.show();
    // Lets the pending show and layout events run, so the row height and scroll range are read
    // from a laid-out table.
    runEventsFor(50);
    QTableView *view = table.view();
    QScrollBar *bar = view->verticalScrollBar();
    const int step = 3 * view->verticalHeader()->defaultSectionSize();
    double worstMs = 0, sumMs = 0;
    long long frames = 0;
    for (auto _ : state) {
        // The jump back to the top is painted before timing starts, so it never counts as a step.
        bar->setValue(0);
        view->viewport()->repaint();
        double worst = 0;
        QElapsedTimer t;
        // The bound rounds up so that the last, shorter step is timed too: with step 90 and
        // maximum 200, v runs 90, 180, 270 and the last is clamped to 200. A maximum of 0 gives no
        // steps.
        for (int v = step; v <= bar->maximum() + step - 1; v += step) {
            t.start();
            bar->setValue(std::min(v, bar->maximum()));
            // repaint() paints before it returns, whereas update() would only queue the work
            // outside the timed span.
            view->viewport()->repaint();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            sumMs += ms;
            ++frames;
        }
        worstMs = std::max(worstMs, worst);
        // Manual time is in seconds. The benchmark averages these per-pass worst steps, while
        // `worst_ms` keeps the slowest of all passes.
        state.SetIterationTime(worst / 1e3);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["mean_ms"] = frames ? sumMs / double(frames) : 0;
    state.counters["steps"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintedCellsScrollWorstFrame)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    runBenchmarksInApp(argc, argv);
    return 0;
}
