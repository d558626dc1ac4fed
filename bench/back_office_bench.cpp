// The back office's screens, from data already in the query cache (no server):
//
//   BackOffice/salesList        a sales screen built on 50 cached sales and painted (< 16 ms)
//   BackOffice/detailOpen       a sale's detail dialog opened on 20 lines whose products are
//                               cached, and painted (< 50 ms)
//   BackOffice/ageing           2 000 cached sales read and aged into buckets per customer (< 10 ms)
//   BackOffice/purchaseKeystroke one keystroke in the purchase form's product search over a
//                               50 000-product catalogue: filter and grid repaint (< 2 ms)
#include "components/records/catalog_line_picker.h"
#include "components/records/product_lookup.h"
#include "components/records/transaction_detail_modal.h"
#include "components/ui/input.h"
#include "core/app_context.h"
#include "features/sales/sales_list.h"
#include "lib/ageing.h"
#include "features/sales/sales_screen.h"
#include "lib/query_client.h"
#include "lib/query_keys.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

// Builds a program context whose files all live under `dir`. The caller must keep the folder alive
// for as long as the context: the benchmarks declare `dir` first, so the context is destroyed
// before it.
std::unique_ptr<AppContext> offlineContext(const QTemporaryDir &dir)
{
    ServiceOptions o;
    o.paths = HostPaths::under(dir.path());
    o.vault = std::make_unique<MemoryVault>();
    o.origin = QStringLiteral("http://127.0.0.1:9");  // nothing answers: every read must come from the cache
    // The options own the vault through a `unique_ptr`, so they can only be moved in.
    return AppContext::create(std::move(o));
}

// Amounts and quantities are text, while ids are numbers. Line `l` refers to product 1000 + `l`,
// the ids BM_DetailOpen puts in the cache. Every third id is due and the others paid: 3, 6 and 9
// are due, 1 and 2 are paid.
Json saleJson(int id, int lines)
{
    Json sellLines = Json::array();
    for (int l = 0; l < lines; ++l)
        sellLines.push_back({{"product_id", 1000 + l}, {"variation_id", 5000 + l}, {"quantity", "2.0000"},
                             {"unit_price", "10.00"}, {"unit_price_inc_tax", "11.20"}});
    return {{"id", id},
            {"invoice_no", "FAC-" + std::to_string(10000 + id)},
            {"transaction_date", "2026-12-15 10:30:00"},
            {"final_total", "224.00"},
            {"payment_status", id % 3 ? "paid" : "due"},
            {"contact", {{"id", 7}, {"name", "Distribuidora Cliente Número " + std::to_string(id)}}},
            {"sell_lines", sellLines}};
}

Json productJson(int id)
{
    const std::string n = std::to_string(id);
    return {{"id", id},
            {"name", "Producto de prueba " + n + " marca Doña Tina 1 lb"},
            {"sku", "74000" + n},
            {"type", "single"},
            {"unit", {{"actual_name", "Libra"}}},
            {"product_variations",
             Json::array({{{"variations", Json::array({{{"id", 500000 + id}, {"sell_price_inc_tax", "11.20"}}})}}})}};
}

// The cache is filled once, and each iteration then builds a new screen. The screen is destroyed
// after its time has been recorded, so tearing it down is not counted.
void BM_SalesList(benchmark::State &state)
{
    QTemporaryDir dir;
    auto ctx = offlineContext(dir);
    Json sales = Json::array();
    for (int i = 0; i < 50; ++i) sales.push_back(saleJson(i + 1, 3));
    ctx->queryClient->setData(keys::sellsRecent(), sales);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        SalesScreen screen(*ctx);
        screen.resize(1280, 800);
        screen.show();
        // `repaint()` paints before it returns, so the clock includes the painting without a turn
        // of the event loop.
        screen.repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (screen.shown().size() != 50) state.SkipWithError("the cached sales were not listed");
    }
}

void BM_DetailOpen(benchmark::State &state)
{
    QTemporaryDir dir;
    auto ctx = offlineContext(dir);
    // One cache entry per product, 1000 to 1019, matching the 20 lines of the sale below.
    for (int l = 0; l < 20; ++l) ctx->queryClient->setData(keys::product(1000 + l), productJson(1000 + l));
    Sell sale = saleJson(1, 20).get<Sell>();
    QWidget window;
    window.resize(1280, 800);
    window.show();
    TransactionDetailModal modal(&window, *ctx);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        modal.openWith(saleDetail(sale, QStringLiteral("Q"), QStringLiteral("Abarrotería")));
        window.repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // `front()` needs at least one line, and the sale has 20. The cached names start with
        // "Producto de prueba", so the "Producto #" prefix cannot come from them.
        if (modal.lookup()->isLoading() || modal.receiptItems().front().name.startsWith(QStringLiteral("Producto #")))
            state.SkipWithError("the products were not taken from the cache");
        // Closed outside the measured time, so the next iteration opens the same dialog again.
        modal.close();
    }
}

void BM_PurchaseKeystroke(benchmark::State &state)
{
    std::vector<CatalogIndex::ProductPtr> products;
    products.reserve(50000);
    for (int i = 0; i < 50000; ++i) products.push_back(std::make_shared<const Product>(productJson(i + 1).get<Product>()));
    // Built once before the loop; a keystroke's time includes no catalogue construction.
    auto catalog = std::make_shared<const CatalogIndex>(std::move(products));
    QWidget window;
    window.resize(1280, 800);
    // Declared after `window`, so it is destroyed while the window it was given still exists.
    CatalogLinePicker picker({.searchPlaceholder = QStringLiteral("Buscar"), .emptyLinesText = QString()}, &window);
    picker.searchPanel()->setGeometry(0, 0, 760, 800);
    window.show();
    picker.setCatalog(catalog);
    // What a buyer types, one key at a time; a word that matches few products ends it.
    const QString typed = QStringLiteral("dona tina 4999");
    int key = 0;
    for (auto _ : state) {
        // The text has 14 characters: key 0 gives "d", key 13 the whole text, and key 14 starts
        // again at "d". The digits 4999 occur in the names of 15 of the 50 000 products.
        const QString text = typed.left(key % typed.size() + 1);
        ++key;
        QElapsedTimer t;
        t.start();
        picker.searchInput()->setText(text);
        picker.grid()->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_Ageing(benchmark::State &state)
{
    Json sales = Json::array();
    for (int i = 0; i < 2000; ++i) {
        Json sale = saleJson(i + 1, 2);
        // 2 000 sales over 300 ids: customers 1 to 200 get seven sales each, 201 to 300 get six.
        sale["contact"]["id"] = 1 + i % 300;  // 300 customers
        // Dates run from 2026-12-16 back 364 days to 2025-12-17, then repeat.
        sale["transaction_date"] = QDate(2026, 12, 16).addDays(-(i % 365)).toString(Qt::ISODate).toStdString() + " 10:00:00";
        sale["payment_status"] = "partial";
        // 50.00 paid of 224.00 leaves 174.00 owing on each sale, which is why the check after the
        // loop body expects a row for all 300 customers.
        sale["payment_lines"] = Json::array({{{"amount", "50.00"}, {"is_return", 0}}});
        sales.push_back(sale);
    }
    // A fixed time keeps the ages the same on whatever day this runs; the newest sale is two hours
    // old.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // What the screen does with a fresh answer: read every sale, then age them.
        std::vector<AgeingItem> items;
        items.reserve(sales.size());
        for (const Json &row : sales) items.push_back(ageingItem(row.get<Sell>()));
        // Splits the measured time in two: parsing the JSON into items up to here, ageing them
        // after.
        const qint64 read = t.nsecsElapsed();
        const AgeingReport report = computeAgeing(items, now);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["read_ms"] = benchmark::Counter(double(read) / 1e6, benchmark::Counter::kAvgIterations);
        state.counters["age_ms"] = benchmark::Counter(double(t.nsecsElapsed() - read) / 1e6, benchmark::Counter::kAvgIterations);
        if (report.rows.size() != 300) state.SkipWithError("not every customer owes");
    }
}

} // namespace

// With manual time the result comes from `SetIterationTime`, in seconds, so checks and cleanup
// stay out of it. The fixed iteration count also spares the setup from being repeated while the
// library searches for a suitable count.
BENCHMARK(BM_Ageing)->Name("BackOffice/ageing")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SalesList)->Name("BackOffice/salesList")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DetailOpen)->Name("BackOffice/detailOpen")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// 140 iterations are ten passes over the 14 keystrokes.
BENCHMARK(BM_PurchaseKeystroke)->Name("BackOffice/purchaseKeystroke")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(140);

int main(int argc, char **argv)
{
    // Creates the QApplication before any benchmark runs, which the widgets above need.
    runBenchmarksInApp(argc, argv);
    return 0;
}
