// The home screen started without the server: from opening the route to the dashboard painted with
// the last saved figures (budget: < 100 ms), and the trend chart's repaint (budget: < 4 ms).
//
// The program is built as main() builds it (AppContext, startUp, RootView in MainWindow,
// offscreen). A first program signs in as the demo admin against erp-sim's "shop" seed (in a forked
// child, so its work is not counted here) and loads the dashboard once, which saves its snapshot.
// The server is then stopped; every measured run is a new program on the same data folder and
// credential store, as after a restart without a connection.
//
//   DashboardFromSnapshot   "/dashboard" opened → the trend chart painted with the saved week
//   AreaChartRepaint        one full repaint of the trend chart at 900 × 260
#include "app/modules.h"
#include "app/root_view.h"
#include "app/startup.h"
#include "host/host_paths.h"
#include "bench_support.h"
#include "components/charts/area_chart.h"
#include "core/app_context.h"
#include "core/router.h"
#include "features/dashboard/dashboard_screen.h"
#include "host/async.h"
#include "host/main_window.h"
#include "lib/auth.h"
#include "lib/offline_query.h"
#include "lib/session.h"
#include "sim/seed.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tdx;
using namespace tdx::bench;

namespace {

SimProcess g_sim;
QTemporaryDir *g_dir = nullptr;
QHash<QString, QString> g_secrets;

// The first paint of a trend chart that has its points.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    QElapsedTimer clock;
    qint64 painted = -1;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (painted < 0 && e->type() == QEvent::Paint)
            if (auto *chart = qobject_cast<AreaChart *>(o); chart && !chart->points().empty()) painted = clock.nsecsElapsed();
        return false;
    }
};

struct Program {
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;

    Program()
    {
        ServiceOptions o;
        o.paths = HostPaths::under(g_dir->path());
        o.origin = QStringLiteral("http://127.0.0.1:%1").arg(g_sim.port);
        o.vault = std::make_unique<SharedVault>(&g_secrets);
        ctx = AppContext::create(std::move(o));
        startUp(*ctx);
        window = std::make_unique<MainWindow>(new RootView(*ctx));
        window->resize(1280, 800);
        window->show();
    }

    ~Program()
    {
        window.reset();
        runEventsFor(20);
        ctx.reset();
    }

    bool signedIn() { return waitUntil([&] { return ctx->session->status() == SessionStatus::Authenticated; }, 15000); }
};

// Signs in and loads the dashboard once online, so its snapshot is on disk; then stops the server.
bool prepare()
{
    static bool ready = [] {
        g_dir = new QTemporaryDir();
        Program p;
        blockOn(p.ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        p.ctx->router->navigate(QStringLiteral("/dashboard"));
        const bool loaded = waitUntil(
            [&] {
                auto *screen = p.window->findChild<DashboardScreen *>();
                return screen && screen->query()->hasData() && !screen->query()->fromCache();
            },
            30000);
        runEventsFor(200);  // the snapshot is written after the load
        stopSim(g_sim);
        return loaded;
    }();
    return ready;
}

void BM_DashboardFromSnapshot(benchmark::State &state)
{
    if (!prepare()) {
        state.SkipWithError("the first load never finished");
        return;
    }
    for (auto _ : state) {
        Program p;
        if (!p.signedIn()) {
            state.SkipWithError("the session was not restored");
            return;
        }
        PaintWatch watch;
        watch.clock.start();
        p.ctx->router->navigate(QStringLiteral("/dashboard"));
        if (!waitUntil([&] { return watch.painted >= 0; }, 10000, 1)) {
            state.SkipWithError("the dashboard never painted the saved figures");
            return;
        }
        state.SetIterationTime(double(watch.painted) / 1e9);
        auto *screen = p.window->findChild<DashboardScreen *>();
        if (!screen || !screen->offlineBadge()->isVisible()) {
            state.SkipWithError("the figures did not come from the snapshot");
            return;
        }
    }
}
BENCHMARK(BM_DashboardFromSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_AreaChartRepaint(benchmark::State &state)
{
    AreaChart chart;
    chart.setValuePrefix(QStringLiteral("Q"));
    chart.setPoints({{"jue", 1520}, {"vie", 980}, {"sáb", 2210}, {"dom", 0}, {"lun", 1730}, {"mar", 640}, {"mié", 1984}});
    chart.resize(900, 260);
    QImage image(chart.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);  // as on a HiDPI screen
    for (auto _ : state) {
        image.fill(Qt::transparent);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AreaChartRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_sim = forkSim("shop");
    runBenchmarksInApp(argc, argv);
    stopSim(g_sim);
    delete g_dir;
    return 0;
}
