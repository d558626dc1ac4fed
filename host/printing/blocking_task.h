#pragma once
// Blocking work (spooler programs) runs on a thread pool; the event thread awaits it as a task.
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tdx {

// Raised at the co_await when the pool dropped the work without running it.
class BlockingTaskLost : public std::runtime_error {
public:
    BlockingTaskLost() : std::runtime_error("la tarea se perdió sin terminar") {}
};

// Runs `work` on `pool` and resumes the awaiting coroutine on its own thread (which needs an event
// loop) when it ends. What `work` throws is rethrown at the co_await. The future is finished exactly
// once, so a single watcher awaiting it is safe.
template <typename T>
QCoro::Task<T> runBlocking(QThreadPool &pool, std::function<T()> work)
{
    auto result = std::make_shared<std::optional<T>>();
    // QThreadPool (Qt 6.4) only takes copyable callables, hence the shared promise.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    pool.start([promise, result, work = std::move(work)]() {
        try {
            result->emplace(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    promise.reset();
    co_await future;  // rethrows what the work threw
    if (!result->has_value()) throw BlockingTaskLost();
    co_return std::move(**result);
}

} // namespace tdx
