#pragma once

// Why this folder waits on signals through Completion and not through QCoro's signal
// awaiter (`co_await qCoro(sender, &Sender::signal)`): the QCoro version we build against
// leaves the awaiting coroutine suspended for good when the sender is destroyed before it
// emits. Nothing resumes it, its frame and everything it holds leak, and whoever awaits it
// hangs. Sockets, dialogs and links are destroyed under our feet all the time (the phone
// goes, a dialog deletes itself on close), so where the sender may be destroyed we connect
// its signal and its `destroyed` to a Completion, which always ends: with the value, the
// failure, or the time-out.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace zentile::async {

// An object that lives on the calling thread, for resuming work on that thread's event loop:
// the thread's event dispatcher (the application object before there is one).
inline QObject *threadContext()
{
    if (QObject *dispatcher = QAbstractEventDispatcher::instance())
        return dispatcher;
    return QCoreApplication::instance();
}

// A one-shot outcome that one coroutine awaits: completed with a value, failed with an
// exception, or not in time. Held by shared_ptr by whoever completes it and by the waiting
// coroutine. The waiting coroutine is resumed from the event loop of the thread it awaits
// on, never from inside complete() or fail(), so completing code may go on touching its own
// state safely. Completed and awaited on one thread, which runs an event loop.
template<typename T>
class Completion : public std::enable_shared_from_this<Completion<T>>
{
public:
    Completion() = default;
    Completion(const Completion &) = delete;
    Completion &operator=(const Completion &) = delete;

    bool isDone() const { return m_value.has_value() || m_error != nullptr; }

    // Later calls, and calls after a time-out, are ignored.
    void complete(T value)
    {
        if (isDone() || m_timedOut)
            return;
        m_value = std::move(value);
        wake();
    }
    void fail(std::exception_ptr error)
    {
        if (isDone() || m_timedOut)
            return;
        m_error = std::move(error);
        wake();
    }

    // Ends the wait as if its time had run out: the waiter gets nullopt. For time-outs kept
    // by the caller (a clock of its own); ignored once done.
    void expire()
    {
        if (isDone() || m_timedOut)
            return;
        m_timedOut = true;
        wake();
    }

    // co_await wait(timeout): the value, or nullopt when the time ran out first; a failure
    // is rethrown. Without a timeout it waits as long as it takes. One waiter at a time.
    auto wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt)
    {
        struct Awaiter
        {
            std::shared_ptr<Completion> self;
            std::optional<std::chrono::milliseconds> timeout;
            bool await_ready() const noexcept { return self->isDone(); }
            void await_suspend(std::coroutine_handle<> handle) { self->suspend(handle, timeout); }
            std::optional<T> await_resume() { return self->take(); }
        };
        return Awaiter{this->shared_from_this(), timeout};
    }

private:
    void suspend(std::coroutine_handle<> handle, std::optional<std::chrono::milliseconds> timeout)
    {
        m_waiting = handle;
        m_context = threadContext();
        if (timeout) {
            m_timer = std::make_unique<QTimer>();
            m_timer->setSingleShot(true);
            QObject::connect(m_timer.get(), &QTimer::timeout, [this] { expire(); });
            m_timer->start(*timeout);
        }
    }

    void wake()
    {
        if (m_timer) {
            m_timer->stop();
            // Not deleted here: wake() may run inside the timer's own signal.
        }
        if (!m_waiting)
            return;
        const std::coroutine_handle<> handle = std::exchange(m_waiting, {});
        // Keep this object alive until the coroutine has taken the outcome.
        QMetaObject::invokeMethod(
            m_context, [handle, keep = this->shared_from_this()] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::optional<T> take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_value)
            return std::move(m_value);
        return std::nullopt;
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_timedOut = false;
    std::coroutine_handle<> m_waiting;
    QObject *m_context = nullptr; // where the waiting coroutine resumes
    std::unique_ptr<QTimer> m_timer;
};

} // namespace zentile::async
