#include "injector/native_injector_factory.h"
#include "injector/portal_injector.h"
#include "injector/session_injector.h"
#include "task_runner.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zentile;
using namespace zentile::injector;

namespace {

constexpr const char *kPortalPath = "/org/freedesktop/portal/desktop";

QVariantMap mapOf(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Stands in for the desktop's portal service on the test's own bus: records every call,
// answers each request with a Response signal, and can refuse consent or close the session.
class StandInPortal final : public QDBusVirtualObject
{
public:
    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    QStringList calls;
    uint version = 2;
    bool refuse = false;
    QString restoreTokenToHand = QStringLiteral("token-2");

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            calls << QStringLiteral("Close");
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String(PortalInjector::kInterface))
            return false;

        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        if (member.startsWith(QLatin1String("Notify"))) {
            QStringList values;
            for (int i = 2; i < args.size(); ++i)
                values << args[i].toString();
            calls << member + QLatin1Char(' ') + values.join(QLatin1Char(' '));
            if (args.value(0).value<QDBusObjectPath>().path() != m_session)
                calls << QStringLiteral("(for another session)");
            connection.send(message.createReply());
            return true;
        }

        const QVariantMap options = mapOf(args.last());
        const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                        .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        uint response = 0;
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                            .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), m_session);
            calls << member;
        } else if (member == QLatin1String("SelectDevices")) {
            QStringList described{member, QStringLiteral("types=%1").arg(options.value(QStringLiteral("types")).toUInt())};
            if (options.contains(QStringLiteral("persist_mode")))
                described << QStringLiteral("persist_mode=%1").arg(options.value(QStringLiteral("persist_mode")).toUInt());
            if (options.contains(QStringLiteral("restore_token")))
                described << QStringLiteral("restore_token=") + options.value(QStringLiteral("restore_token")).toString();
            calls << described.join(QLatin1Char(' '));
        } else if (member == QLatin1String("Start")) {
            calls << member;
            response = refuse ? 1 : 0;
            results.insert(QStringLiteral("devices"), 3u);
            if (!refuse && version >= 2)
                results.insert(QStringLiteral("restore_token"), restoreTokenToHand);
        } else {
            return false;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        QTimer::singleShot(0, [bus = m_bus, requestPath, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            bus.send(signal);
        });
        return true;
    }

    // The desktop ends the session (the user stopped sharing, the compositor went away).
    void closeSession()
    {
        QDBusMessage signal = QDBusMessage::createSignal(m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                         QStringLiteral("Closed"));
        signal << QVariantMap();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    QString m_session;
};

} // namespace

class PortalInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void injects_data();
    void injects();
    void persistence_data();
    void persistence();
    void refusal();
    void closedByTheDesktopFallsBack();
    void noPortalOnTheBus();

private:
    // A portal injector over the client connection, started (consent given) unless refused.
    std::unique_ptr<PortalInjector> open(PortalTokenStore tokens = {});
    QString run(QCoro::Task<> task) { return testing::failureOf(std::move(task)); }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    int m_round = 0;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<StandInPortal> m_portal;
};

void PortalInjectorTest::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false"));
    // A bus of our own, with nothing to activate: only the stand-in answers on it.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(m_dir.path())
                   .toUtf8());
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not installed (scripts/setup.sh installs it)");
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 5000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void PortalInjectorTest::cleanupTestCase()
{
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

void PortalInjectorTest::init()
{
    // Fresh connections per test, so no signal subscription crosses tests.
    ++m_round;
    m_service = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("portal-%1").arg(m_round)));
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("studio-%1").arg(m_round)));
    QVERIFY(m_service->isConnected());
    QVERIFY(m_client->isConnected());
    m_portal = std::make_unique<StandInPortal>(*m_service);
    QVERIFY(m_service->registerVirtualObject(QString::fromLatin1(kPortalPath), m_portal.get(), QDBusConnection::SubPath));
    QVERIFY(m_service->registerService(QString::fromLatin1(PortalInjector::kService)));
}

void PortalInjectorTest::cleanup()
{
    m_service->unregisterService(QString::fromLatin1(PortalInjector::kService));
    m_service->unregisterObject(QString::fromLatin1(kPortalPath), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-%1").arg(m_round));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio-%1").arg(m_round));
    m_client.reset();
    m_service.reset();
    m_portal.reset();
}

std::unique_ptr<PortalInjector> PortalInjectorTest::open(PortalTokenStore tokens)
{
    auto injector = std::make_unique<PortalInjector>(*m_client, std::move(tokens));
    if (!QTest::qWaitFor([&] { return injector->isStarted() || m_portal->calls.contains("Start"); }, 5000))
        return nullptr;
    return injector;
}

void PortalInjectorTest::injects_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("calls");
    // 42 Left Shift, 30 A, 115 Volume up, 272 BTN_LEFT
    QTest::newRow("typed A") << "A"
                             << QStringList{"NotifyKeyboardKeycode 42 1", "NotifyKeyboardKeycode 30 1",
                                            "NotifyKeyboardKeycode 30 0", "NotifyKeyboardKeycode 42 0"};
    QTest::newRow("media key") << "volume up"
                               << QStringList{"NotifyKeyboardKeycode 115 1", "NotifyKeyboardKeycode 115 0"};
    QTest::newRow("pointer move") << "move" << QStringList{"NotifyPointerMotion 12 -5"};
    QTest::newRow("click") << "click" << QStringList{"NotifyPointerButton 272 1", "NotifyPointerButton 272 0"};
    QTest::newRow("scroll") << "scroll" << QStringList{"NotifyPointerAxisDiscrete 0 -2"};
}

void PortalInjectorTest::injects()
{
    QFETCH(QString, what);
    QFETCH(QStringList, calls);

    std::unique_ptr<PortalInjector> injector = open();
    QVERIFY(injector);
    QTRY_VERIFY(injector->isStarted());
    QCOMPARE(m_portal->calls, (QStringList{"CreateSession", "SelectDevices types=3 persist_mode=2", "Start"}));

    if (what == "A") {
        QCOMPARE(run(injector->keyDown(4, 2)), QString());
        QCOMPARE(run(injector->keyUp(4, 2)), QString());
    } else if (what == "volume up") {
        QCOMPARE(run(injector->consumerDown(0xE9)), QString());
        QCOMPARE(run(injector->consumerUp(0xE9)), QString());
    } else if (what == "move") {
        QCOMPARE(run(injector->mouseMove(12, -5)), QString());
    } else if (what == "click") {
        QCOMPARE(run(injector->mouseButton(1, true)), QString());
        QCOMPARE(run(injector->mouseButton(1, false)), QString());
    } else {
        QCOMPARE(run(injector->scroll(0, -2)), QString());
    }
    QTRY_COMPARE(m_portal->calls.mid(3), calls);

    injector.reset(); // ends the session
    QTRY_COMPARE(m_portal->calls.last(), QStringLiteral("Close"));
}

void PortalInjectorTest::persistence_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selectDevices");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("version 1 cannot persist") << 1u << "" << "SelectDevices types=3" << "";
    QTest::newRow("first start keeps the token") << 2u << "" << "SelectDevices types=3 persist_mode=2" << "token-2";
    QTest::newRow("a stored token is handed back")
        << 2u << "token-1" << "SelectDevices types=3 persist_mode=2 restore_token=token-1" << "token-2";
}

void PortalInjectorTest::persistence()
{
    QFETCH(uint, version);
    QFETCH(QString, stored);
    QFETCH(QString, selectDevices);
    QFETCH(QString, storedAfter);

    m_portal->version = version;
    auto token = std::make_shared<QString>(stored);
    PortalTokenStore tokens{[token] { return *token; }, [token](const QString &value) { *token = value; }};
    std::unique_ptr<PortalInjector> injector = open(tokens);
    QVERIFY(injector);
    QTRY_VERIFY(injector->isStarted());
    QCOMPARE(m_portal->calls.value(1), selectDevices);
    QCOMPARE(*token, storedAfter.isEmpty() ? stored : storedAfter);
}

void PortalInjectorTest::refusal()
{
    m_portal->refuse = true;
    std::unique_ptr<PortalInjector> injector = open();
    QVERIFY(injector);
    std::optional<NativeInjector::Loss> lost;
    injector->setLossHandler([&lost](NativeInjector::Loss loss, const std::string &) { lost = loss; });
    QTRY_VERIFY(lost.has_value());
    QCOMPARE(*lost, NativeInjector::Loss::Refused);
    QVERIFY(!injector->isStarted());
    QVERIFY(run(injector->keyDown(4, 0)).contains("refused"));
    QCOMPARE(m_portal->calls, (QStringList{"CreateSession", "SelectDevices types=3 persist_mode=2", "Start"}));
}

void PortalInjectorTest::closedByTheDesktopFallsBack()
{
    // A Wayland session without /dev/uinput and without Xwayland: the portal is the one way.
    InputEnvironment environment;
    environment.sessionType = [] { return SessionType::Wayland; };
    environment.openUinput = []() -> std::unique_ptr<NativeInjector> { throw BackendUnavailable("no uinput"); };
    environment.openPortal = [this]() -> std::unique_ptr<NativeInjector> {
        return std::make_unique<PortalInjector>(*m_client);
    };
    environment.openXTest = []() -> std::unique_ptr<NativeInjector> { throw BackendUnavailable("no X display"); };
    SessionInjector session(environment);
    QList<InputStatus> seen;
    session.setStatusListener([&seen](const InputStatus &status) { seen << status; });
    QCOMPARE(session.status().backend, std::string("portal"));
    // Keys fail until the desktop has started the session, then reach it.
    QVERIFY(QTest::qWaitFor([&session] { return testing::failureOf(session.keyDown(4, 0)).isEmpty(); }, 5000));
    QTRY_COMPARE(m_portal->calls.value(3), QStringLiteral("NotifyKeyboardKeycode 30 1"));

    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=true"));
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] the desktop closed the remote-input session");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input: skipped .*"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input: skipped .*"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input injection unavailable .*"));
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] input: portal lost (the desktop closed the remote-input "
                                    "session); now injecting through unavailable");
    m_portal->closeSession();
    QTRY_COMPARE(seen.size(), 1);
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false"));
    QCOMPARE(seen.first().kind, InputStatus::Kind::Unavailable);
    QCOMPARE(seen.first().backend, std::string("unavailable"));
    QVERIFY(!testing::failureOf(session.keyDown(5, 0)).isEmpty());
    QCOMPARE(m_portal->calls.size(), 4); // nothing more reaches the closed session
}

void PortalInjectorTest::noPortalOnTheBus()
{
    m_service->unregisterService(QString::fromLatin1(PortalInjector::kService));
    try {
        PortalInjector injector(*m_client);
        QFAIL("opened without a portal");
    } catch (const BackendUnavailable &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("no desktop portal on the session bus"));
    }
}

QTEST_GUILESS_MAIN(PortalInjectorTest)
#include "portal_injector_test.moc"
