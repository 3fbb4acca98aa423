/*
 * Checks the uinput backend on whichever side of one condition the machine falls: whether the
 * device node is writable. Two tests need it closed and one needs it open, so every run skips some
 * of them. Calls on an injector are coroutines; run() drives them to their end and turns a failure
 * into text, so an empty string means success.
 */
#include "injector/native_injector_factory.h"
#include "injector/uinput_injector.h"
#include "task_runner.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace zentile;
using namespace zentile::injector;

namespace {

bool uinputWritable()
{
    return ::access(UinputInjector::kDevicePath, W_OK) == 0;
}

// Runs one call; returns the failure text, empty on success.
QString run(QCoro::Task<> task)
{
    return injector::testing::failureOf(std::move(task));
}

} // namespace

class UinputInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unavailableWithoutAccess();
    void factoryFallsBackToUnavailable();
    void createsDeviceOnFirstUse();
};

void UinputInjectorTest::unavailableWithoutAccess()
{
    if (uinputWritable())
        QSKIP("/dev/uinput is writable here");
    QVERIFY_THROWS_EXCEPTION(BackendUnavailable, UinputInjector{});
}

void UinputInjectorTest::factoryFallsBackToUnavailable()
{
    if (uinputWritable())
        QSKIP("/dev/uinput is writable here, so the factory would pick it");
    // Without a display variable and without a writable device node the factory has no backend
    // left to pick.
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // Has to be set up before the factory call that logs it. The test also fails if the message
    // never comes, so this checks that the text names both DISPLAY and uinput.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression("^\\[Zentile Studio\\] input injection unavailable \\(.*DISPLAY.*uinput.*\\)\\. "
                                            "To enable it, .*/dev/uinput.*"));
    const std::unique_ptr<NativeInjector> injector = createNativeInjector();
    QCOMPARE(QString::fromUtf8(injector->name().data()), QStringLiteral("unavailable"));
    QVERIFY(!run(injector->keyDown(4, 0)).isEmpty());
}

void UinputInjectorTest::createsDeviceOnFirstUse()
{
    if (!uinputWritable())
        QSKIP("/dev/uinput is not writable here");
    UinputInjector injector(std::chrono::milliseconds(10));
    // Construction alone creates no device. The first call does, even a move by (0, 0) that shifts
    // nothing.
    QVERIFY(!injector.hasDevice());
    QCOMPARE(run(injector.mouseMove(0, 0)), QString());
    QVERIFY(injector.hasDevice());

    // The kernel lists its registered input devices here, so this checks the result independently
    // of what hasDevice() says.
    QFile devices("/proc/bus/input/devices");
    QVERIFY(devices.open(QIODevice::ReadOnly));
    QVERIFY(devices.readAll().contains(UinputInjector::kDeviceName));
    // Keys, media keys and buttons go out without error (the device declared them all).
    QCOMPARE(run(injector.keyDown(0xE0, 0)), QString());
    QCOMPARE(run(injector.keyUp(0xE0, 0)), QString());
    QCOMPARE(run(injector.consumerDown(0xE9)), QString());
    QCOMPARE(run(injector.consumerUp(0xE9)), QString());
    // Only a release is sent, so the desktop running the test gets no click.
    QCOMPARE(run(injector.mouseButton(2, false)), QString());
}

QTEST_GUILESS_MAIN(UinputInjectorTest)
#include "uinput_injector_test.moc"
