#include "injector/hid_keymap.h"
#include "injector/key_injector.h"
#include "injector/native_injector_factory.h"
#include "injector/portal_injector.h"
#include "injector/session_injector.h"
#include "private_bus.h"
#include "task_runner.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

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
// answers each request with a Response signal, and can refuse consent, hold the answer
// (the user has not answered the desktop's question yet) or close the session. Like the
// real portal, it handles Notify calls and Close in no particular order when one arrives
// before the previous one was answered: each is carried out after a random delay of a few
// milliseconds of its own. A key code in `refusedKeys` is answered with an error.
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
    bool holdStart = false;
    QList<int> refusedKeys;
    QString restoreTokenToHand = QStringLiteral("token-2");

    // Answers a held Start: the user allowed it.
    void answerStart()
    {
        holdStart = false;
        if (m_heldStart)
            m_heldStart();
        m_heldStart = nullptr;
    }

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
            later(connection, message, [this] { calls << QStringLiteral("Close"); });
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
            const bool otherSession = args.value(0).value<QDBusObjectPath>().path() != m_session;
            const bool refused = member == QLatin1String("NotifyKeyboardKeycode") && refusedKeys.contains(args.value(2).toInt());
            later(connection, message, [this, call = member + QLatin1Char(' ') + values.join(QLatin1Char(' ')),
                                        otherSession] {
                calls << call;
                if (otherSession)
                    calls << QStringLiteral("(for another session)");
            }, refused);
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
        auto respond = [bus = m_bus, requestPath, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            bus.send(signal);
        };
        if (member == QLatin1String("Start") && holdStart)
            m_heldStart = respond;
        else
            QTimer::singleShot(0, respond);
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
    // Carries a call out and answers it after a random delay of 0..4 ms: calls that overlap
    // are carried out in any order, as the real portal forwards them.
    template<typename Action>
    void later(const QDBusConnection &connection, const QDBusMessage &message, Action action, bool refused = false)
    {
        QTimer::singleShot(QRandomGenerator::global()->bounded(5), [connection, message, action, refused] {
            action();
            connection.send(refused ? message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"))
                                    : message.createReply());
        });
    }

    QDBusConnection m_bus;
    QString m_session;
    std::function<void()> m_heldStart;
};

} // namespace

class PortalInjectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void injects_data();
    void injects();
    void persistence_data();
    void persistence();
    void refusal();
    void asksOnlyWhenPrepared();
    void keepsThePhonesOrder();
    void refusedKeyRollsBack();
    void releasesBeforeTheSessionEnds();
    void closedByTheDesktopFallsBack();
    void noPortalOnTheBus();

private:
    // A portal injector over the client connection, started (consent given) unless refused.
    // Most tests speak key codes: they open the injector in key-position mode.
    std::unique_ptr<PortalInjector> open(PortalTokenStore tokens = {}, KeyMode mode = KeyMode::Positions);
    // The studio's receiver over a started portal injector (key positions), listening on
    // loopback for any sender; null when the session did not start.
    std::unique_ptr<KeyInjectorService> receiverOverPortal(PortalInjector *&portal);
    QString run(QCoro::Task<> task) { return testing::failureOf(std::move(task)); }

    testing::PrivateBus m_bus;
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
    m_address = m_bus.start();
    if (m_address.isEmpty())
        QSKIP("no private D-Bus daemon could be started (scripts/setup.sh installs dbus-daemon)");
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

std::unique_ptr<PortalInjector> PortalInjectorTest::open(PortalTokenStore tokens, KeyMode mode)
{
    auto injector = std::make_unique<PortalInjector>(*m_client, std::move(tokens));
    injector->setKeyMode(mode);
    injector->prepare();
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
    // Character mode: the keysym of what the key shows (the desktop applies its layout);
    // with Ctrl the unshifted character's keysym under the phone's modifiers, by key code.
    // 65 "A", 64 "@", 122 "z", 29 Left Ctrl, 28 Enter.
    QTest::newRow("typed A as a character")
        << "A characters" << QStringList{"NotifyKeyboardKeysym 65 1", "NotifyKeyboardKeysym 65 0"};
    QTest::newRow("typed @ as a character")
        << "@ characters" << QStringList{"NotifyKeyboardKeysym 64 1", "NotifyKeyboardKeysym 64 0"};
    QTest::newRow("Ctrl+Z as a character")
        << "Ctrl+Z characters"
        << QStringList{"NotifyKeyboardKeycode 29 1", "NotifyKeyboardKeysym 122 1", "NotifyKeyboardKeysym 122 0",
                       "NotifyKeyboardKeycode 29 0"};
    QTest::newRow("Enter stays a key code")
        << "Enter characters" << QStringList{"NotifyKeyboardKeycode 28 1", "NotifyKeyboardKeycode 28 0"};
}

void PortalInjectorTest::injects()
{
    QFETCH(QString, what);
    QFETCH(QStringList, calls);

    const bool characters = what.endsWith(QLatin1String(" characters"));
    std::unique_ptr<PortalInjector> injector = open({}, characters ? KeyMode::Characters : KeyMode::Positions);
    QVERIFY(injector);
    QTRY_VERIFY(injector->isStarted());
    QCOMPARE(m_portal->calls, (QStringList{"CreateSession", "SelectDevices types=3 persist_mode=2", "Start"}));
    QCOMPARE(injector->layoutLabel(), std::string()); // the desktop's own, unknown here

    if (characters) {
        const QStringList key = what.split(QLatin1Char(' '));
        const std::pair<int, int> pressed = key[0] == "A" ? std::pair{4, 2}
            : key[0] == "@"                               ? std::pair{0x1F, 2}
            : key[0] == "Ctrl+Z"                          ? std::pair{0x1D, 1}
                                                          : std::pair{0x28, 0};
        QCOMPARE(run(injector->keyDown(pressed.first, pressed.second)), QString());
        QCOMPARE(run(injector->keyUp(pressed.first, pressed.second)), QString());
    } else if (what == "A") {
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

void PortalInjectorTest::asksOnlyWhenPrepared()
{
    m_portal->holdStart = true; // the desktop shows its question and the user has not answered
    PortalInjector injector(*m_client);
    injector.setKeyMode(KeyMode::Positions); // the expected calls are key codes
    int changes = 0;
    injector.setChangeHandler([&changes] { ++changes; });
    QTest::qWait(50);
    QCOMPARE(m_portal->calls, QStringList());
    QCOMPARE(injector.permission(), NativeInjector::Permission::NotAsked);

    injector.prepare();
    QTRY_COMPARE(m_portal->calls.value(2), QStringLiteral("Start"));
    QCOMPARE(injector.permission(), NativeInjector::Permission::Asking);
    // Presses while the desktop asks are dropped and counted; releases are not counted.
    QVERIFY(run(injector.keyDown(4, 0)).contains("asking"));
    QVERIFY(!run(injector.mouseButton(1, true)).isEmpty());
    QVERIFY(!run(injector.mouseButton(1, false)).isEmpty());
    QCOMPARE(injector.droppedWhileAsking(), 2);
    QTRY_VERIFY(changes >= 2);

    const int before = changes;
    m_portal->answerStart();
    QTRY_COMPARE(injector.permission(), NativeInjector::Permission::Granted);
    QTRY_VERIFY(changes > before);
    QCOMPARE(run(injector.keyDown(5, 0)), QString());
    QCOMPARE(run(injector.keyUp(5, 0)), QString());
    // A phone that links again asks nothing more.
    injector.prepare();
    QTest::qWait(20);
    QCOMPARE(m_portal->calls.mid(3), (QStringList{"NotifyKeyboardKeycode 48 1", "NotifyKeyboardKeycode 48 0"}));
}

namespace {

// Runs the event loop until `done`, for at most `timeoutMs`. Unlike QTest::qWaitFor, which
// sleeps 10 ms between rounds, it lets every event through at once: round trips stay short.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What the phone sends for one typed character: the key down (with Shift for a capital or a
// Shift symbol), then every key up.
struct Typed {
    int usage;
    int modifiers;
};

Typed typedFor(QChar c)
{
    const char ch = char(c.toLatin1());
    if (ch >= 'a' && ch <= 'z')
        return {4 + (ch - 'a'), 0};
    if (ch >= 'A' && ch <= 'Z')
        return {4 + (ch - 'A'), 2};
    switch (ch) {
    case ' ':
        return {0x2C, 0};
    case ',':
        return {0x36, 0};
    case '@':
        return {0x1F, 2};
    case '!':
        return {0x1E, 2};
    default:
        return {0x38, 2}; // '?'
    }
}

QByteArray keyboardReport(int modifiers, int usage)
{
    QByteArray bytes(9, '\0');
    bytes[0] = char(1);
    bytes[1] = char(modifiers);
    bytes[3] = char(usage);
    return bytes;
}

QByteArray pointerMove(int dx, int dy)
{
    QByteArray bytes(5, '\0');
    bytes[0] = char(4);
    bytes[1] = char(dx & 0xFF);
    bytes[2] = char((dx >> 8) & 0xFF);
    bytes[3] = char(dy & 0xFF);
    bytes[4] = char((dy >> 8) & 0xFF);
    return bytes;
}

QByteArray pointerButton(int button, bool down)
{
    QByteArray bytes(3, '\0');
    bytes[0] = char(5);
    bytes[1] = char(button);
    bytes[2] = char(down ? 1 : 0);
    return bytes;
}

QString keyCall(int usage, bool down)
{
    return QStringLiteral("NotifyKeyboardKeycode %1 %2").arg(*keymap::evdevCodeForUsage(usage)).arg(down ? 1 : 0);
}

// The calls with runs of pointer motion summed into one: how many motions the portal merged
// depends on timing, where the pointer ends up does not.
QStringList withMotionSummed(const QStringList &calls)
{
    QStringList out;
    double dx = 0;
    double dy = 0;
    bool inRun = false;
    for (const QString &call : calls) {
        if (call.startsWith(QLatin1String("NotifyPointerMotion "))) {
            const QStringList parts = call.split(QLatin1Char(' '));
            dx += parts.value(1).toDouble();
            dy += parts.value(2).toDouble();
            inRun = true;
            continue;
        }
        if (inRun)
            out << QStringLiteral("NotifyPointerMotion %1 %2").arg(dx).arg(dy);
        inRun = false;
        dx = dy = 0;
        out << call;
    }
    if (inRun)
        out << QStringLiteral("NotifyPointerMotion %1 %2").arg(dx).arg(dy);
    return out;
}

} // namespace

std::unique_ptr<KeyInjectorService> PortalInjectorTest::receiverOverPortal(PortalInjector *&portal)
{
    std::unique_ptr<PortalInjector> owned = open();
    if (!owned || !QTest::qWaitFor([&owned] { return owned->isStarted(); }, 5000))
        return nullptr;
    portal = owned.get();
    auto service = std::make_unique<KeyInjectorService>(std::move(owned),
                                                        KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
    service->setSenderCheck([](const QHostAddress &) { return true; });
    if (!run(service->start()).isEmpty())
        return nullptr;
    return service;
}

void PortalInjectorTest::keepsThePhonesOrder()
{
    // The phone's datagrams, all sent at once, through the studio's receiver into a portal
    // that reorders overlapping calls: text with capitals and Shift symbols, Ctrl+C, and a
    // drag (button held across motion), ten rounds.
    PortalInjector *portal = nullptr;
    std::unique_ptr<KeyInjectorService> receiver = receiverOverPortal(portal);
    QVERIFY(receiver);
    const int setup = int(m_portal->calls.size());
    KeyInjectorService &service = *receiver;

    const QString text = QStringLiteral("The quick brown Fox, @home!");
    QList<QByteArray> datagrams;
    QStringList expected;
    for (const QChar c : text) {
        const Typed typed = typedFor(c);
        datagrams << keyboardReport(typed.modifiers, typed.usage) << keyboardReport(0, 0);
        if (typed.modifiers)
            expected << keyCall(0xE1, true);
        expected << keyCall(typed.usage, true) << keyCall(typed.usage, false);
        if (typed.modifiers)
            expected << keyCall(0xE1, false);
    }
    datagrams << keyboardReport(1, 0x06) << keyboardReport(0, 0);
    expected << keyCall(0xE0, true) << keyCall(0x06, true) << keyCall(0x06, false) << keyCall(0xE0, false);
    datagrams << pointerButton(1, true);
    expected << QStringLiteral("NotifyPointerButton 272 1");
    for (int i = 0; i < 6; ++i)
        datagrams << pointerMove(7, -3);
    expected << QStringLiteral("NotifyPointerMotion 42 -18");
    datagrams << pointerButton(1, false);
    expected << QStringLiteral("NotifyPointerButton 272 0");

    QUdpSocket phone;
    constexpr int kRounds = 10;
    QStringList all;
    for (int round = 0; round < kRounds; ++round) {
        // A round at once (fewer datagrams than the socket's buffer holds), then its calls.
        for (const QByteArray &datagram : datagrams)
            QCOMPARE(phone.writeDatagram(datagram, QHostAddress::LocalHost, service.localPort()), datagram.size());
        all += expected;
        QVERIFY(spinUntil(
            [&] { return withMotionSummed(m_portal->calls.mid(setup)).size() >= all.size() && portal->unanswered() == 0; },
            10000));
        QCOMPARE(withMotionSummed(m_portal->calls.mid(setup)), all);
    }
    // The session ends within the test: nothing of it reaches the next one.
    receiver.reset();
    QTRY_COMPARE(m_portal->calls.last(), QStringLiteral("Close"));
}

void PortalInjectorTest::refusedKeyRollsBack()
{
    m_portal->refusedKeys = {30};
    std::unique_ptr<PortalInjector> injector = open();
    QVERIFY(injector);
    QTRY_VERIFY(injector->isStarted());
    // Shift+A refused at the A: Shift goes up again and is not counted as held.
    QVERIFY(run(injector->keyDown(4, 2)).contains("refused"));
    QCOMPARE(injector->modifierHolds(1), 0);
    QCOMPARE(m_portal->calls.mid(3), (QStringList{keyCall(0xE1, true), keyCall(4, true), keyCall(0xE1, false)}));
    // The next key goes through whole.
    QCOMPARE(run(injector->keyDown(5, 2)), QString());
    QCOMPARE(injector->modifierHolds(1), 1);
}

void PortalInjectorTest::releasesBeforeTheSessionEnds()
{
    PortalInjector *portal = nullptr;
    std::unique_ptr<KeyInjectorService> service = receiverOverPortal(portal);
    QVERIFY(service);
    const int setup = int(m_portal->calls.size());
    QUdpSocket phone;
    // Shift+A and the left button held, then a flood of motion, as the studio quits.
    phone.writeDatagram(keyboardReport(2, 4), QHostAddress::LocalHost, service->localPort());
    phone.writeDatagram(pointerButton(1, true), QHostAddress::LocalHost, service->localPort());
    QTRY_COMPARE(m_portal->calls.size(), setup + 3);
    for (int i = 0; i < 20; ++i)
        phone.writeDatagram(pointerMove(1, 1), QHostAddress::LocalHost, service->localPort());
    QTest::qWait(5);

    bool released = false;
    QCOMPARE(run([](KeyInjectorService &s, bool &out) -> QCoro::Task<> {
                 out = co_await s.stopAndRelease(std::chrono::seconds(2));
             }(*service, released)),
             QString());
    QVERIFY(released);
    // Every release was answered before the session is closed.
    QCOMPARE(portal->unanswered(), 0);
    service.reset();
    QTRY_COMPARE(m_portal->calls.last(), QStringLiteral("Close"));
    const QStringList tail = withMotionSummed(m_portal->calls.mid(setup + 3));
    QCOMPARE(tail.mid(tail.size() - 4),
             (QStringList{keyCall(4, false), keyCall(0xE1, false), QStringLiteral("NotifyPointerButton 272 0"), "Close"}));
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
    session.setKeyMode(KeyMode::Positions); // the expected calls are key codes
    QList<InputStatus> seen;
    session.setStatusListener([&seen](const InputStatus &status) { seen << status; });
    QCOMPARE(session.status().backend, std::string("portal"));
    session.prepare(); // a phone linked
    // Keys fail until the desktop has started the session, then reach it.
    QVERIFY(QTest::qWaitFor([&session] { return testing::failureOf(session.keyDown(4, 0)).isEmpty(); }, 5000));
    QTRY_COMPARE(m_portal->calls.value(3), QStringLiteral("NotifyKeyboardKeycode 30 1"));
    QVERIFY(testing::failureOf(session.keyUp(4, 0)).isEmpty());
    // Waiting while the desktop asked (with the presses dropped meanwhile), then full.
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first().kind, InputStatus::Kind::Waiting);
    QTRY_COMPARE(seen.last().kind, InputStatus::Kind::Full);
    QCOMPARE(seen.last().dropped, 0);
    seen.clear();

    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=true"));
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] the desktop stopped the remote-input session");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input: skipped .*"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input: skipped .*"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] input injection unavailable .*"));
    QTest::ignoreMessage(QtInfoMsg, "[Zentile Studio] input: portal lost (the desktop stopped the remote-input "
                                    "session); now injecting through unavailable");
    m_portal->closeSession();
    QTRY_COMPARE(seen.size(), 1);
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.info=false"));
    // Stopped, with nothing to fall back on: "Allow again" is the way back.
    QCOMPARE(seen.first().kind, InputStatus::Kind::Stopped);
    QCOMPARE(seen.first().backend, std::string("unavailable"));
    QVERIFY(!testing::failureOf(session.keyDown(5, 0)).isEmpty());
    QCOMPARE(m_portal->calls.size(), 5); // nothing more reaches the closed session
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
