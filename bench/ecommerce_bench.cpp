// The online store's pages. Budget: any list page painted, and a long table scrolling, each
// < 16 ms a frame.
//
//   OrdersPagePaint              "Pedidos" showing a page of 25 orders read from erp-sim (in this
//                                process; the read is not timed), laid out again and painted
//                                whole at 1280 × 860, as after a page arrives
//   StoreProductsScrollWorstFrame "Productos" of a store carrying 1 000 products, all on one page,
//                                at 1280 × 860, scrolled from top to bottom one wheel step (three
//                                rows) at a time, the viewport repainted after each step; the time
//                                reported is the slowest step (counter mean_ms: the average step)
#include "bench_support.h"
#include "components/ui/data_table.h"
#include "core/app_context.h"
#include "features/ecommerce/orders_screen.h"
#include "features/ecommerce/store_products_screen.h"
#include "host/async.h"
#include "host/host_paths.h"
#include "host/secret_vault.h"
#include "lib/auth.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

constexpr int kOrderRows = 25;
constexpr int kStoreProducts = 1000;

// The sim (a shop of 1 200 products, 1 000 of them in the store) and the program, once.
struct StoreRig {
    QTemporaryDir &dir;
    sim::ErpSim sim{sim::Options{.seed = "demo:1200"}};
    std::unique_ptr<AppContext> ctx;

    explicit StoreRig(QTemporaryDir &folder) : dir(folder)
    {
        sim.start();
        sim.withState([](sim::State &s) {
            s.ecommerce.productsPerPage = kStoreProducts;
            s.ecommerce.entries.clear();
            for (const sim::SimProduct &p : s.products) {
                if (int(s.ecommerce.entries.size()) == kStoreProducts) break;
                sim::SimStoreEntry e;
                e.id = s.ecommerce.nextEntryId++;
                e.productId = p.id;
                e.featured = e.id % 7 == 0;
                e.published = e.id % 5 != 0;
                e.sortOrder = e.id;
                s.ecommerce.entries.push_back(e);
            }
        });
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.origin = QString::fromStdString(sim.baseUrl());
        o.vault = std::make_unique<MemoryVault>();
        ctx = AppContext::create(std::move(o));
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
    }
};

StoreRig &storeRig()
{
    // Left for the process's end: its widgets must not outlive the application object.
    static QTemporaryDir folder;
    static StoreRig &rig = *new StoreRig(folder);
    return rig;
}

void BM_OrdersPagePaint(benchmark::State &state)
{
    StoreRig &rig = storeRig();
    static OrdersScreen *screen = nullptr;
    if (!screen) {
        screen = new OrdersScreen(*rig.ctx);
        screen->resize(1280, 860);
        screen->show();
    }
    if (!waitUntil([&] { return !screen->isLoading() && screen->rows().size() == std::size_t(kOrderRows); }, 15000)) {
        state.SkipWithError("the orders page never arrived");
        return;
    }
    runEventsFor(50);
    DataTableModel *model = screen->table()->model();
    for (auto _ : state) {
        emit model->layoutAboutToBeChanged();
        emit model->layoutChanged();
        const QPixmap picture = screen->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["rows"] = double(model->rowCount());
}
BENCHMARK(BM_OrdersPagePaint)->Unit(benchmark::kMillisecond);

void BM_StoreProductsScrollWorstFrame(benchmark::State &state)
{
    StoreRig &rig = storeRig();
    static StoreProductsScreen *screen = nullptr;
    if (!screen) {
        screen = new StoreProductsScreen(*rig.ctx);
        screen->resize(1280, 860);
        screen->show();
    }
    if (!waitUntil([&] { return !screen->isLoading() && screen->rows().size() == std::size_t(kStoreProducts); }, 30000)) {
        state.SkipWithError("the store's products never arrived");
        return;
    }
    runEventsFor(50);
    QTableView *view = screen->table()->view();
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
    state.counters["rows"] = double(screen->rows().size());
}
BENCHMARK(BM_StoreProductsScrollWorstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    runBenchmarksInApp(argc, argv);
    return 0;
}
