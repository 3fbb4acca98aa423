// Notifications through org.freedesktop.Notifications, against a stand-in notification
// service on a private bus that the test starts.
#include "ui/desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

using namespace zentile;

namespace {

// What the desktop's notification service sees.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, icon, summary, body, hints, timeout});
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
};

} // namespace

class DBusNotifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void notifiesThroughTheService();

private:
    QProcess m_bus;
    QString m_address;
};

void DBusNotifierTest::initTestCase()
{
    m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (package dbus-daemon)");
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(m_address.startsWith(QStringLiteral("unix:")));
}

void DBusNotifierTest::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void DBusNotifierTest::notifiesThroughTheService()
{
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
    QVERIFY(serviceBus.isConnected());
    NotificationService service;
    QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QDBusConnection studioBus = QDBusConnection::connectToBus(m_address, QStringLiteral("studio"));
    {
        ui::DBusNotifier notifier(studioBus);
        notifier.notify(QStringLiteral("Phone linked"), QStringLiteral("Linked to Pixel 8"));
        QTRY_COMPARE(service.calls.size(), 1);
        // The next one replaces it, by the id the service gave.
        notifier.notify(QStringLiteral("Phone unlinked"), QStringLiteral("Pixel 8 is no longer linked"));
        QTRY_COMPARE(service.calls.size(), 2);
    }
    const NotificationService::Call &first = service.calls[0];
    QCOMPARE(first.appName, QStringLiteral("Zentile Studio"));
    QCOMPARE(first.replacesId, 0u);
    QCOMPARE(first.icon, QStringLiteral("io.zentile.Studio"));
    QCOMPARE(first.summary, QStringLiteral("Phone linked"));
    QCOMPARE(first.body, QStringLiteral("Linked to Pixel 8"));
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.zentile.Studio"));
    QVERIFY(first.timeout > 0);
    QCOMPARE(service.calls[1].replacesId, 41u);
    QCOMPARE(service.calls[1].summary, QStringLiteral("Phone unlinked"));

    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
}

QTEST_GUILESS_MAIN(DBusNotifierTest)
#include "dbus_notifier_test.moc"
