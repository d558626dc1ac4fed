// Saving and restoring a persisted query cache of about 3.9 MB (budget: < 50 ms each).
// The cache is shaped like the real one: catalog pages of products with numeric-text fields.
//
//   save            the debounced save when a few entries changed (texts of the others kept)
//   save, cold      every entry changed since the last save: all of them serialised again
//   restore         start-up: the copy read and checked, data kept as text
//   restore + parse the worst case afterwards: every restored entry parsed, as if every
//                   dataset were on screen at once
#include "lib/clock.h"
#include "lib/interface_storage.h"
#include "lib/query_client.h"
#include "lib/query_persist.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tdx;

namespace {

Json product(int id)
{
    return Json{{"id", id},
                {"name", "Producto de prueba número " + std::to_string(id)},
                {"sku", "SKU-" + std::to_string(100000 + id)},
                {"type", "single"},
                {"category", {{"id", id % 40}, {"name", "Abarrotes"}}},
                {"brand", {{"id", id % 25}, {"name", "Marca Guatemala"}}},
                {"unit", {{"id", 1}, {"actual_name", "Unidad"}, {"short_name", "Und"}}},
                {"product_tax", nullptr},
                {"image_url", "https://erp.example/img/default.png"},
                {"product_variations",
                 Json::array({{{"id", id},
                               {"variations", Json::array({{{"id", id},
                                                            {"sub_sku", "SKU-" + std::to_string(100000 + id)},
                                                            {"default_sell_price", "12.50"},
                                                            {"sell_price_inc_tax", "14.00"},
                                                            {"variation_location_details",
                                                             Json::array({{{"location_id", 1}, {"qty_available", "25.0000"}},
                                                                          {{"location_id", 2}, {"qty_available", "3.0000"}}})}}})}}})}};
}

// Fills `client` with catalog pages until the persisted text reaches about 3.9 MB.
std::size_t fill(QueryClient &client, const Clock &clock)
{
    int id = 0;
    for (int page = 0;; ++page) {
        Json rows = Json::array();
        for (int i = 0; i < 50; ++i) rows.push_back(product(++id));
        client.setData(Json::array({"products", {{"page", page}, {"location_id", 1}}}), Json{{"data", rows}});
        const std::size_t size = serializeQueryCache(client, clock).size();
        if (size >= 3'900'000) return size;
    }
}

struct Fixture {
    QTemporaryDir dir;
    Clock clock;
    InterfaceStorage storage{dir.path()};
    QueryClient client{&clock};
    std::size_t chars = fill(client, clock);
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveQueryCache(benchmark::State &state)
{
    Fixture &f = fixture();
    saveQueryCache(f.client, f.storage, f.clock);
    const Json changed = f.client.find(Json::array({"products", {{"page", 0}, {"location_id", 1}}}))->data();
    for (auto _ : state) {
        // A live-stock refresh changed one page since the last save.
        f.client.setData(Json::array({"products", {{"page", 0}, {"location_id", 1}}}), changed);
        const bool written = saveQueryCache(f.client, f.storage, f.clock);
        if (!written) state.SkipWithError("nothing written");
    }
    state.counters["chars"] = double(f.chars);
    state.counters["entries"] = double(f.client.size());
}

void BM_SaveQueryCacheCold(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<std::pair<Json, Json>> pages;
    for (const QueryEntry *e : f.client.entries()) pages.emplace_back(e->key(), e->data());
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &[key, data] : pages) f.client.setData(key, data);
        state.ResumeTiming();
        const bool written = saveQueryCache(f.client, f.storage, f.clock);
        if (!written) state.SkipWithError("nothing written");
    }
}

void BM_RestoreQueryCache(benchmark::State &state)
{
    Fixture &f = fixture();
    saveQueryCache(f.client, f.storage, f.clock);
    for (auto _ : state) {
        auto fresh = std::make_unique<QueryClient>(&f.clock);
        const int restored = hydrateQueryCache(*fresh, f.storage, f.clock);
        benchmark::DoNotOptimize(restored);
        if (std::size_t(restored) != f.client.size()) state.SkipWithError("not everything was restored");
        state.PauseTiming();  // dropping the client is not part of the restore
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_RestoreAndParseEverything(benchmark::State &state)
{
    Fixture &f = fixture();
    saveQueryCache(f.client, f.storage, f.clock);
    for (auto _ : state) {
        auto fresh = std::make_unique<QueryClient>(&f.clock);
        hydrateQueryCache(*fresh, f.storage, f.clock);
        for (const QueryEntry *e : fresh->entries()) benchmark::DoNotOptimize(e->data().size());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SaveQueryCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveQueryCacheCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreQueryCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreAndParseEverything)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
