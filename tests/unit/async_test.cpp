// The coroutine helpers every layer leans on.
#include "host/async.h"

#include <QTest>
#include <gtest/gtest.h>

#include "support/wait.h"

using namespace tdx;

TEST(AsyncMutex, WaitersGetTheLockInOrderEvenWhenReleasedBackToBack)
{
    AsyncMutex mutex;
    std::vector<int> order;
    // Lock, guard, then work: the guard takes over a lock already held, so it must come after the
    // await.
    auto worker = [](AsyncMutex &m, std::vector<int> &out, int id) -> QCoro::Task<> {
        co_await m.lock();
        AsyncLockGuard guard(m);
        out.push_back(id);
        // Suspends while holding the lock, so the other workers get a chance to run. An id not
        // followed at once by its own negative would mean two holders at the same time.
        co_await sleepMs(1);
        out.push_back(-id);
    };
    for (int id = 1; id <= 4; ++id) spawn(worker(mutex, order, id));
    // Holding and releasing with nobody resumed yet must not wake anyone twice.
    WAIT_EQ(order.size(), 8u);
    EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, ALockReleasedByAThrowingHolderIsHandedOn)
{
    AsyncMutex mutex;
    int got = 0;
    // This closure dies with the statement while its coroutine runs on. What it needs comes in as
    // parameters, kept in the coroutine frame; captures would dangle.
    spawn([](AsyncMutex &m) -> QCoro::Task<> {
        co_await m.lock();
        AsyncLockGuard guard(m);
        co_await sleepMs(1);
        // Unwinding destroys the guard, the only thing here that can release the lock for the
        // second task.
        throw std::runtime_error("falla");
    }(mutex));
    spawn([](AsyncMutex &m, int &got) -> QCoro::Task<> {
        co_await m.lock();
        AsyncLockGuard guard(m);
        ++got;
    }(mutex, got));
    WAIT_EQ(got, 1);
    EXPECT_FALSE(mutex.isLocked());
}

TEST(BlockOn, RethrowsTheTasksFailure)
{
    EXPECT_THROW(blockOn([]() -> QCoro::Task<int> {
                     co_await sleepMs(1);
                     throw std::logic_error("x");
                 }()),
                 std::logic_error);
    EXPECT_EQ(blockOn([]() -> QCoro::Task<int> { co_return 7; }()), 7);
}
