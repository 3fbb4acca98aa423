/*
 * Checks that key, consumer and mouse calls on an UnavailableInjector all fail with a
 * NativeCallError whose text carries the reason given to its constructor. Each data row passes a
 * Call as an int; the test casts it back, start picks the injector method, and failureOf turns the
 * error into text that the test searches for the reason.
 */
#include "injector/native_injector.h"
#include "injector/unavailable_injector.h"
#include "task_runner.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zentile;
using namespace zentile::injector;

namespace {

enum class Call { KeyDown, ConsumerUp, MouseMove, MouseButton };

QCoro::Task<> start(NativeInjector &injector, Call call)
{
    switch (call) {
    case Call::KeyDown:
        return injector.keyDown(4, 0);
    case Call::ConsumerUp:
        return injector.consumerUp(0xCD);
    case Call::MouseMove:
        return injector.mouseMove(1, 1);
    case Call::MouseButton:
        break;
    }
    // MouseButton breaks out of the switch to here, so a value outside the enum would also return
    // a task.
    return injector.mouseButton(1, false);
}

// Runs one call; returns the failure text, empty on success. A call may fail at once or
// on completion.
QString failureOf(NativeInjector &injector, Call call)
{
    try {
        // start is evaluated before the helper is entered, so an error thrown at once skips the
        // helper and lands in the catch below.
        return testing::failureOf<NativeCallError>(start(injector, call));
    } catch (const NativeCallError &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class NativeInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unavailableInjectorFailsEveryCall_data();
    void unavailableInjectorFailsEveryCall();
};

void NativeInjectorTest::unavailableInjectorFailsEveryCall_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("keyDown") << int(Call::KeyDown);
    QTest::newRow("consumerUp") << int(Call::ConsumerUp);
    QTest::newRow("mouseMove") << int(Call::MouseMove);
    QTest::newRow("mouseButton") << int(Call::MouseButton);
}

void NativeInjectorTest::unavailableInjectorFailsEveryCall()
{
    QFETCH(int, call);
    UnavailableInjector injector("no display");
    QCOMPARE(QString::fromUtf8(injector.name().data()), QStringLiteral("unavailable"));
    const QString failure = failureOf(injector, Call(call));
    QVERIFY2(failure.contains("no display"), qPrintable(failure));
}

QTEST_GUILESS_MAIN(NativeInjectorTest)
#include "native_injector_test.moc"
