// The whole catalog of a large branch at the counter (erp-sim's 50 000-product seed, served by a
// forked child so its work is not counted here). Budgets: whole catalog fetched and indexed < 5 s,
// longest stall of the interface thread while pages arrive < 16 ms, start to usable sale screen
// from the snapshot < 300 ms, resident memory with the sale screen open < 150 MB.
//
//   WholeCatalog/fetch       a branch catalog with nothing known: every page read, merged and
//                            indexed, and the snapshot written. Counters: `longest_stall_ms` of
//                            the interface thread meanwhile (a 1 ms timer measures its gaps),
//                            `products`.
//   WholeCatalog/snapshot    a new catalog object reading that snapshot: `first_products_ms`
//                            until the first products are searchable, the time until all are.
//   WholeCatalog/start       the program started again (register open, session kept) as main()
//                            starts it, to the sale screen painted with products from the
//                            snapshot (the server is up; its catalog is fresh, so not read
//                            again). Counters: `whole_catalog_ms`, `rss_mb` once all are in.
#include "app/modules.h"
#include "app/root_view.h"
#include "app/startup.h"
#include "core/app_context.h"
#include "core/router.h"
#include "features/pos/pos_sale.h"
#include "features/pos/product_grid_model.h"
#include "host/async.h"
#include "host/main_window.h"
#include "host/theme.h"
#include "lib/auth.h"
#include "lib/pos/branch_catalog.h"
#include "lib/pos/pos_store.h"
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
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

SimProcess g_sim;

// The longest gap between the ticks of a 1 ms timer: how long the interface thread was busy.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            longest = std::max(longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 longest = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

// One data folder shared by the benchmarks: signed in, the register open at the central branch.
struct Shop {
    QTemporaryDir dir;
    QHash<QString, QString> vault;
    std::optional<QString> tenant;

    std::unique_ptr<AppContext> context()
    {
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.origin = QStringLiteral("http://127.0.0.1:%1").arg(g_sim.port);
        o.vault = std::make_unique<SharedVault>(&vault);
        return AppContext::create(std::move(o));
    }
    CatalogDeps deps(AppContext &ctx) const
    {
        return {ctx.api.get(), ctx.logger.get(), ctx.clock.get(), ctx.paths.dataDir};
    }
};

Shop &shop()
{
    static Shop s;
    static bool ready = false;
    if (!ready) {
        ready = true;
        auto ctx = s.context();
        installModules(*ctx);
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        s.tenant = ctx->session->tenant();
        OpenRegister reg;
        reg.locationId = sim::demo::kCentralLocationId;
        reg.locationName = QStringLiteral("Sucursal Central");
        blockOn(ctx->pos->open(reg));
    }
    return s;
}

void BM_Fetch(benchmark::State &state)
{
    Shop &s = shop();
    auto ctx = s.context();
    std::size_t products = 0;
    double stall = 0;
    for (auto _ : state) {
        BranchCatalog catalog(s.deps(*ctx), sim::demo::kCentralLocationId, s.tenant);
        StallMeter meter;
        QElapsedTimer t;
        t.start();
        blockOn(catalog.refresh());
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        products = catalog.index()->size();
        stall = std::max(stall, double(meter.longest) / 1e6);
    }
    state.counters["products"] = double(products);
    state.counters["longest_stall_ms"] = stall;
}

void BM_Snapshot(benchmark::State &state)
{
    Shop &s = shop();
    auto ctx = s.context();
    double first = 0;
    std::size_t products = 0;
    for (auto _ : state) {
        BranchCatalog catalog(s.deps(*ctx), sim::demo::kCentralLocationId, s.tenant);
        QElapsedTimer t;
        t.start();
        qint64 firstAt = -1;
        QObject::connect(&catalog, &BranchCatalog::changed, [&] {
            if (firstAt < 0 && !catalog.index()->empty()) firstAt = t.nsecsElapsed();
        });
        catalog.ensureFresh();
        blockOn(catalog.settled());
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        first += double(firstAt) / 1e6;
        products = catalog.index()->size();
    }
    state.counters["first_products_ms"] = first / double(state.iterations());
    state.counters["products"] = double(products);
}

// Quits at the grid's first paint with products.
class GridPaintWatch : public QObject {
public:
    GridPaintWatch() { qApp->installEventFilter(this); }
    ~GridPaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (painted || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        for (QObject *p = o; p; p = p->parent())
            if (auto *sale = qobject_cast<PosSale *>(p)) {
                if (o == sale->grid()->viewport() && sale->gridModel()->rowCount() > 0) painted = true;
                break;
            }
        return false;
    }
};

void BM_Start(benchmark::State &state)
{
    Shop &s = shop();
    double whole = 0, rss = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        GridPaintWatch watch;
        auto ctx = s.context();
        startUp(*ctx);
        auto window = std::make_unique<MainWindow>(new RootView(*ctx));
        window->resize(1280, 800);
        window->show();
        ctx->router->navigate(QStringLiteral("/pos"));
        if (!waitUntil([&] { return watch.painted; }, 30000)) {
            state.SkipWithError("the sale screen never painted its products");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        auto *sale = window->findChild<PosSale *>();
        if (!waitUntil([&] { return sale->catalogSettled(); }, 60000)) {
            state.SkipWithError("the catalog never settled");
            return;
        }
        whole += double(t.nsecsElapsed()) / 1e6;
        runEventsFor(300);
        rss = std::max(rss, rssAndPeak().first);
        window.reset();
        runEventsFor(50);
        ctx.reset();
    }
    state.counters["whole_catalog_ms"] = whole / double(state.iterations());
    state.counters["rss_mb"] = rss;
}

} // namespace

// In this order: fetch fills the snapshot the others read.
BENCHMARK(BM_Fetch)->Name("WholeCatalog/fetch")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Snapshot)->Name("WholeCatalog/snapshot")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Start)->Name("WholeCatalog/start")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    g_sim = forkSim("bench");
    if (g_sim.port == 0) return 1;
    runBenchmarksInApp(argc, argv);
    stopSim(g_sim);
    return 0;
}
