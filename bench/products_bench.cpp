// The products screen on the 50 000-product catalog of erp-sim's "bench" seed, read for every
// branch (no location) as the screen reads it, with the whole stock report. Budgets: a search
// keystroke (filter + the cards' model) < 2 ms; the stock summed for a set of branches < 20 ms.
//
//   ProductsKeystroke/<chosen>   words typed letter by letter, filtered and handed to the cards'
//                                model; chosen 1: a branch is chosen, so presence is checked too
//   ProductsNoMatch              a text that matches nothing (every name and SKU scanned)
//   ProductsStockSum/<set>       the stock per product: 0 every branch, 1 one branch, 2 both
//   ProductsStockRead            the report's rows reduced to (product, branch, stock), done once
//                                per answer of the report, not per keystroke
#include "host/theme.h"
#include "host/host_paths.h"
#include "bench_support.h"
#include "features/products/product_list_model.h"
#include "host/async.h"
#include "lib/erp/catalog.h"
#include "lib/pos/sale_catalog.h"
#include "lib/product_stock.h"
#include "lib/services.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tdx;

namespace {

struct Data {
    std::shared_ptr<const CatalogIndex> index;
    Json stockRows;
    std::vector<StockEntry> entries;
};

Data &data()
{
    static Data d = [] {
        Data d;
        QTemporaryDir dir;
        sim::ErpSim sim(sim::Options{.seed = "bench"});
        sim.start();
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.origin = QString::fromStdString(sim.baseUrl());
        o.vault = std::make_unique<MemoryVault>();
        Services services(std::move(o));
        blockOn(services.auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        std::vector<CatalogIndex::ProductPtr> all;
        for (int page = 1;; ++page) {
            ProductQuery q;
            q.per_page = kCatalogPageSize;
            q.page = page;
            const std::vector<Product> products = blockOn(getProducts(*services.api, q));
            for (const Product &p : products) all.push_back(std::make_shared<const Product>(p));
            if (int(products.size()) < kCatalogPageSize) break;
        }
        d.index = std::make_shared<const CatalogIndex>(std::move(all));
        d.stockRows = Json(blockOn(getProductStock(*services.api)));
        d.entries = stockEntriesOf(d.stockRows);
        sim.stop();
        std::fprintf(stderr, "catalog: %zu products, %zu stock rows\n", d.index->size(), d.entries.size());
        return d;
    }();
    return d;
}

std::vector<long long> branchSet(int which)
{
    if (which == 1) return {sim::demo::kCentralLocationId};
    if (which == 2) return {sim::demo::kCentralLocationId, sim::demo::kZona10LocationId};
    return {};
}

void BM_ProductsKeystroke(benchmark::State &state)
{
    Data &d = data();
    const std::vector<long long> chosen = branchSet(int(state.range(0)));
    const auto sum = std::make_shared<const StockByProduct>(stockByProduct(d.entries, chosen));
    std::vector<QString> keys;
    for (const QString word : {QStringLiteral("arroz blanco"), QStringLiteral("frijoles volteados")})
        for (int n = 1; n <= word.size(); ++n) keys.push_back(word.left(n));
    ProductListModel model;
    std::size_t k = 0, shown = 0;
    for (auto _ : state) {
        ProductListFilter f;
        f.search = keys[k++ % keys.size()];
        f.onlyPresent = !chosen.empty();
        std::vector<int> rows = filterProducts(*d.index, f, *sum);
        shown += rows.size();
        model.setProducts(d.index, std::move(rows), sum, QStringLiteral("Q"));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["cards"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}

void BM_ProductsNoMatch(benchmark::State &state)
{
    Data &d = data();
    const auto sum = std::make_shared<const StockByProduct>(stockByProduct(d.entries, {}));
    ProductListModel model;
    for (auto _ : state) {
        ProductListFilter f;
        f.search = QStringLiteral("zzzz qqq");
        std::vector<int> rows = filterProducts(*d.index, f, *sum);
        model.setProducts(d.index, std::move(rows), sum, QStringLiteral("Q"));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_ProductsStockSum(benchmark::State &state)
{
    Data &d = data();
    const std::vector<long long> chosen = branchSet(int(state.range(0)));
    for (auto _ : state) {
        StockByProduct sum = stockByProduct(d.entries, chosen);
        benchmark::DoNotOptimize(sum.size());
    }
}

void BM_ProductsStockRead(benchmark::State &state)
{
    Data &d = data();
    for (auto _ : state) {
        std::vector<StockEntry> entries = stockEntriesOf(d.stockRows);
        benchmark::DoNotOptimize(entries.data());
    }
}

} // namespace

BENCHMARK(BM_ProductsKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProductsNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProductsStockSum)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsStockRead)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { bench::runBenchmarksInApp(argc, argv); }
