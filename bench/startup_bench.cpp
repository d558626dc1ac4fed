// Start to the first painted shell with a warm cache (budget: < 300 ms).
//
// Once, before measuring, a real session against an in-process erp-sim (demo seed) fills a data
// folder the way a shop's day does: log in, open the register at Sucursal Central, let the sale
// screen read its catalog and lists, save the query cache. The session token stays in the
// vault, the register stays open.
//
//   Startup/in_process   what main() does after QApplication and the theme: AppContext::create,
//                        startUp (the query cache restored from disk), RootView in MainWindow,
//                        show; the clock stops at the first paint event of the AppShell or of
//                        anything inside it (the session restored from the settings store).
//                        The process is warm: Qt, fonts and the code are already loaded.
//   Startup/new_process  the same from a new process of this program (QApplication, theme and
//                        fonts included), timed by the parent from QProcess::start to the child's
//                        "painted" line; the child also reports its own main()-to-paint time.
//
// The vault is in memory (the OS credential store is not what is measured); a child process gets
// the vault's values through its standard input, never on disk or the command line.
#include "app/root_view.h"
#include "app/startup.h"
#include "components/shell/app_shell.h"
#include "core/app_context.h"
#include "features/pos/cash_register_gate.h"
#include "features/pos/pos_sale.h"
#include "features/pos/product_grid_model.h"
#include "components/ui/button.h"
#include "components/ui/select.h"
#include "host/async.h"
#include "host/main_window.h"
#include "host/theme.h"
#include "lib/query_persist.h"
#include "sim/erp_sim.h"
#include "sim/seed.h"
#include "bench_support.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>
#include <string>

using namespace tdx;
using namespace tdx::bench;

namespace {

std::unique_ptr<AppContext> makeContext(const QString &root, const QString &base, QHash<QString, QString> *vault)
{
    ServiceOptions o;
    o.paths = HostPaths::under(root);
    o.origin = base;
    o.vault = std::make_unique<SharedVault>(vault);
    return AppContext::create(std::move(o));
}

// Quits `loop` at the first paint of the shell or of a widget inside it.
class ShellPaintWatch : public QObject {
public:
    explicit ShellPaintWatch(QEventLoop *loop) : m_loop(loop) { qApp->installEventFilter(this); }
    ~ShellPaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (painted || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        for (QObject *p = o; p; p = p->parent())
            if (qobject_cast<AppShell *>(p)) {
                painted = true;
                m_loop->quit();
                break;
            }
        return false;
    }

private:
    QEventLoop *m_loop;
};

// What main() does after the application object and the theme. Returns the window once the
// shell painted, or null after 10 s.
std::unique_ptr<MainWindow> startToShell(AppContext &ctx)
{
    QEventLoop loop;
    ShellPaintWatch watch(&loop);
    startUp(ctx);
    auto *root = new RootView(ctx);
    auto window = std::make_unique<MainWindow>(root);
    window->show();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!watch.painted) loop.exec();
    return watch.painted ? std::move(window) : nullptr;
}

qint64 folderBytes(const QString &dir)
{
    qint64 n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) n += QFileInfo(it.next()).size();
    return n;
}

struct Warm {
    QTemporaryDir dir;
    sim::ErpSim sim;
    QHash<QString, QString> vault;
    QString base;
    qint64 cacheBytes = 0;
    int cacheEntries = 0;
    std::string error;

    Warm()
    {
        sim.start();
        base = QString::fromStdString(sim.baseUrl());
        auto ctx = makeContext(dir.path(), base, &vault);
        blockOn(ctx->auth->login(QString::fromLatin1(sim::demo::kAdminUser), QString::fromLatin1(sim::demo::kPassword)));
        auto window = startToShell(*ctx);
        if (!window) {
            error = "the shell never painted";
            return;
        }
        // A cashier's day: the register opened at the central branch, the sale screen loaded.
        ctx->router->navigate(QStringLiteral("/pos"));
        CashRegisterGate *gate = nullptr;
        waitUntil([&] { return (gate = window->findChild<CashRegisterGate *>()) && gate->locationSelect()->count() > 0; }, 10000);
        if (!gate) {
            error = "no register gate";
            return;
        }
        gate->locationSelect()->setValue(QVariant(qlonglong(sim::demo::kCentralLocationId)));
        gate->openButton()->click();
        const bool loaded = waitUntil([&] {
            auto *sale = window->findChild<PosSale *>();
            return sale && sale->gridModel()->rowCount() > 0;
        }, 20000);
        if (!loaded) {
            error = "the sale screen never showed products";
            return;
        }
        runEventsFor(1500);  // the screen's other reads answer
        saveQueryCache(*ctx->queryClient, *ctx->storage, *ctx->clock);
        cacheEntries = int(ctx->queryClient->size());
        cacheBytes = folderBytes(ctx->storage->dir());
        window.reset();
        runEventsFor(200);
    }
};

Warm &warm()
{
    static Warm w;
    return w;
}

void BM_StartupInProcess(benchmark::State &state)
{
    Warm &w = warm();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto ctx = makeContext(w.dir.path(), w.base, &w.vault);
        auto window = startToShell(*ctx);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!window) {
            state.SkipWithError("the shell never painted");
            break;
        }
        // Background work of the start (permissions, connectivity, sync) ends before teardown.
        runEventsFor(400);
        window.reset();
        runEventsFor(50);
        ctx.reset();
    }
    state.counters["cache_entries"] = w.cacheEntries;
    state.counters["cache_bytes"] = double(w.cacheBytes);
}

void BM_StartupNewProcess(benchmark::State &state)
{
    Warm &w = warm();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    Json secrets = Json::object();
    for (auto it = w.vault.cbegin(); it != w.vault.cend(); ++it) secrets[it.key().toStdString()] = it.value().toStdString();
    const QByteArray input = QByteArray::fromStdString(secrets.dump() + "\n");
    double childSum = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-child"), w.dir.path(), w.base});
        child.write(input);
        QByteArray out;
        while (!out.contains('\n') && child.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        child.closeWriteChannel();  // the child exits
        child.waitForFinished(10000);
        if (!out.startsWith("painted ")) {
            state.SkipWithError(("the child did not paint: " + out.toStdString()).c_str());
            break;
        }
        childSum += out.mid(8).trimmed().toDouble();
    }
    state.counters["child_main_to_paint_ms"] = childSum / double(state.iterations());
}

// The child: a new process starting like main(), timed from its first statement.
int childMain(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    const QString root = QString::fromLocal8Bit(argv[2]), base = QString::fromLocal8Bit(argv[3]);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kBundleId));
    QApplication::setApplicationDisplayName(QStringLiteral("Tiendix"));
    applyTheme(app);
    std::string line;
    std::getline(std::cin, line);
    QHash<QString, QString> vault;
    const Json secrets = Json::parse(line, nullptr, false);
    if (secrets.is_object())
        for (auto it = secrets.begin(); it != secrets.end(); ++it)
            vault.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    auto ctx = makeContext(root, base, &vault);
    auto window = startToShell(*ctx);
    if (!window) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("painted %.2f\n", double(sinceMain.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    // Stay up until the parent has read the figure, then leave the normal way.
    std::getline(std::cin, line);
    runEventsFor(300);
    window.reset();
    ctx.reset();
    return 0;
}

} // namespace

BENCHMARK(BM_StartupInProcess)->Name("Startup/in_process")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartupNewProcess)->Name("Startup/new_process")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::string(argv[1]) == "--startup-child") return childMain(argc, argv);
    runBenchmarksInApp(argc, argv);
    return 0;
}
