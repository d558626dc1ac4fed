// Opening the register: from the click on "Abrir caja" to the sale screen painted with its
// products (budget: < 300 ms).
//
// The program is built as main() builds it (AppContext, startUp, RootView in MainWindow,
// offscreen), logged in as the demo admin, on the register gate of Sucursal Central. erp-sim runs
// in a forked child process with the 50 000-product seed, so the branch's catalog is a full page of
// 1 000 products, and the server's own work is not counted against this process's CPU.
//
//   RegisterOpen/cold   a new data folder every time: nothing cached, the catalog comes from the
//                       server (what a cashier sees on a new machine, or after the cache expired)
//   RegisterOpen/warm   the same program again after closing the register: the catalog is in
//                       the query cache and fresh
//
// Besides the total, each run reports where the time went: `server_ms` (the click to the sale
// screen's construction: the opening request and the catalog prefetch) and `screen_to_paint_ms`
// (from there to the grid's first paint with products).
#include "app/root_view.h"
#include "app/startup.h"
#include "components/ui/button.h"
#include "components/ui/select.h"
#include "core/app_context.h"
#include "core/router.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/pos_sale.h"
#include "features/pos/product_grid_model.h"
#include "host/async.h"
#include "host/main_window.h"
#include "host/theme.h"
#include "lib/auth.h"
#include "lib/pos/pos_store.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

SimProcess g_sim;

// Timestamps of the stages, taken from the events themselves rather than from polling.
class OpenWatch : public QObject {
public:
    OpenWatch() { qApp->installEventFilter(this); }
    ~OpenWatch() override { qApp->removeEventFilter(this); }

    QElapsedTimer clock;
    qint64 constructed = -1, painted = -1;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!o->isWidgetType()) return false;
        if (constructed < 0 && e->type() == QEvent::ChildPolished && qobject_cast<PosSale *>(o)) constructed = clock.nsecsElapsed();
        if (painted < 0 && e->type() == QEvent::Paint)
            for (QObject *p = o; p; p = p->parent())
                if (auto *sale = qobject_cast<PosSale *>(p)) {
                    if (constructed < 0) constructed = clock.nsecsElapsed();
                    if (sale->gridModel()->rowCount() > 0 && (o == sale->grid()->viewport())) painted = clock.nsecsElapsed();
                    break;
                }
        return false;
    }
};

struct Program {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    std::string error;

    Program()
    {
        ServiceOptions o;
        o.paths = HostPaths::under(dir->path());
        o.origin = QStringLiteral("http://127.0.0.1:%1").arg(g_sim.port);
        o.vault = std::make_unique<MemoryVault>();
        ctx = AppContext::create(std::move(o));
        startUp(*ctx);
        window = std::make_unique<MainWindow>(new RootView(*ctx));
        window->resize(1280, 800);
        window->show();
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        ctx->router->navigate(QStringLiteral("/pos"));
    }

    ~Program()
    {
        window.reset();
        runEventsFor(50);
        ctx.reset();
    }

    // Clicks "Abrir caja" on the gate and waits for the painted grid. Returns false on failure.
    bool open(benchmark::State &state, double &server, double &paint)
    {
        CashRegisterGate *gate = nullptr;
        if (!waitUntil([&] { return (gate = window->findChild<CashRegisterGate *>()) && gate->isVisible() && gate->locationSelect()->count() > 0; }, 15000)) {
            state.SkipWithError("no register gate");
            return false;
        }
        gate->locationSelect()->setValue(QVariant(qlonglong(sim::demo::kCentralLocationId)));
        OpenWatch watch;
        watch.clock.start();
        gate->openButton()->click();
        if (!waitUntil([&] { return watch.painted >= 0; }, 30000)) {
            state.SkipWithError("the sale screen never painted its products");
            return false;
        }
        state.SetIterationTime(double(watch.painted) / 1e9);
        const double constructed = double(watch.constructed) / 1e6;
        server += constructed;
        paint += double(watch.painted) / 1e6 - constructed;
        return true;
    }

    void closeRegister()
    {
        if (auto *sale = window->findChild<PosSale *>()) blockOn(sale->ticket()->closeRegister());
        runEventsFor(50);
    }
};

void report(benchmark::State &state, double server, double paint)
{
    const double n = double(state.iterations());
    state.counters["server_ms"] = server / n;
    state.counters["screen_to_paint_ms"] = paint / n;
}

void BM_Cold(benchmark::State &state)
{
    double server = 0, paint = 0;
    for (auto _ : state) {
        Program program;
        if (!program.open(state, server, paint)) return;
        program.closeRegister();
    }
    report(state, server, paint);
}

void BM_Warm(benchmark::State &state)
{
    Program program;
    double server = 0, paint = 0;
    double ignored[2] = {0, 0};
    if (!program.open(state, ignored[0], ignored[1])) return;  // fills the cache
    program.closeRegister();
    for (auto _ : state) {
        if (!program.open(state, server, paint)) return;
        program.closeRegister();
    }
    report(state, server, paint);
}

} // namespace

BENCHMARK(BM_Cold)->Name("RegisterOpen/cold")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Warm)->Name("RegisterOpen/warm")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char **argv)
{
    g_sim = forkSim("bench");
    if (g_sim.port == 0) return 1;
    runBenchmarksInApp(argc, argv);
    stopSim(g_sim);
    return 0;
}
