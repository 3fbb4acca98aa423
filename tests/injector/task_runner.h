#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <utility>

namespace zentile::injector::testing {

// Runs a task to completion on a nested event loop; returns what it threw, if anything.
std::exception_ptr runTask(QCoro::Task<> task);

// Runs a task and gives the message of its failure, empty when it succeeded. A failure of
// another type than Error is rethrown and fails the test.
template<typename Error = std::exception>
QString failureOf(QCoro::Task<> task)
{
    if (const std::exception_ptr error = runTask(std::move(task))) {
        try {
            std::rethrow_exception(error);
        } catch (const Error &e) {
            return QString::fromUtf8(e.what());
        }
    }
    return {};
}

} // namespace zentile::injector::testing
