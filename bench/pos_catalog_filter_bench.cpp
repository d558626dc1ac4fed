// The sale screen's catalog search, one keystroke at a time (budget: < 1 ms over 1 000 products,
// < 20 ms over 50 000), and the product grid painted after a filter change.
//
// The catalog is the erp-sim benchmark seed (50 000 products) read over real HTTP through the
// program's own getProducts, in pages of 1 000, at the central branch. The 1 000-product catalog
// is its first page: what fetchCatalog keeps for a branch that large.
//
//   FilterTyping        words typed letter by letter; one iteration = one keystroke
//   FilterNoMatch       text that matches nothing: every name and SKU compared (worst case)
//   FilterCategory      a common category, a rare one (fewer than 80 hits: full scan), and a
//                       category with text
//   FindBySku           a scanned code near the end of the catalog (Enter in the search box)
//   IndexBuild          CatalogIndex built from the catalog's JSON (when the query answers)
//   GridPaint           rows set on ProductGridModel, the view laid out and painted offscreen
//                       (a QListView in IconMode with ProductTileDelegate, the size of the grid
//                       on a 1280×832 window); filter not included
//   KeystrokeToPaint    filter + rows + layout + paint, what one keystroke costs on screen
#include "features/pos/product_grid_model.h"
#include "features/pos/product_tile_delegate.h"
#include "host/async.h"
#include "host/theme.h"
#include "lib/erp/catalog.h"
#include "lib/pos/sale_catalog.h"
#include "lib/services.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "sim/seed_catalog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <map>

using namespace tdx;

namespace {

// The grid's size inside the sale screen of a 1280×832 window (measured on PosSale by
// pos_memory_bench): four tiles across, three rows visible.
constexpr int kGridWidth = 812;
constexpr int kGridHeight = 640;

struct Catalogs {
    Json all;  // the 50 000 products as the program keeps them
    std::shared_ptr<const CatalogIndex> small, large;
    long long commonCategory = 0, rareCategory = 0;
    QString lastSku;
};

Json fetchBenchCatalog()
{
    QTemporaryDir dir;
    sim::ErpSim sim(sim::Options{.seed = "bench"});
    sim.start();
    ServiceOptions o;
    o.paths = HostPaths::under(dir.path());
    o.origin = QString::fromStdString(sim.baseUrl());
    o.vault = std::make_unique<MemoryVault>();
    Services services(std::move(o));
    ErpClient &api = *services.api;
    blockOn(services.auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));

    Json all = Json::array();
    for (int page = 1;; ++page) {
        ProductQuery q;
        q.location_id = sim::demo::kCentralLocationId;
        q.per_page = kCatalogPageSize;
        q.page = page;
        const std::vector<Product> products = blockOn(getProducts(api, q));
        for (const Product &p : products) all.push_back(Json(p));
        if (int(products.size()) < kCatalogPageSize) break;
    }
    sim.stop();
    return all;
}

Catalogs &catalogs()
{
    static Catalogs c = [] {
        Catalogs c;
        c.all = fetchBenchCatalog();
        Json first = Json::array();
        for (std::size_t i = 0; i < std::size_t(kCatalogPageSize) && i < c.all.size(); ++i) first.push_back(c.all[i]);
        c.small = std::make_shared<CatalogIndex>(first);
        c.large = std::make_shared<CatalogIndex>(c.all);
        // The most and the least frequent category of the large catalog.
        std::map<long long, int> counts;
        for (const Product &p : c.large->products())
            if (p.category_id) ++counts[*p.category_id];
        int most = 0, least = std::numeric_limits<int>::max();
        for (const auto &[id, n] : counts) {
            if (n > most) most = n, c.commonCategory = id;
            if (n < least) least = n, c.rareCategory = id;
        }
        c.lastSku = c.large->at(c.large->size() - 10).sku.value_or(QString());
        std::fprintf(stderr, "catalog: %zu products (first page %zu); category %lld: %d, category %lld: %d\n",
                     c.large->size(), c.small->size(), c.commonCategory, most, c.rareCategory, least);
        return c;
    }();
    return c;
}

const CatalogIndex &indexFor(const benchmark::State &state)
{
    return state.range(0) <= kCatalogPageSize ? *catalogs().small : *catalogs().large;
}

// What a cashier types: a common word, then a rarer one whose hits are spread thin (the scan
// goes far before it has 80), each letter by letter.
std::vector<QString> keystrokes()
{
    std::vector<QString> out;
    for (const QString word : {QStringLiteral("arroz blanco"), QStringLiteral("frijoles volteados")})
        for (int n = 1; n <= word.size(); ++n) out.push_back(word.left(n));
    return out;
}

void BM_FilterTyping(benchmark::State &state)
{
    const CatalogIndex &index = indexFor(state);
    const std::vector<QString> typed = keystrokes();
    std::size_t k = 0, hits = 0;
    CatalogIndex::Filter f;
    for (auto _ : state) {
        f.search = typed[k++ % typed.size()];
        const std::vector<int> rows = index.filter(f);
        hits += rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["products"] = double(index.size());
    state.counters["hits_avg"] = double(hits) / double(state.iterations());
}

void BM_FilterNoMatch(benchmark::State &state)
{
    const CatalogIndex &index = indexFor(state);
    CatalogIndex::Filter f;
    f.search = QStringLiteral("zqxw");
    for (auto _ : state) {
        const std::vector<int> rows = index.filter(f);
        if (!rows.empty()) state.SkipWithError("the no-match text matched");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["products"] = double(index.size());
}

// range(1): 0 common category, 1 rare category, 2 common category with text.
void BM_FilterCategory(benchmark::State &state)
{
    const CatalogIndex &index = indexFor(state);
    CatalogIndex::Filter f;
    f.categoryId = state.range(1) == 1 ? catalogs().rareCategory : catalogs().commonCategory;
    if (state.range(1) == 2) f.search = QStringLiteral("volteados");
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::vector<int> rows = index.filter(f);
        hits = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(state.range(1) == 0 ? "common" : state.range(1) == 1 ? "rare" : "common+text");
    state.counters["hits"] = double(hits);
}

void BM_FindBySku(benchmark::State &state)
{
    const CatalogIndex &index = indexFor(state);
    const QString sku = index.at(index.size() - 10).sku.value_or(QString());
    for (auto _ : state) {
        const auto found = index.findBySku(sku);
        if (!found) state.SkipWithError("scanned code not found");
        benchmark::DoNotOptimize(found);
    }
}

void BM_IndexBuild(benchmark::State &state)
{
    const Json &all = catalogs().all;
    Json source = Json::array();
    for (std::size_t i = 0; i < std::size_t(state.range(0)) && i < all.size(); ++i) source.push_back(all[i]);
    for (auto _ : state) {
        CatalogIndex index(source);
        benchmark::DoNotOptimize(index.size());
    }
}

// ---- the grid ----------------------------------------------------------------------------

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Grid {
    ProductGridModel model;
    ProductTileDelegate delegate{nullptr};
    QListView view;
    PaintCounter counter;

    explicit Grid(std::shared_ptr<const CatalogIndex> catalog)
    {
        // Set up as PosSale sets up its grid.
        view.setObjectName(QStringLiteral("ProductGrid"));
        view.setViewMode(QListView::IconMode);
        view.setResizeMode(QListView::Adjust);
        view.setMovement(QListView::Static);
        view.setUniformItemSizes(true);
        view.setSelectionMode(QAbstractItemView::NoSelection);
        view.setGridSize(QSize(ProductTileDelegate::kTileWidth + ProductTileDelegate::kGap,
                               ProductTileDelegate::kTileHeight + ProductTileDelegate::kGap));
        view.setMouseTracking(true);
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        ProductGridModel::Context c;
        c.catalog = std::move(catalog);
        c.live = std::make_shared<LiveStock>();
        c.locationId = sim::demo::kCentralLocationId;
        model.setContext(c);
        view.viewport()->installEventFilter(&counter);
        view.resize(kGridWidth, kGridHeight);
        view.show();
        settle();
    }
    ~Grid() { view.setModel(nullptr); }

    // Runs the event loop until the view has laid out and painted what changed.
    bool settle()
    {
        const int before = counter.paints;
        for (int i = 0; i < 20 && counter.paints == before; ++i) QCoreApplication::processEvents();
        return counter.paints != before;
    }
};

void paintBench(benchmark::State &state, bool includeFilter)
{
    const CatalogIndex &index = indexFor(state);
    Grid grid(state.range(0) <= kCatalogPageSize ? catalogs().small : catalogs().large);
    // Two texts typed in turn, so every change gives other rows.
    CatalogIndex::Filter a, b;
    a.search = QStringLiteral("arroz");
    b.search = QStringLiteral("frijol");
    const std::vector<int> rowsA = index.filter(a), rowsB = index.filter(b);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (includeFilter) {
            grid.model.setRows(index.filter(flip ? a : b));
        } else {
            grid.model.setRows(flip ? rowsA : rowsB);
        }
        if (!grid.settle()) {
            state.SkipWithError("the grid did not paint");
            break;
        }
    }
    // The picture is the real one: the first tile is there.
    const QImage shot = grid.view.grab().toImage();
    if (const QString path = qEnvironmentVariable("TDX_BENCH_SHOT"); !path.isEmpty()) shot.save(path);
    const QColor tile = shot.pixelColor(ProductTileDelegate::kGap + 4, 150);
    if (tile != QColor(0x1a, 0x1f, 0x29)) {
        state.SkipWithError(("no tile painted: " + tile.name().toStdString()).c_str());
        return;
    }
    state.counters["rows"] = double(grid.model.rowCount());
    state.counters["paints_per_change"] = double(grid.counter.paints) / double(state.iterations() + 1);
}

void BM_GridPaint(benchmark::State &state) { paintBench(state, false); }
void BM_KeystrokeToPaint(benchmark::State &state) { paintBench(state, true); }

} // namespace

BENCHMARK(BM_FilterTyping)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterNoMatch)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterCategory)->ArgsProduct({{1000, 50000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindBySku)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexBuild)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPaint)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToPaint)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);  // the tiles paint with the program's fonts and stylesheet
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
