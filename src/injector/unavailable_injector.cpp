/*
 * Answers input calls with a task from fail(), which builds the error from the reason given at
 * construction.
 */
#include "injector/unavailable_injector.h"

namespace zentile::injector {

UnavailableInjector::UnavailableInjector(std::string reason)
    : m_reason(std::move(reason))
{
}

QCoro::Task<> UnavailableInjector::fail() const
{
    throw NativeCallError("input injection unavailable: " + m_reason);
    // Never reached, but it makes this a coroutine: the exception is stored in the task and
    // surfaces when awaited, not at the call.
    co_return;
}

QCoro::Task<> UnavailableInjector::keyDown(int, int)
{
    return fail();
}
QCoro::Task<> UnavailableInjector::keyUp(int, int)
{
    return fail();
}
QCoro::Task<> UnavailableInjector::consumerDown(int)
{
    return fail();
}
QCoro::Task<> UnavailableInjector::consumerUp(int)
{
    return fail();
}
QCoro::Task<> UnavailableInjector::mouseMove(int, int)
{
    return fail();
}
QCoro::Task<> UnavailableInjector::mouseButton(int, bool)
{
    return fail();
}

} // namespace zentile::injector
