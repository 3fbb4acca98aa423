// SPDX-License-Identifier: Apache-2.0
// A tray that comes up after the studio is found: through the StatusNotifierWatcher on a
// private bus that the test starts (the service appears, a host registers), or by asking
// again for a while; the asking stops when the time is over.
#include "ui/desktop/tray_watcher.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

using namespace zentile;

namespace {

// A panel's StatusNotifierWatcher as items see it: one property and the signal it raises
// when a host registers. It answers from a thread of its own, as another process would
// while the studio waits for the answer.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)

public:
    bool isHostRegistered() const { return hostRegistered; }
    std::atomic<bool> hostRegistered = false;

Q_SIGNALS:
    void StatusNotifierHostRegistered();
};

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

class TrayWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void findsTheStatusNotifierHost_data();
    void findsTheStatusNotifierHost();
    void retriesForAWhile_data();
    void retriesForAWhile();

private:
    QProcess m_bus;
    QString m_address;
};

void TrayWatcherTest::initTestCase()
{
    m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (package dbus-daemon)");
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
}

void TrayWatcherTest::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void TrayWatcherTest::cleanup()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
}

void TrayWatcherTest::findsTheStatusNotifierHost_data()
{
    // Panels register the watcher, then their host; some have the host before they
    // take the name.
    QTest::addColumn<bool>("hostBeforeName");
    QTest::newRow("host registers later") << false;
    QTest::newRow("host already there") << true;
}

void TrayWatcherTest::findsTheStatusNotifierHost()
{
    QFETCH(bool, hostBeforeName);
    QDBusConnection studioBus = QDBusConnection::connectToBus(m_address, QStringLiteral("studio"));
    QVERIFY(studioBus.isConnected());
    // Asking again would find it too: a long interval shows that the bus alone brings it.
    ui::TrayWatcher watcher(studioBus, [studioBus] { return ui::TrayWatcher::statusNotifierHostRegistered(studioBus); },
                            {std::chrono::hours(1), std::chrono::hours(1)});
    QSignalSpy appeared(&watcher, &ui::TrayWatcher::trayAppeared);
    watcher.start();
    QVERIFY(watcher.isRetrying());
    QVERIFY(!ui::TrayWatcher::statusNotifierHostRegistered(studioBus));

    QDBusConnection panelBus = QDBusConnection::connectToBus(m_address, QStringLiteral("panel"));
    QThread panelThread;
    StatusNotifierWatcher panel;
    panel.moveToThread(&panelThread);
    panelThread.start();
    const auto stopPanel = qScopeGuard([&] {
        panelThread.quit();
        panelThread.wait();
    });
    panel.hostRegistered = hostBeforeName;
    QVERIFY(panelBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &panel,
                                    QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
    QVERIFY(panelBus.registerService(kService));
    if (!hostBeforeName) {
        QTest::qWait(200); // the name alone is no tray
        QCOMPARE(appeared.count(), 0);
        QVERIFY(!watcher.found());
        panel.hostRegistered = true;
        Q_EMIT panel.StatusNotifierHostRegistered();
    }
    QTRY_COMPARE(appeared.count(), 1);
    QVERIFY(watcher.found());
    QVERIFY(!watcher.isRetrying());

    // Once found, later events say nothing more.
    Q_EMIT panel.StatusNotifierHostRegistered();
    QTest::qWait(100);
    QCOMPARE(appeared.count(), 1);
    panelBus.unregisterService(kService);
}

void TrayWatcherTest::retriesForAWhile_data()
{
    QTest::addColumn<int>("availableAfterChecks"); // -1: never
    QTest::addColumn<int>("appearances");
    QTest::addColumn<int>("endings");
    QTest::newRow("there at start") << 0 << 1 << 0;
    QTest::newRow("comes up later") << 5 << 1 << 0;
    QTest::newRow("never comes up") << -1 << 0 << 1;
}

void TrayWatcherTest::retriesForAWhile()
{
    QFETCH(int, availableAfterChecks);
    QFETCH(int, appearances);
    QFETCH(int, endings);
    int checks = 0;
    // No bus: an XEmbed tray, found only by asking again.
    ui::TrayWatcher watcher(QDBusConnection(QStringLiteral("none")),
                            [&] { return ++checks > availableAfterChecks && availableAfterChecks >= 0; },
                            {std::chrono::milliseconds(10), std::chrono::milliseconds(400)});
    QSignalSpy appeared(&watcher, &ui::TrayWatcher::trayAppeared);
    QSignalSpy ended(&watcher, &ui::TrayWatcher::retryEnded);
    watcher.start();
    if (availableAfterChecks == 0)
        QCOMPARE(appeared.count(), 1); // at once, before start() returns
    QTRY_VERIFY(!watcher.isRetrying());
    QCOMPARE(appeared.count(), appearances);
    QCOMPARE(ended.count(), endings);
    QCOMPARE(watcher.found(), appearances == 1);
    const int checksAtEnd = checks;
    QTest::qWait(100);
    QCOMPARE(checks, checksAtEnd); // the asking stopped
}

QTEST_GUILESS_MAIN(TrayWatcherTest)
#include "tray_watcher_test.moc"
