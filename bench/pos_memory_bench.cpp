// Memory of the program with the sale screen open (budget: < 100 MB RSS idle, 1 000-product
// catalog), read from /proc/self/status (VmRSS now, VmHWM the peak).
//
// The program is built as main() builds it (AppContext, startUp, RootView in MainWindow,
// offscreen), logged in as the demo admin; the register is opened at Sucursal Central through the
// register gate, like a cashier does, and the sale screen loads its catalog and lists.
// erp-sim runs in a forked child process, so its own catalog and sales are not counted here.
//
//   PosMemory/baseline        QApplication and the theme only: what any Qt program of ours costs
//   PosMemory/demo            sale screen on the demo catalog (302 products), after 3 s idle
//   PosMemory/branch_1000     sale screen on a branch of the 50 000-product seed: the screen
//                             keeps the 1 000 products of the catalog's first page
//   PosMemory/demo_1000_sales the demo screen, then 1 000 sales through the screen (one product
//                             added through the stock guard, charged in cash: createSell,
//                             register link, outbox count); RSS every 100 sales
//   PosMemory/demo_1000_sales_offline  the same with the server gone: every sale queued
//
// The peak of a process never comes down, so each scenario needs a process of its own:
//   pos_memory_bench --benchmark_filter=PosMemory/demo/   (and so on, one per run)
// A second scenario in the same process is skipped.
#include "app/root_view.h"
#include "app/startup.h"
#include "components/ui/button.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/pos_sale.h"
#include "features/pos/product_grid_model.h"
#include "host/async.h"
#include "host/main_window.h"
#include "host/theme.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

// ---- erp-sim in a child process ------------------------------------------------------------

SimProcess g_demo, g_bench;

bool g_screenOpened = false;

// The program with its sale screen open on the branch of `sim`.
struct OpenScreen {
    QTemporaryDir dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    PosSale *sale = nullptr;
    std::string error;

    explicit OpenScreen(const SimProcess &sim)
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(sim.port);
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        // Saved as `api_base` before the start, as a configured installation has it.
        o.origin = base;
        o.vault = std::make_unique<MemoryVault>();
        ctx = AppContext::create(std::move(o));
        startUp(*ctx);
        auto *root = new RootView(*ctx);
        window = std::make_unique<MainWindow>(root);
        window->show();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        ctx->router->navigate(QStringLiteral("/pos"));
        CashRegisterGate *gate = nullptr;
        if (!waitUntil([&] { return (gate = window->findChild<CashRegisterGate *>()) && gate->locationSelect()->count() > 0; }, 15000)) {
            error = "no register gate";
            return;
        }
        gate->locationSelect()->setValue(QVariant(qlonglong(sim::demo::kCentralLocationId)));
        gate->openButton()->click();
        const bool loaded = waitUntil([&] {
            sale = window->findChild<PosSale *>();
            return sale && sale->isVisible() && sale->gridModel()->rowCount() > 0 && sale->ticket()->customer().has_value();
        }, 30000);
        if (!loaded) error = "the sale screen never showed products and the default customer";
    }

    ~OpenScreen()
    {
        window.reset();
        runEventsFor(50);
        ctx.reset();
    }
};

void setFigures(benchmark::State &state, const char *prefix = "")
{
    const auto [rss, peak] = rssAndPeak();
    state.counters[std::string(prefix) + "rss_mb"] = rss;
    state.counters[std::string(prefix) + "peak_mb"] = peak;
}

bool firstScenario(benchmark::State &state)
{
    if (g_screenOpened) {
        state.SkipWithError("one scenario per process: run again with --benchmark_filter");
        return false;
    }
    g_screenOpened = true;
    return true;
}

void BM_Baseline(benchmark::State &state)
{
    if (!firstScenario(state)) return;
    for (auto _ : state) runEventsFor(500);
    setFigures(state);
}

void idleScreen(benchmark::State &state, const SimProcess &sim)
{
    if (!firstScenario(state)) return;
    for (auto _ : state) {
        OpenScreen screen(sim);
        if (!screen.error.empty()) {
            state.SkipWithError(screen.error.c_str());
            return;
        }
        runEventsFor(3000);  // idle: the screen's reads have answered
        setFigures(state);
        state.counters["catalog"] = double(screen.sale->catalog()->size());
        state.counters["grid_w"] = screen.sale->grid()->width();
        state.counters["grid_h"] = screen.sale->grid()->height();
    }
}

void BM_Demo(benchmark::State &state) { idleScreen(state, g_demo); }
void BM_Branch1000(benchmark::State &state) { idleScreen(state, g_bench); }

// range(0): 0 with the server up; 1 with the server gone once the screen is open (every sale
// queued in the outbox, as in a shop without internet all day).
void BM_Demo1000Sales(benchmark::State &state)
{
    if (!firstScenario(state)) return;
    const bool offline = state.range(0) == 1;
    const QString expected = offline ? QStringLiteral("Venta guardada · se enviará al reconectar.")
                                     : QStringLiteral("Venta cobrada con éxito.");
    for (auto _ : state) {
        OpenScreen screen(g_demo);
        if (!screen.error.empty()) {
            state.SkipWithError(screen.error.c_str());
            return;
        }
        runEventsFor(3000);
        setFigures(state, "idle_");
        PosSale &sale = *screen.sale;
        // Products the branch has plenty of, one unit per sale, in turn.
        std::vector<Product> goods;
        const auto shownCatalog = sale.catalog();
        for (const Product &p : shownCatalog->products()) {
            const auto left = availableFor(p, sale.ticket()->openRegister().locationId, LiveStock(), sale.ticket()->reserved());
            if (left && *left >= 10) goods.push_back(p);
        }
        if (goods.empty()) {
            state.SkipWithError("no product with stock");
            return;
        }
        if (offline) stopSim(g_demo);
        std::fprintf(stderr, "sales over %zu products%s; RSS MB by sales made:\n", goods.size(),
                     offline ? ", server gone" : "");
        int done = 0, failed = 0;
        for (int i = 1; i <= 1000; ++i) {
            blockOn(sale.ticket()->addProduct(goods[std::size_t(i) % goods.size()]));
            if (sale.ticket()->cart().empty()) {
                ++failed;
                continue;
            }
            const double total = sale.ticket()->total();
            std::vector<SellPaymentLine> cash{{total, QStringLiteral("cash"), std::nullopt}};
            blockOn(sale.ticket()->charge(std::move(cash), 0));
            const bool ok = sale.ticket()->cart().empty() && sale.ticket()->successText() == expected;
            if (ok) ++done;
            else ++failed;
            if (!ok && failed == 1)
                std::fprintf(stderr, "sale %d: cart %zu, success \"%s\", error \"%s\"\n", i, sale.ticket()->cart().lines().size(),
                             qPrintable(sale.ticket()->successText()), qPrintable(sale.ticket()->errorText()));
            if (i % 100 == 0) {
                QCoreApplication::processEvents();
                const auto [rss, peak] = rssAndPeak();
                // Where growth would come from: objects under the screen, widgets, cached reads.
                std::fprintf(stderr, "  %4d  rss %.1f  peak %.1f  objects %lld  widgets %lld  queries %zu\n", i, rss, peak,
                             qlonglong(sale.findChildren<QObject *>().size()), qlonglong(QApplication::allWidgets().size()),
                             std::size_t(screen.ctx->queryClient->size()));
                if (i == 100 || i == 500 || i == 1000)
                    state.counters["rss_after_" + std::to_string(i) + "_mb"] = rss;
            }
        }
        runEventsFor(3000);
        setFigures(state, "end_");
        malloc_trim(0);  // what is still in use, not what the allocator keeps for later
        state.counters["end_trimmed_rss_mb"] = rssAndPeak().first;
        state.counters["sales_ok"] = done;
        state.counters["sales_failed"] = failed;
        if (failed) state.SkipWithError(("sales that did not go through: " + std::to_string(failed) + " " +
                                         sale.ticket()->errorText().toStdString()).c_str());
    }
}

} // namespace

BENCHMARK(BM_Baseline)->Name("PosMemory/baseline")->Iterations(1);
BENCHMARK(BM_Demo)->Name("PosMemory/demo")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Branch1000)->Name("PosMemory/branch_1000")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo1000Sales)->Name("PosMemory/demo_1000_sales")->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Demo1000Sales)->Name("PosMemory/demo_1000_sales_offline")->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    g_demo = forkSim("demo");
    g_bench = forkSim("bench");
    if (!g_demo.port || !g_bench.port) {
        std::fprintf(stderr, "erp-sim did not start\n");
        return 1;
    }
    runBenchmarksInApp(argc, argv);
    stopSim(g_demo);
    stopSim(g_bench);
    return 0;
}
