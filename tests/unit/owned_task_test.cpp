// Coroutines owned by an object: they carry on after each co_await while the owner lives, and
// are dropped there — locals destroyed, nothing more run — once it is gone.
#include "lib/owned_task.h"

#include "host/async.h"
#include "support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace tdx;

namespace {

// Counts its destruction: a dropped coroutine must still free what it holds.
struct OwnedFrameProbe {
    int *destroyed;
    ~OwnedFrameProbe() { ++*destroyed; }
};

struct OwnedLog {
    std::vector<int> steps;
    int framesDestroyed = 0;
    int workDone = 0;
    std::vector<QString> failures;
};

QCoro::Task<int> ownedWork(OwnedLog *log, int ms, int value, bool fail = false)
{
    if (ms > 0) co_await sleepMs(ms);
    ++log->workDone;
    if (fail) throw std::runtime_error("sin respuesta");
    co_return value;
}

// A free coroutine: its owner is the first argument.
OwnedTask twoSteps(QObject *owner, OwnedLog *log, int firstMs, int secondMs, bool failFirst)
{
    Q_UNUSED(owner);
    OwnedFrameProbe probe{&log->framesDestroyed};
    log->steps.push_back(0);
    try {
        log->steps.push_back(co_await ownedWork(log, firstMs, 1, failFirst));
    } catch (const std::runtime_error &e) {
        log->failures.push_back(QString::fromUtf8(e.what()));
    }
    log->steps.push_back(co_await ownedWork(log, secondMs, 2));
}

// A member coroutine: the object owns it and its members are used after each co_await.
class OwnedCounter : public QObject {
public:
    explicit OwnedCounter(OwnedLog *log) : m_log(log) {}
    OwnedTask count(int ms)
    {
        const int got = co_await ownedWork(m_log, ms, 5);
        m_total += got;
        m_log->steps.push_back(m_total);
    }

private:
    OwnedLog *m_log;
    int m_total = 0;
};

} // namespace

TEST(OwnedTask, RunsToTheEndWhileTheOwnerLivesAndStopsWhereItIsGone)
{
    struct Case {
        const char *label;
        int deleteAfterMs;  // -1: never
        std::vector<int> steps;
        int workDone;
    };
    const Case cases[] = {
        {"owner alive throughout", -1, {0, 1, 2}, 2},
        {"owner gone during the first wait", 5, {0}, 1},
        {"owner gone during the second wait", 60, {0, 1}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OwnedLog log;
        auto *owner = new QObject;
        twoSteps(owner, &log, 30, 120, false);
        if (c.deleteAfterMs >= 0) {
            QTest::qWait(c.deleteAfterMs);
            delete owner;
            owner = nullptr;
        }
        // The awaited work always runs to its end; the coroutine's frame is always freed.
        WAIT_EQ(log.framesDestroyed, 1);
        WAIT_EQ(log.workDone, c.workDone);
        QTest::qWait(150);
        EXPECT_EQ(log.steps, c.steps);
        EXPECT_EQ(log.framesDestroyed, 1);
        delete owner;
    }
}

TEST(OwnedTask, AFailureReachesTheCoroutineOnlyWhileTheOwnerLives)
{
    OwnedLog alive;
    QObject owner;
    twoSteps(&owner, &alive, 10, 0, true);
    WAIT_EQ(alive.framesDestroyed, 1);
    EXPECT_EQ(alive.failures, (std::vector<QString>{QStringLiteral("sin respuesta")}));
    EXPECT_EQ(alive.steps, (std::vector<int>{0, 2}));

    OwnedLog gone;
    auto *doomed = new QObject;
    twoSteps(doomed, &gone, 20, 0, true);
    delete doomed;
    WAIT_EQ(gone.framesDestroyed, 1);
    EXPECT_TRUE(gone.failures.empty());
    EXPECT_EQ(gone.steps, (std::vector<int>{0}));
}

TEST(OwnedTask, WorkThatNeedsNoWaitCarriesStraightOn)
{
    OwnedLog log;
    QObject owner;
    twoSteps(&owner, &log, 0, 0, false);
    // No event loop ran: everything happened inside the call.
    EXPECT_EQ(log.steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(log.framesDestroyed, 1);
}

TEST(OwnedTask, AMemberCoroutineNeverTouchesItsDeletedObject)
{
    OwnedLog log;
    auto counter = std::make_unique<OwnedCounter>(&log);
    counter->count(10);
    counter->count(40);
    QTest::qWait(25);
    counter.reset();  // the second count is still waiting
    WAIT_EQ(log.workDone, 2);
    QTest::qWait(20);
    EXPECT_EQ(log.steps, (std::vector<int>{5}));
}
