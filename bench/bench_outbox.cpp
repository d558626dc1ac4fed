// Durable outbox enqueue: one sale row written to a real tdx.offline.db (WAL, synchronous=FULL)
// in a temporary folder, the way a sale is queued while the server is down. Budget: < 5 ms.
#include "host/async.h"
#include "lib/services.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

tdx::Json saleBody(int n)
{
    tdx::Json products = tdx::Json::array();
    for (int i = 0; i < 5; ++i)
        products.push_back({{"product_id", 100 + i}, {"variation_id", 100 + i}, {"quantity", 1 + i % 3}, {"unit_price", "12.50"}});
    return {{"sells", tdx::Json::array({{{"location_id", 1},
                                         {"contact_id", 1},
                                         {"transaction_date", "2024-05-01 10:15:00"},
                                         {"status", "final"},
                                         {"change_return", 7.5},
                                         {"idempotency_key", "3f1c2a9e-7b4d-4c1e-9a8f-" + std::to_string(100000000000 + n)},
                                         {"products", products},
                                         {"payments", tdx::Json::array({{{"amount", 150}, {"method", "cash"}}})}}})}};
}

void BM_OutboxEnqueueDurable(benchmark::State &state)
{
    QTemporaryDir dir;
    tdx::ServiceOptions o;
    o.paths = tdx::HostPaths::under(dir.path());
    o.vault = std::make_unique<tdx::MemoryVault>();
    tdx::Services services(std::move(o));
    tdx::Outbox &outbox = *services.outbox;
    tdx::blockOn(outbox.count());  // open the database and create the table outside the loop
    int n = 0;
    for (auto _ : state) {
        const auto id = tdx::blockOn(outbox.enqueue(tdx::kOutboxSell, saleBody(n++), tdx::Json::object(),
                                                    QStringLiteral("la-esperanza")));
        benchmark::DoNotOptimize(id);
    }
    if (outbox.usingFallback()) state.SkipWithError("the database did not open");
}
BENCHMARK(BM_OutboxEnqueueDurable)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
