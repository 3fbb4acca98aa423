#pragma once

// The one way to start a task that nobody awaits (a button that starts a link command,
// the start of the services, a connection's hello): a failure is logged instead of
// vanishing with the dropped task.

#include <QCoroTask>
#include <QString>

#include <exception>
#include <utility>

namespace zentile::async {

// Writes "[Zentile Studio] <what> failed: <message>" to the log (category zentile.async).
void logDetachedFailure(const QString &what, std::exception_ptr failure);

namespace detail {
template<typename T>
QCoro::Task<> guardDetached(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logDetachedFailure(what, std::current_exception());
    }
}
} // namespace detail

// Lets `task` run on without waiting for it; its failure, if any, is logged. `what` names
// the call in the log line ("start of the link server").
template<typename T>
void startDetached(QCoro::Task<T> task, const QString &what)
{
    // The task is already running (tasks start eagerly); dropping the guard detaches it,
    // and its frame is freed when it completes.
    [[maybe_unused]] auto guard = detail::guardDetached(std::move(task), what);
}

} // namespace zentile::async
