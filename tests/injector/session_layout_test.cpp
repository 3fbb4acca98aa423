// The session's layout as systemd-localed keeps it, read from a stand-in localed on a bus of
// the test's own: asked once at the start, asked again when localed announces a change, and
// nothing reported while localed is missing or names no layout.
#include "injector/session_layout.h"
#include "private_bus.h"
#include "injector/uinput_injector.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QTest>

using namespace zentile;
using namespace zentile::injector;

namespace {

// Answers Properties.GetAll for org.freedesktop.locale1 with its X11 settings.
class StandInLocaled final : public QDBusVirtualObject
{
public:
    // Read afresh for each request, so a test can swap the settings between two requests.
    QVariantMap properties;
    // Counts only the GetAll calls that were answered; calls turned away in handleMessage leave it
    // unchanged.
    int asked = 0;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // A call without arguments gives an invalid variant here, hence an empty string, and is
        // turned away like a wrong interface name. Returning false leaves the message to QtDBus as
        // unhandled.
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") || message.member() != QLatin1String("GetAll")
            || message.arguments().value(0).toString() != QLatin1String(SessionLayoutWatch::kInterface))
            return false;
        ++asked;
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return true;
    }
};

// Builds the property map with a fixed model and no options. Locale is included as a property that
// is not an X11 setting, the kind whose change the watch has to ignore.
QVariantMap x11(const QString &layout, const QString &variant)
{
    return {{QStringLiteral("X11Layout"), layout},
            {QStringLiteral("X11Model"), QStringLiteral("pc105")},
            {QStringLiteral("X11Variant"), variant},
            {QStringLiteral("X11Options"), QString()},
            {QStringLiteral("Locale"), QStringList{QStringLiteral("LANG=de_DE.UTF-8")}}};
}

} // namespace

// Both tests run one after the other on the same daemon, so each has to give up the localed
// service name before it ends, or the next would find an owner where it expects none.
class SessionLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void followsLocaled();
    void nothingWithoutALayout();

private:
    testing::PrivateBus m_bus{QStringLiteral("system")};
    QString m_address;
};

void SessionLayoutTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false"));
    m_address = m_bus.start();
    // A skip in initTestCase skips the whole test class, so the tests below can rely on a
    // non-empty address.
    if (m_address.isEmpty())
        QSKIP("no private D-Bus daemon could be started (scripts/setup.sh installs dbus-daemon)");
}

void SessionLayoutTest::followsLocaled()
{
    // Two named connections to one daemon make the service and the client separate peers, so calls
    // and signals between them travel over the bus although both live in this thread.
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("localed"));
    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("studio"));
    StandInLocaled localed;
    localed.properties = x11(QStringLiteral("de"), QStringLiteral("nodeadkeys"));
    // The object is registered before the service name, so a client that sees the name appear can
    // already call the object.
    QVERIFY(service.registerVirtualObject(QString::fromLatin1(SessionLayoutWatch::kPath), &localed));
    QVERIFY(service.registerService(QString::fromLatin1(SessionLayoutWatch::kService)));

    // Declared outside the watch's block because the callback holds a reference to it and must not
    // outlive it.
    QList<LayoutNames> heard;
    {
        SessionLayoutWatch watch(client, [&heard](const LayoutNames &names) { heard << names; });
        // The answer arrives through the event loop, which QTRY_COMPARE keeps running while it
        // polls.
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard[0].layout, std::string("de"));
        QCOMPARE(heard[0].variant, std::string("nodeadkeys"));
        QCOMPARE(heard[0].model, std::string("pc105"));
        // The label puts the variant in parentheses after the layout. With an empty variant only
        // the layout remains, as in "fr" further down.
        QCOMPARE(heard[0].label(), std::string("de(nodeadkeys)"));
        // What the uinput backend compiles from it.
        const auto table = LayoutKeymap::fromNames(heard[0], &UinputInjector::hasKey);
        QVERIFY(table);
        QCOMPARE(table->label(), std::string("de(nodeadkeys)"));
        QVERIFY(table->find('^')); // nodeadkeys has the plain circumflex

        // localed announces its X11 settings as invalidated; the watch asks again.
        localed.properties = x11(QStringLiteral("fr"), QString());
        QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(SessionLayoutWatch::kPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        // The signal carries the interface, a map of changed values and a list of invalidated
        // names. The map is empty, so the new layout is not in the signal and can only come from
        // another GetAll.
        changed << QString::fromLatin1(SessionLayoutWatch::kInterface) << QVariantMap()
                << QStringList{QStringLiteral("X11Layout"), QStringLiteral("X11Model"), QStringLiteral("X11Variant"),
                               QStringLiteral("X11Options")};
        QVERIFY(service.send(changed));
        QTRY_COMPARE(heard.size(), 2);
        QCOMPARE(heard[1].label(), std::string("fr"));

        // A change of something else asks nothing.
        const int asked = localed.asked;
        QDBusMessage other = QDBusMessage::createSignal(QString::fromLatin1(SessionLayoutWatch::kPath),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("PropertiesChanged"));
        other << QString::fromLatin1(SessionLayoutWatch::kInterface) << QVariantMap() << QStringList{QStringLiteral("Locale")};
        QVERIFY(service.send(other));
        // That nothing happens cannot be polled for, so the loop runs for a fixed time in which a
        // wrong request would arrive and raise the counter.
        QTest::qWait(100);
        QCOMPARE(localed.asked, asked);
        QCOMPARE(heard.size(), 2);
    }
    // The watch is gone by now, so it does not see the service leave. The name is released
    // explicitly because the local connection objects keep the connection open until the function
    // returns, even after disconnectFromBus().
    service.unregisterService(QString::fromLatin1(SessionLayoutWatch::kService));
    service.unregisterObject(QString::fromLatin1(SessionLayoutWatch::kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("localed"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
}

void SessionLayoutTest::nothingWithoutALayout()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("studio-alone"));
    // Collects from both watches below; the single check at the end covers the missing service and
    // the empty layout.
    QList<LayoutNames> heard;
    {
        // No localed on the bus at all.
        SessionLayoutWatch watch(client, [&heard](const LayoutNames &names) { heard << names; });
        QTest::qWait(200);
    }
    {
        // A localed that names no layout.
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("localed-empty"));
        StandInLocaled localed;
        localed.properties = x11(QString(), QString());
        QVERIFY(service.registerVirtualObject(QString::fromLatin1(SessionLayoutWatch::kPath), &localed));
        QVERIFY(service.registerService(QString::fromLatin1(SessionLayoutWatch::kService)));
        // Created once the service is up, and destroyed before localed because it is declared
        // after it.
        SessionLayoutWatch watch(client, [&heard](const LayoutNames &names) { heard << names; });
        // Proves that the request was made and answered. Without it, the empty list at the end
        // could just mean that nobody asked.
        QTRY_COMPARE(localed.asked, 1);
        // The counter rises before the reply is sent, so the client still needs time to receive
        // it.
        QTest::qWait(50);
        service.unregisterService(QString::fromLatin1(SessionLayoutWatch::kService));
        service.unregisterObject(QString::fromLatin1(SessionLayoutWatch::kPath));
    }
    QVERIFY(heard.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("localed-empty"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio-alone"));
}

// D-Bus needs an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(SessionLayoutTest)
#include "session_layout_test.moc"
