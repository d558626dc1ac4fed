// Sync replay rate against a local erp-sim (budget: ≥ 100 sales/s).
//
// Each iteration takes the server away, makes N sales through createSell (each POST gets no
// answer, so the sale is queued in the outbox of a real tdx.offline.db, WAL, synchronous=FULL),
// brings the server back at the same address and times one SyncEngine::sync() run: for every
// row, mark it syncing, POST it with its idempotency key, read the answer, remove the row.
// Only the sync run is timed. Every sale must reach the server: a refusal or a row left behind
// stops the benchmark.
#include "host/async.h"
#include "lib/erp/contacts.h"
#include "lib/erp/sales.h"
#include "lib/pos/counter_writes.h"
#include "lib/services.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tdx;

namespace {

// The temporary folder and the erp-sim, started before the services that talk to it.
struct Server {
    QTemporaryDir dir;
    sim::ErpSim sim;

    Server()
    {
        sim.start();
        // Stock refusals are not what is measured: every queued sale must go through.
        sim.withState([](sim::State &s) { s.business.allowOverselling = true; });
    }
    ServiceOptions options() const
    {
        ServiceOptions o;
        o.paths = HostPaths::under(dir.path());
        o.origin = QString::fromStdString(sim.baseUrl());
        o.vault = std::make_unique<MemoryVault>();
        return o;
    }
};

// The program's services (the device network is never watched: always online, as when the
// cable is back), logged in as the demo admin.
struct Env : Server, Services {
    std::int64_t customerId = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> products;  // (product, variation)

    Env() : Services(options())
    {
        registerCounterWrites(*writes);
        blockOn(auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        const auto found = blockOn(searchContacts(*api, QStringLiteral("customer"), QStringLiteral("Consumidor Final")));
        if (!found.empty()) customerId = found.front().id;
        sim.withState([this](const sim::State &s) {
            for (const auto &p : s.products)
                if (products.size() < 40) products.emplace_back(p.id, p.variations.front().id);
        });
    }

    SellInput sale(int n) const
    {
        SellInput in;
        in.location_id = sim::demo::kCentralLocationId;
        in.contact_id = customerId;
        in.transaction_date = QStringLiteral("2026-12-15 10:15:00");
        in.change_return = 0;
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            const auto &[product, variation] = products[std::size_t(n * 3 + k) % products.size()];
            in.products.push_back({product, variation, double(1 + k), 12.5});
            total += 12.5 * (1 + k);
        }
        in.payments = std::vector<SellPaymentLine>{{total, QStringLiteral("cash"), std::nullopt}};
        return in;
    }

    SaleServices services() { return SaleServices{api.get(), nullptr, outbox.get(), secureStore.get(), logger.get()}; }
};

Env &env()
{
    static Env e;
    return e;
}

void BM_SyncReplay(benchmark::State &state)
{
    Env &e = env();
    const int n = int(state.range(0));
    int made = 0;
    double syncSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.sim.stop();
        for (int i = 0; i < n; ++i) {
            const Sell queued = blockOn(createSell(e.services(), e.sale(made++)));
            if (!queued.offline) state.SkipWithError("a sale went through while the server was away");
        }
        e.sim.start();  // same port
        if (blockOn(e.outbox->count()) != n) state.SkipWithError("not every sale was queued");
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        blockOn(e.sync->sync());
        syncSeconds += double(t.nsecsElapsed()) / 1e9;

        state.PauseTiming();
        const auto left = blockOn(e.outbox->count());
        if (left != 0 || e.sync->lastError()) {
            state.SkipWithError(("rows left after the run: " + std::to_string(left) + " " +
                                 e.sync->lastError().value_or(QString()).toStdString()).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["sales_per_s"] = double(state.iterations() * n) / syncSeconds;
    state.counters["ms_per_sale"] = syncSeconds * 1000 / double(state.iterations() * n);
}

// Where a replayed sale's time goes: the steps of one replay timed apart, on rows queued as in
// BM_SyncReplay (server away) but replayed by hand, step by step, with the server back.
void BM_ReplaySteps(benchmark::State &state)
{
    Env &e = env();
    const int n = 50;
    double marking = 0, posting = 0, removing = 0, pinging = 0;
    int made = 1000000;
    for (auto _ : state) {
        e.sim.stop();
        for (int i = 0; i < n; ++i) blockOn(createSell(e.services(), e.sale(made++)));
        e.sim.start();
        const std::vector<OutboxItem> rows = blockOn(e.outbox->all());
        for (const OutboxItem &item : rows) {
            QElapsedTimer t;
            t.start();
            blockOn(e.outbox->setStatus(item, OutboxStatus::Syncing));
            marking += double(t.nsecsElapsed());
            t.restart();
            blockOn(e.api->post(QStringLiteral("connector/api/sell"), item.payload));
            posting += double(t.nsecsElapsed());
            t.restart();
            blockOn(e.outbox->remove(item));
            removing += double(t.nsecsElapsed());
            t.restart();
            blockOn(e.api->pingHealth());
            pinging += double(t.nsecsElapsed());
        }
    }
    const double rows = double(state.iterations() * n) * 1e6;
    state.counters["mark_ms"] = marking / rows;
    state.counters["post_ms"] = posting / rows;
    state.counters["remove_ms"] = removing / rows;
    state.counters["get_ms"] = pinging / rows;  // a GET on the same connection, for comparison
}

} // namespace

BENCHMARK(BM_ReplaySteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SyncReplay)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
