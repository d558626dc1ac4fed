#pragma once
// A coroutine that belongs to a QObject (a screen, a dialog, a ticket) and stops when its owner
// is gone: every co_await inside it resumes only while the owner is alive; otherwise the
// coroutine is dropped right there, its locals destroyed, and nothing after the co_await runs.
//
//     OwnedTask DiagnosticsScreen::runCheck()
//     {
//         co_await m_ctx.connectivity->check();
//         m_check->setLoading(false);   // only reached while the screen lives
//     }
//
// The owner is the object of a member coroutine, or the first argument (a pointer) of a free
// one; a lambda coroutine cannot name one and does not compile. It starts at once, nobody
// awaits it, and a failure it does not catch is dropped, as with spawn(). Only QCoro tasks may
// be awaited inside (wrap anything else in one); the awaited work itself runs to its end, owner
// or not, so it must not hold the owner either.
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tdx {

namespace detail {

template <typename T>
struct OwnedResult {
    std::optional<T> value;
    T take() { return std::move(*value); }
};
template <>
struct OwnedResult<void> {
    void take() {}
};

// Awaits one task on behalf of an owned coroutine, then resumes it if the owner lives and
// destroys it if not. A task that finishes without waiting never suspends the coroutine.
template <typename T>
class OwnedAwait {
public:
    OwnedAwait(QObject *owner, QCoro::Task<T> task) : m_owner(owner), m_task(std::move(task)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h)
    {
        m_suspending = true;
        relay(std::move(m_task), this, h);
        // While m_suspending is set the relay neither resumes nor drops the coroutine: it either
        // waits (and does one of them later) or has finished, and then it is decided here.
        if (!m_finishedEarly) {
            m_suspending = false;
            return true;
        }
        if (m_owner) return false;  // finished without waiting: carry straight on
        h.destroy();
        return true;
    }
    T await_resume()
    {
        if (m_error) std::rethrow_exception(m_error);
        return m_result.take();
    }

private:
    static QCoro::Task<> relay(QCoro::Task<T> task, OwnedAwait *self, std::coroutine_handle<> h)
    {
        try {
            if constexpr (std::is_void_v<T>) co_await std::move(task);
            else self->m_result.value.emplace(co_await std::move(task));
        } catch (...) {
            self->m_error = std::current_exception();
        }
        if (self->m_suspending) {
            self->m_finishedEarly = true;
            co_return;
        }
        if (self->m_owner) h.resume();
        else h.destroy();
    }

    QPointer<QObject> m_owner;
    QCoro::Task<T> m_task;
    OwnedResult<T> m_result;
    std::exception_ptr m_error;
    bool m_suspending = false;
    bool m_finishedEarly = false;
};

} // namespace detail

class OwnedTask {
public:
    struct promise_type {
        // The owner: the object of a member coroutine, or the first argument of a free one.
        template <typename First, typename... Args>
        promise_type(First &&first, Args &&...) : owner(ownerOf(first))
        {
        }

        QObject *owner;

        template <typename First>
        static QObject *ownerOf(First &first)
        {
            using Bare = std::remove_cvref_t<First>;
            if constexpr (std::is_pointer_v<Bare>) {
                static_assert(std::is_convertible_v<Bare, QObject *>, "a free owned coroutine takes its owner first");
                return first;
            } else {
                static_assert(std::is_convertible_v<Bare *, QObject *>, "an owned coroutine belongs to a QObject");
                return &first;
            }
        }

        OwnedTask get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}

        template <typename T>
        detail::OwnedAwait<T> await_transform(QCoro::Task<T> &&task)
        {
            return detail::OwnedAwait<T>(owner, std::move(task));
        }
    };
};

} // namespace tdx
