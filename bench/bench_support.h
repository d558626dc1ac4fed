#pragma once
// What the benchmark programs share: erp-sim in a forked child (its work is not counted against
// the program measured), waiting on the event loop, the process's memory, and a credential store
// that outlives one program as the OS's does.
#include "host/host_paths.h"
#include "host/secret_vault.h"
#include "host/theme.h"
#include "lib/config.h"
#include "sim/erp_sim.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tdx::bench {

struct SimProcess {
    pid_t pid = -1;
    int port = 0;
};

// Call before the application object exists, while the process has one thread.
inline SimProcess forkSim(const char *seed)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        sim::ErpSim sim(sim::Options{.seed = seed});
        sim.start();
        const int port = sim.port();
        if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
        close(fds[1]);
        for (;;) pause();
    }
    close(fds[1]);
    SimProcess out{pid, 0};
    if (read(fds[0], &out.port, sizeof out.port) != sizeof out.port) out.port = 0;
    close(fds[0]);
    return out;
}

inline void stopSim(SimProcess &p)
{
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
    p.pid = -1;
}

inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop in steps of `stepMs` until `ready`; false after `ms`.
template <class F>
bool waitUntil(F &&ready, int ms, int stepMs = 5)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms) return false;
        runEventsFor(stepMs);
    }
    return true;
}

// VmRSS and VmHWM (the peak) in MB.
inline std::pair<double, double> rssAndPeak()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const auto kb = [&] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:")) rss = kb();
            if (line.startsWith("VmHWM:")) hwm = kb();
        }
    return {rss, hwm};
}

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

// What every benchmark program's main() does: an offscreen application with the program's name
// and theme, then the benchmarks selected on the command line.
inline void runBenchmarksInApp(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kBundleId));
    applyTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace tdx::bench
