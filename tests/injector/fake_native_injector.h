#pragma once

#include "injector/native_injector.h"

#include <QSet>
#include <QStringList>
#include <QThread>

#include <coroutine>
#include <deque>
#include <memory>

namespace zentile::injector::testing {

// The names a FakeNativeInjector records its calls under.
namespace method {
inline const QString keyDown = QStringLiteral("keyDown");
inline const QString keyUp = QStringLiteral("keyUp");
inline const QString consumerDown = QStringLiteral("consumerDown");
inline const QString consumerUp = QStringLiteral("consumerUp");
inline const QString mouseMove = QStringLiteral("mouseMove");
inline const QString mouseButton = QStringLiteral("mouseButton");
} // namespace method

// What a FakeNativeInjector saw and how it behaves; shared with the test, since the
// receiver owns the injector itself.
struct FakeInjectorState {
    enum class Failure { None, AtStart, OnCompletion };

    QStringList calls;          // "keyDown 4 2", "mouseButton 1 true", ... in call order
    bool holdCalls = false;     // calls complete only on completeNext()
    bool immediate = false;     // key calls may be taken at once (unless held)
    int immediateCalls = 0;     // key calls taken at once
    QSet<QString> failing;      // methods that fail ...
    Failure failure = Failure::None; // ... this way
    int flushes = 0;            // flush() calls
    int inFlight = 0;           // calls started and not completed
    int maxInFlight = 0;
    QThread *callThread = nullptr; // the thread of the last call
    std::deque<std::coroutine_handle<>> waiting;

    // Lets the oldest held call complete; returns false when none waits.
    bool completeNext();
};

// Records every call; completes at once or when the test says so; fails on request.
class FakeNativeInjector final : public NativeInjector
{
public:
    explicit FakeNativeInjector(std::shared_ptr<FakeInjectorState> state);

    std::string_view name() const override { return "fake"; }

    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> keyUp(int usage, int modifiers) override;
    bool keyCallsAreImmediate() const override { return m_state->immediate && !m_state->holdCalls; }
    void keyDownNow(int usage, int modifiers) override;
    void keyUpNow(int usage, int modifiers) override;
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> consumerUp(int usage) override;
    QCoro::Task<> mouseMove(int dx, int dy) override;
    QCoro::Task<> mouseButton(int button, bool down) override;
    void flush() override { ++m_state->flushes; }

private:
    // Fails before any task exists when the method is set to fail AtStart.
    QCoro::Task<> record(const QString &method, QString call);
    QCoro::Task<> recorded(QString method, QString call);
    // The same for a call taken at once: fails either way by throwing here.
    void recordNow(const QString &method, const QString &call);

    std::shared_ptr<FakeInjectorState> m_state;
};

} // namespace zentile::injector::testing
