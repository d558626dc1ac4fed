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

namespace {

int g_port = 0;
pid_t g_simPid = -1;

// Forked before the application object exists, while this process has one thread.
void forkSim()
{
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        sim::ErpSim sim(sim::Options{.seed = "bench"});
        sim.start();
        const int port = sim.port();
        if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
        close(fds[1]);
        for (;;) pause();
    }
    close(fds[1]);
    g_simPid = pid;
    if (read(fds[0], &g_port, sizeof g_port) != sizeof g_port) g_port = 0;
    close(fds[0]);
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class F>
bool waitUntil(F &&ready, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms) return false;
        runEventsFor(2);
    }
    return true;
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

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

// Secrets kept in a table that outlives one program, as the OS store outlives the program.
class SharedVault : public SecretVault {
public:
    explicit SharedVault(QHash<QString, QString> *values) : m_values(values) {}
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = m_values->constFind(key);
        if (it == m_values->cend()) co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        m_values->insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        m_values->remove(key);
        co_return;
    }

private:
    QHash<QString, QString> *m_values;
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
        o.origin = QStringLiteral("http://127.0.0.1:%1").arg(g_port);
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
        rss = std::max(rss, rssMb());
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
    forkSim();
    if (g_port == 0) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kBundleId));
    applyTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(g_simPid, SIGTERM);
    waitpid(g_simPid, nullptr, 0);
    return 0;
}
