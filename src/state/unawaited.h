#pragma once

// Calls that nobody waits for (a button that starts a link command, the start of the
// services) hand their task here: a failure is written to the debug log, prefixed
// "[Zentile Studio] ", instead of vanishing with the dropped task.

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <utility>

namespace zentile::state {

Q_DECLARE_LOGGING_CATEGORY(lcState)

// Writes "[Zentile Studio] <what> failed: <message>" to the debug log.
void logUnawaitedFailure(const QString &what, std::exception_ptr failure);

namespace detail {
template<typename T>
QCoro::Task<> guardUnawaited(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUnawaitedFailure(what, std::current_exception());
    }
}
} // namespace detail

// Lets `task` run on without waiting for it; its failure, if any, is logged. `what` names
// the call in the log line ("start of the link server").
template<typename T>
void runUnawaited(QCoro::Task<T> task, const QString &what)
{
    // The task is already running (tasks start eagerly); dropping the guard detaches it,
    // and its frame is freed when it completes.
    [[maybe_unused]] auto guard = detail::guardUnawaited(std::move(task), what);
}

} // namespace zentile::state
