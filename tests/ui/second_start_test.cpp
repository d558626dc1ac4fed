// One program per data folder: a second start of the built program hands its route to the
// running one (which comes to the front and opens it) and exits 0; a holder that crashed
// leaves a lock and a socket behind that the next start takes over.
#include "ui/built_programs.h"
#include "app/second_start.h"
#include "core/app_context.h"
#include "host/instance_guard.h"
#include "ui/sim_context.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;

namespace {

// The folder the built program uses when XDG_DATA_HOME is `root`.
QString programDataDir(const QString &root) { return QDir(root).filePath(APP.bundleId); }

// The built program on `root`'s data folder, offscreen. XDG_RUNTIME_DIR is inherited, so it
// looks for the socket where this test's guard listens.
void startProgram(QProcess &p, const QString &root, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(root).filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tdx::test::appBinary(), args);
}

// Waits with the event loop running: the answer to the second start comes from this process.
#define WAIT_FINISHED(p)                                                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&] { return (p).state() == QProcess::NotRunning; }, 30000)) \
        << "the second start did not end"

struct SecondStartTest : test::SimAppTest {};

} // namespace

TEST_F(SecondStartTest, RaisesTheRunningWindowOnTheRouteAndExitsZero)
{
    InstanceGuard guard(programDataDir(dir.path()));
    ASSERT_TRUE(guard.claim());
    ASSERT_TRUE(guard.listen());
    QWidget window;
    answerSecondStarts(guard, window, *ctx);
    const QString home = ctx->modules->homePath();

    struct Case {
        QStringList args;
        QString from;  // where the first program is before
        QString path;  // and after
    };
    const Case cases[] = {
        {{"--route", "/sales"}, home, "/sales"},
        {{"--route", "/no-existe"}, "/sales", home},  // an unknown route opens home, as at start-up
        {{}, "/sales", "/sales"},                     // no route: only the window comes forward
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        window.showMinimized();
        ctx->router->replace(c.from);

        QProcess second;
        startProgram(second, dir.path(), c.args);
        WAIT_FINISHED(second);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(ctx->router->path(), c.path);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
    // The second start never opened the folder's database: it only talked to the first.
    EXPECT_FALSE(QFileInfo::exists(QDir(programDataDir(dir.path())).filePath(QStringLiteral("tdx.offline.db"))));
}

TEST_F(SecondStartTest, ACrashedHolderIsTakenOver)
{
    const QString data = programDataDir(dir.path());
    QProcess first;
    startProgram(first, dir.path(), {});
    // The first program answers once it listens (handOver waits for that); by then it holds
    // the folder's lock.
    InstanceGuard probe(data);
    ASSERT_TRUE(probe.handOver(QString(), 30000)) << "the first program never answered";
    ASSERT_FALSE(probe.claim());

    first.kill();  // SIGKILL: no clean-up at all
    ASSERT_TRUE(first.waitForFinished(10000));
    if (QFileInfo(probe.socketName()).isAbsolute())
        EXPECT_TRUE(QFileInfo::exists(probe.socketName())) << "the crash should leave its socket behind";

    InstanceGuard guard(data);
    ASSERT_TRUE(guard.claim());
    ASSERT_TRUE(guard.listen());
    QSignalSpy asked(&guard, &InstanceGuard::routeRequested);

    QProcess second;
    startProgram(second, dir.path(), {"--route", "/pos"});
    WAIT_FINISHED(second);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("/pos"));
}

TEST(SecondStartMessage, OnlyAShortObjectWithATextRouteIsAccepted)
{
    struct Case {
        QByteArray line;
        std::optional<QString> route;
    };
    const Case cases[] = {
        {InstanceGuard::message(QStringLiteral("/sales")), QStringLiteral("/sales")},
        {InstanceGuard::message(QStringLiteral("/products?q=café")), QStringLiteral("/products?q=café")},
        {"{}\n", QString()},
        {"{\"route\":null}\n", QString()},
        {"{\"route\":5}\n", std::nullopt},
        {"[\"/sales\"]\n", std::nullopt},
        {"\"/sales\"\n", std::nullopt},
        {"/sales\n", std::nullopt},
        {"{\"route\":\"/sales\"\n", std::nullopt},
        {"{\"route\":\"/" + QByteArray(600, 'a') + "\"}\n", std::nullopt},
        {"{\"x\":\"" + QByteArray(5000, 'a') + "\"}\n", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.left(60).toStdString());
        EXPECT_EQ(InstanceGuard::readMessage(c.line), c.route);
    }
}
