/*
 * Carries a coroutine's exception out of the nested event loop through a pointer to a local
 * variable that outlives the wait.
 */
#include "task_runner.h"

namespace zentile::injector::testing {
namespace {

QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace

std::exception_ptr runTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(catching(std::move(task), &error));
    return error;
}

} // namespace zentile::injector::testing
