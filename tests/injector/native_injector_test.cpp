#include "fake_native_injector.h"
#include "injector/native_injector.h"
#include "injector/unavailable_injector.h"
#include "task_runner.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zentile;
using namespace zentile::injector;
using testing::FakeInjectorState;
using testing::FakeNativeInjector;

namespace {

// Runs one channel call; returns the failure text, empty on success.
QString call(NativeInjector &injector, const QString &method, const NativeArguments &arguments)
{
    return testing::failureOf<NativeCallError>(injector.invoke(method, arguments));
}

} // namespace

class NativeInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void invokeDispatches_data();
    void invokeDispatches();
    void unavailableInjectorFailsEveryCall_data();
    void unavailableInjectorFailsEveryCall();
};

void NativeInjectorTest::invokeDispatches_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<NativeArguments>("arguments");
    QTest::addColumn<QString>("recorded"); // empty: nothing reaches the injector
    QTest::addColumn<QString>("error");    // part of the failure text, empty: succeeds

    QTest::newRow("keyDown") << "keyDown" << NativeArguments{{"usage", 4}, {"modifiers", 2}} << "keyDown 4 2" << "";
    QTest::newRow("keyUp") << "keyUp" << NativeArguments{{"usage", 4}, {"modifiers", 2}} << "keyUp 4 2" << "";
    QTest::newRow("consumerDown") << "consumerDown" << NativeArguments{{"usage", 0xE9}} << "consumerDown 233" << "";
    QTest::newRow("consumerUp") << "consumerUp" << NativeArguments{{"usage", 0xE9}} << "consumerUp 233" << "";
    QTest::newRow("mouseMove") << "mouseMove" << NativeArguments{{"dx", -1}, {"dy", 32767}} << "mouseMove -1 32767" << "";
    QTest::newRow("mouseButton") << "mouseButton" << NativeArguments{{"button", 1}, {"down", true}}
                                 << "mouseButton 1 true" << "";
    QTest::newRow("unknown method") << "keyPress" << NativeArguments{{"usage", 4}} << "" << "unknown method";
    QTest::newRow("method names are case-sensitive") << "KeyDown" << NativeArguments{{"usage", 4}, {"modifiers", 0}}
                                                     << "" << "unknown method";
    QTest::newRow("missing argument") << "keyDown" << NativeArguments{{"usage", 4}} << "" << "missing argument";
    QTest::newRow("text where an integer belongs") << "consumerDown" << NativeArguments{{"usage", "233"}} << ""
                                                   << "must be an integer";
    QTest::newRow("integer where a boolean belongs") << "mouseButton" << NativeArguments{{"button", 1}, {"down", 1}}
                                                     << "" << "must be a boolean";
}

void NativeInjectorTest::invokeDispatches()
{
    QFETCH(QString, method);
    QFETCH(NativeArguments, arguments);
    QFETCH(QString, recorded);
    QFETCH(QString, error);

    auto state = std::make_shared<FakeInjectorState>();
    FakeNativeInjector injector(state);
    const QString failure = call(injector, method, arguments);
    if (error.isEmpty())
        QCOMPARE(failure, QString());
    else
        QVERIFY2(failure.contains(error), qPrintable(failure));
    QCOMPARE(state->calls, recorded.isEmpty() ? QStringList{} : QStringList{recorded});
}

void NativeInjectorTest::unavailableInjectorFailsEveryCall_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<NativeArguments>("arguments");
    QTest::newRow("keyDown") << "keyDown" << NativeArguments{{"usage", 4}, {"modifiers", 0}};
    QTest::newRow("consumerUp") << "consumerUp" << NativeArguments{{"usage", 0xCD}};
    QTest::newRow("mouseMove") << "mouseMove" << NativeArguments{{"dx", 1}, {"dy", 1}};
    QTest::newRow("mouseButton") << "mouseButton" << NativeArguments{{"button", 1}, {"down", false}};
}

void NativeInjectorTest::unavailableInjectorFailsEveryCall()
{
    QFETCH(QString, method);
    QFETCH(NativeArguments, arguments);
    UnavailableInjector injector("no display");
    QCOMPARE(QString::fromUtf8(injector.name().data()), QStringLiteral("unavailable"));
    const QString failure = call(injector, method, arguments);
    QVERIFY2(failure.contains("no display"), qPrintable(failure));
}

QTEST_GUILESS_MAIN(NativeInjectorTest)
#include "native_injector_test.moc"
