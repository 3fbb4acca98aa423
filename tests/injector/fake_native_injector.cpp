/*
 * Stands in for a native injector in tests by writing each call as text into a state object shared
 * with the test, and by refusing, holding or failing calls as that state asks. Task-returning
 * calls pass through record, which may refuse them, and then recorded, which logs them and may
 * suspend; the immediate key calls take recordNow instead. A held call waits in a queue until the
 * test calls completeNext. No lock guards the state.
 */
#include "fake_native_injector.h"

#include <algorithm>

namespace zentile::injector::testing {

namespace {

// Trivially destructible on purpose: GCC 12 may destroy a co_await operand twice.
struct HeldUntilCompleted {
    // A plain pointer is enough: the suspended coroutine's own shared_ptr keeps the state alive.
    FakeInjectorState *state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
    void await_resume() const noexcept {}
};

QString describe(const QString &method, int a)
{
    return QStringLiteral("%1 %2").arg(method).arg(a);
}
QString describe(const QString &method, int a, int b)
{
    return QStringLiteral("%1 %2 %3").arg(method).arg(a).arg(b);
}

} // namespace

bool FakeInjectorState::completeNext()
{
    if (waiting.empty())
        return false;
    // Taken off the queue before resuming, because the resumed code may start new held calls or
    // call completeNext again, and must not meet this handle a second time.
    const std::coroutine_handle<> next = waiting.front();
    waiting.pop_front();
    next.resume();
    return true;
}

FakeNativeInjector::FakeNativeInjector(std::shared_ptr<FakeInjectorState> state)
    : m_state(std::move(state))
{
}

// Not a coroutine itself, so a refusal is thrown straight at the caller instead of being stored in
// a task.
QCoro::Task<> FakeNativeInjector::record(const QString &method, QString call)
{
    if (m_state->failure == FakeInjectorState::Failure::AtStart && m_state->failing.contains(method)) {
        m_state->calls << method + QStringLiteral(" (refused)");
        throw NativeCallError("refused at start");
    }
    return recorded(method, std::move(call));
}

// Takes its strings by value because method is read again after the suspension, when a caller's
// reference could be gone.
QCoro::Task<> FakeNativeInjector::recorded(QString method, QString call)
{
    // After the suspension only this copy is used, never a member, so the injector may be
    // destroyed while a call is held.
    const std::shared_ptr<FakeInjectorState> state = m_state;
    state->calls << call;
    state->callThread = QThread::currentThread();
    // Counts this call before comparing: with one call held and a peak of 1, a second makes it
    // max(1, 2) = 2.
    state->maxInFlight = std::max(state->maxInFlight, ++state->inFlight);
    if (state->holdCalls)
        co_await HeldUntilCompleted{state.get()};
    // Comes before the failure check, so a call that fails on completion no longer counts as in
    // flight.
    --state->inFlight;
    if (state->failure == FakeInjectorState::Failure::OnCompletion && state->failing.contains(method))
        throw NativeCallError("failed on completion");
}

void FakeNativeInjector::recordNow(const QString &method, const QString &call)
{
    // Counted before the refusal check, so refused calls are included.
    ++m_state->immediateCalls;
    if (m_state->failure == FakeInjectorState::Failure::AtStart && m_state->failing.contains(method)) {
        m_state->calls << method + QStringLiteral(" (refused)");
        throw NativeCallError("refused at start");
    }
    m_state->calls << call;
    m_state->callThread = QThread::currentThread();
    if (m_state->failure == FakeInjectorState::Failure::OnCompletion && m_state->failing.contains(method))
        throw NativeCallError("failed on completion");
}

void FakeNativeInjector::keyDownNow(int usage, int modifiers)
{
    recordNow(method::keyDown, describe(method::keyDown, usage, modifiers));
}

void FakeNativeInjector::keyUpNow(int usage, int modifiers)
{
    recordNow(method::keyUp, describe(method::keyUp, usage, modifiers));
}

QCoro::Task<> FakeNativeInjector::keyDown(int usage, int modifiers)
{
    return record(method::keyDown, describe(method::keyDown, usage, modifiers));
}
QCoro::Task<> FakeNativeInjector::keyUp(int usage, int modifiers)
{
    return record(method::keyUp, describe(method::keyUp, usage, modifiers));
}
QCoro::Task<> FakeNativeInjector::consumerDown(int usage)
{
    return record(method::consumerDown, describe(method::consumerDown, usage));
}
QCoro::Task<> FakeNativeInjector::consumerUp(int usage)
{
    return record(method::consumerUp, describe(method::consumerUp, usage));
}
QCoro::Task<> FakeNativeInjector::mouseMove(int dx, int dy)
{
    return record(method::mouseMove, describe(method::mouseMove, dx, dy));
}
QCoro::Task<> FakeNativeInjector::mouseButton(int button, bool down)
{
    // Spelled out here because describe would take the bool as an int and write 1 or 0.
    return record(method::mouseButton,
                  QStringLiteral("%1 %2 %3").arg(method::mouseButton).arg(button).arg(down ? "true" : "false"));
}

} // namespace zentile::injector::testing
