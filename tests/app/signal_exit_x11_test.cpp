// A stop signal (logout, kill, Ctrl+C) ends the real studio through its clean exit: a key
// that the phone holds is released on the X server, and the studio exits with status 0.
#include "studio_process.h"

#include "phone_sim/phone_simulator.h"

#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <csignal>

using namespace zentile;

namespace {

constexpr quint8 kUsageA = 0x04;

// Whether the X server holds the key that types `keysym`.
bool keyIsDown(Display *display, KeySym keysym)
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    return (keys[code / 8] >> (code % 8)) & 1;
}

} // namespace

class SignalExitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void stopSignalReleasesHeldKey_data();
    void stopSignalReleasesHeldKey();

private:
    Display *m_display = nullptr;
};

void SignalExitTest::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "needs an X server (DISPLAY)");
}

void SignalExitTest::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void SignalExitTest::stopSignalReleasesHeldKey_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("SIGINT");
    QTest::newRow("SIGHUP") << int(SIGHUP) << QStringLiteral("SIGHUP");
}

void SignalExitTest::stopSignalReleasesHeldKey()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QVERIFY(!keyIsDown(m_display, XK_a));

    testing::StudioSandbox sandbox;
    testing::StudioProcess studio(sandbox, QStringLiteral("xcb"));
    studio.start({"--loopback-only", "--link-port", "0", "--input-port", "0"});
    const quint16 linkPort = studio.waitForLinkPort();
    const quint16 inputPort = studio.waitForInputPort();
    QVERIFY2(linkPort != 0 && inputPort != 0, qPrintable(studio.standardError()));
    QTRY_VERIFY(!sandbox.linkSecret().isEmpty());

    tools::PhoneSimulator phone;
    bool linked = false;
    // A named closure: the coroutine reads its captures through it after every resumption.
    auto link = [&]() -> QCoro::Task<> {
        linked = co_await phone.link(QHostAddress(QHostAddress::LocalHost), linkPort, sandbox.linkSecret(),
                                     QStringLiteral("Pixel 8"));
    };
    auto linking = link();
    QTRY_VERIFY(linking.isReady());
    QVERIFY(linked);
    phone.setInputTarget(QHostAddress(QHostAddress::LocalHost), inputPort);
    // The studio applies input only once it has the link; send until the key is down.
    QTRY_VERIFY_WITH_TIMEOUT((phone.sendKeyboardReport(0, {kUsageA}), keyIsDown(m_display, XK_a)), 10000);

    QCOMPARE(::kill(pid_t(studio.pid()), signalNumber), 0);
    QVERIFY(studio.waitForExit());
    QCOMPARE(studio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(studio.exitCode(), 0);
    QVERIFY(!keyIsDown(m_display, XK_a));
    QVERIFY(studio.standardError().contains(QStringLiteral("[Zentile Studio] %1 received: shutting down").arg(name)));
    QTRY_VERIFY(!phone.isLinked());
}

QTEST_GUILESS_MAIN(SignalExitTest)
#include "signal_exit_x11_test.moc"
