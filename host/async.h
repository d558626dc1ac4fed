#pragma once
// Small coroutine helpers shared by every layer.
#include <QCoroTask>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

namespace tdx {

// Waits `ms` milliseconds on the event loop.
inline QCoro::Task<> sleepMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    timer.start(ms);
    co_await timer;
}

// Caller-side cancellation, in the manner of an abort signal: whoever holds it
// may abort; whoever does the work listens to aborted().
class AbortSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isAborted() const { return m_aborted; }
    void abort()
    {
        if (m_aborted) return;
        m_aborted = true;
        emit aborted();
    }
signals:
    void aborted();

private:
    bool m_aborted = false;
};

// Serialises coroutines that must not interleave (one writer of a file, one sync run).
// Waiters queue in order and the lock is handed to the next one on unlock, resumed from the
// event loop. (Awaiting a signal with qCoro is unsafe here: a signal emitted twice before the
// first resumption would resume a finished awaiter.)
class AsyncMutex : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AsyncMutex() override = default;

    struct Awaiter {
        AsyncMutex *mutex;
        bool await_ready() const noexcept { return mutex->tryLock(); }
        void await_suspend(std::coroutine_handle<> h) { mutex->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    // co_await mutex.lock(): returns holding the lock.
    Awaiter lock() { return Awaiter{this}; }
    bool tryLock()
    {
        if (m_locked) return false;
        m_locked = true;
        return true;
    }
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // Hand the lock straight to the next waiter; it stays locked meanwhile.
        std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
    }
    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

// Unlocks on scope exit, also when the coroutine throws.
class AsyncLockGuard {
public:
    explicit AsyncLockGuard(AsyncMutex &m) : m_mutex(&m) {}
    ~AsyncLockGuard() { if (m_mutex) m_mutex->unlock(); }
    AsyncLockGuard(const AsyncLockGuard &) = delete;
    AsyncLockGuard &operator=(const AsyncLockGuard &) = delete;

private:
    AsyncMutex *m_mutex;
};

namespace detail {
template <typename T>
QCoro::Task<> runCapturing(QCoro::Task<T> task, std::optional<T> &out, std::exception_ptr &err, bool &done,
                           QEventLoop &loop)
{
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        err = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> runCapturingVoid(QCoro::Task<> task, std::exception_ptr &err, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        err = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a task to completion in a nested event loop and rethrows its failure.
// For tests, benchmarks and start-up code only; screens never block.
template <typename T>
T blockOn(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr err;
    bool done = false;
    detail::runCapturing<T>(std::move(task), out, err, done, loop);
    if (!done) loop.exec();
    if (err) std::rethrow_exception(err);
    return std::move(*out);
}

inline void blockOn(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr err;
    bool done = false;
    detail::runCapturingVoid(std::move(task), err, done, loop);
    if (!done) loop.exec();
    if (err) std::rethrow_exception(err);
}

// Starts a task nobody awaits. A failure goes to `onError` (or is dropped),
// never out of the event loop.
inline void spawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError = {})
{
    [](QCoro::Task<> t, std::function<void(std::exception_ptr)> handler) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (handler) handler(std::current_exception());
        }
    }(std::move(task), std::move(onError));
}

} // namespace tdx
