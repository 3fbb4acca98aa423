// Notifications through org.freedesktop.Notifications, against a stand-in notification
// service on a private bus that the test starts.
#include "ui/desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace zentile;

namespace {

// What the desktop's notification service sees.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as it arrived. The list of actions is left out because no test looks at it.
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
    // In order of arrival. Its length also decides the next id.
    QList<Call> calls;

public Q_SLOTS:
    // The parameter types make up the D-Bus signature by which an incoming call is matched to this
    // slot, so changing one would keep calls from arriving.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, icon, summary, body, hints, timeout});
        // The call is appended first, so the first new notification gets 40 + 1 = 41. A
        // replacement keeps the id it came with, as a real service does.
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
};

// The tray's balloon as the preferred notifier sees it.
class RecordingNotifier final : public ui::DesktopNotifier
{
public:
    // Holds a reference, so the caller's list must outlive the notifier.
    explicit RecordingNotifier(QStringList &shown)
        : m_shown(shown)
    {
    }
    void notify(const QString &title, const QString &) override { m_shown.append(title); }

private:
    QStringList &m_shown;
};

} // namespace

// The tests share one private bus, started once before them and stopped once after them. They open
// their own named connections and close them at the end, and they give up the notification
// service's name, because the second test begins by expecting that no such service exists.
class DBusNotifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void notifiesThroughTheService();
    void prefersTheServiceOverTheTray();

private:
    // Holds both the bus configuration and the socket the bus listens on.
    QTemporaryDir m_dir;
    QProcess m_bus;
    // Read from the daemon's output, as the socket's name is not known beforehand.
    QString m_address;
};

void DBusNotifierTest::initTestCase()
{
    // A bus with nothing to activate: a notification daemon installed on this machine (the
    // desktops' packages bring some) must not answer in the test's place.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The %1 becomes the temporary folder, where the daemon picks its own socket name. The open
    // policy lets the test own org.freedesktop.Notifications and lets its two connections call
    // each other.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(m_dir.path())
                   .toUtf8());
    // Closing writes out the buffered text before the daemon reads the file.
    file.close();
    // Staying in the foreground keeps the daemon a child of m_bus, so that cleanupTestCase can
    // stop it. The address is printed on standard output, where it is read below.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (package dbus-daemon)");
    // Waits for a full line, as a started process may not have printed its address yet.
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(m_address.startsWith(QStringLiteral("unix:")));
}

void DBusNotifierTest::cleanupTestCase()
{
    m_bus.terminate();
    // Waits for the daemon to end before m_bus and the folder with its socket are destroyed.
    m_bus.waitForFinished();
}

void DBusNotifierTest::notifiesThroughTheService()
{
    // Two connections to one bus play two programs: the desktop's service and the studio.
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
    QVERIFY(serviceBus.isConnected());
    NotificationService service;
    // The object is registered before the name, so whoever finds the name also finds the object
    // behind it.
    QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QDBusConnection studioBus = QDBusConnection::connectToBus(m_address, QStringLiteral("studio"));
    {
        // The notifier lives in its own block and is gone before the connections are closed.
        ui::DBusNotifier notifier(studioBus);
        notifier.notify(QStringLiteral("Phone linked"), QStringLiteral("Linked to Pixel 8"));
        // Service and notifier run in the same thread, so the wait must keep handling events for
        // the call to be delivered at all.
        QTRY_COMPARE(service.calls.size(), 1);
        // The service's answer (the id) reaches the notifier: a round trip on the studio's
        // connection comes back after it, then the events it queued are handled.
        studioBus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        // Without these the notifier might not know the id yet, and the second call would carry 0
        // where 41 is expected.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The next one replaces it, by the id the service gave.
        notifier.notify(QStringLiteral("Phone unlinked"), QStringLiteral("Pixel 8 is no longer linked"));
        QTRY_COMPARE(service.calls.size(), 2);
    }
    const NotificationService::Call &first = service.calls[0];
    QCOMPARE(first.appName, QStringLiteral("Zentile Studio"));
    // Zero means a new notification, as there is no earlier one to replace.
    QCOMPARE(first.replacesId, 0u);
    QCOMPARE(first.icon, QStringLiteral("io.zentile.Studio"));
    QCOMPARE(first.summary, QStringLiteral("Phone linked"));
    QCOMPARE(first.body, QStringLiteral("Linked to Pixel 8"));
    // A missing hint would give an empty string and fail here.
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.zentile.Studio"));
    // A positive time is asked for explicitly: in this protocol 0 means no expiry and -1 leaves it
    // to the service.
    QVERIFY(first.timeout > 0);
    // The service gave 40 + 1 = 41 for the first call, so this shows that its reply was kept and
    // used.
    QCOMPARE(service.calls[1].replacesId, 41u);
    QCOMPARE(service.calls[1].summary, QStringLiteral("Phone unlinked"));

    // Leaves the bus without a notification service, as the next test needs it.
    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
}

void DBusNotifierTest::prefersTheServiceOverTheTray()
{
    QDBusConnection studioBus = QDBusConnection::connectToBus(m_address, QStringLiteral("studio"));
    // The list and the service are declared outside the block so that they outlive the notifier,
    // which writes to the list through a reference.
    QStringList balloons;
    NotificationService service;
    {
        ui::PreferredNotifier notifier(studioBus);
        notifier.setLastResort(std::make_unique<RecordingNotifier>(balloons));
        // No notification service on the bus: the tray's balloon.
        QVERIFY(!ui::PreferredNotifier::serviceAvailable(studioBus));
        notifier.notify(QStringLiteral("Phone linked"), QStringLiteral("Linked to Pixel 8"));
        // The balloon is recorded during the call itself, so no wait is needed, unlike the calls
        // that travel over the bus.
        QCOMPARE(balloons, QStringList{"Phone linked"});

        // The desktop's service comes up: it shows the notification, the balloon stays away.
        QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The notifier was built while no service existed. The next call shows that its choice is
        // not fixed at construction.
        QVERIFY(ui::PreferredNotifier::serviceAvailable(studioBus));
        notifier.notify(QStringLiteral("Phone unlinked"), QStringLiteral("Pixel 8 is no longer linked"));
        QTRY_COMPARE(service.calls.size(), 1);
        QCOMPARE(service.calls[0].summary, QStringLiteral("Phone unlinked"));
        QCOMPARE(service.calls[0].icon, QStringLiteral("io.zentile.Studio"));
        QCOMPARE(service.calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.zentile.Studio"));
        // Still the one from before the service came up, so the notification was not shown twice.
        QCOMPARE(balloons.size(), 1);
        serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
}

// No widgets are used here, so the test runs without a display.
QTEST_GUILESS_MAIN(DBusNotifierTest)
#include "dbus_notifier_test.moc"
