// The phone's keys through the desktop's remote-input portal, against a client that does the
// least a correct client can: receive a datagram, make the portal call, wait for its reply,
// go on. Both run against the same stand-in portal on a private session bus, which answers
// each call after a delay (default 0.5 ms, with up to the same again of jitter) and, like the
// real one, carries out overlapping calls in any order.
//
//   portal_bench [--keys N] [--delay-us US] [--rounds R]
//
// For each side, interleaved over R rounds:
//  - latency: keyboard reports sent one at a time (each released before the next), from
//    sending the datagram to the portal carrying out the key's press; p50 and p99;
//  - rate: N keyboard reports (press, release) sent at once; keys per second until the last
//    release was carried out, and whether every call came in the phone's order.
// Needs dbus-daemon (scripts/setup.sh --test installs it).

#include "injector/hid_keymap.h"
#include "injector/key_injector.h"
#include "injector/portal_injector.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zentile;
using namespace zentile::injector;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *kPortalPath = "/org/freedesktop/portal/desktop";

// The portal: answers the session set-up at once, and every Notify call after its delay.
class BenchPortal final : public QDBusVirtualObject
{
public:
    BenchPortal(QDBusConnection bus, int delayUs)
        : m_bus(std::move(bus))
        , m_delayUs(delayUs)
    {
    }

    // The key codes pressed and released, in the order they were carried out, with the time.
    struct Event {
        int code;
        bool down;
        Clock::time_point at;
    };
    std::vector<Event> events;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(2u))));
            return true;
        }
        if (member == QLatin1String("Close")) {
            connection.send(message.createReply());
            return true;
        }
        const QVariantList args = message.arguments();
        if (member.startsWith(QLatin1String("Notify"))) {
            const int code = args.value(2).toInt();
            const bool down = args.value(3).toUInt() != 0;
            const bool key = member == QLatin1String("NotifyKeyboardKeycode");
            // Each call waits its own time: overlapping ones are carried out in any order.
            const int wait = m_delayUs + int(QRandomGenerator::global()->bounded(m_delayUs + 1));
            after(wait, [this, connection, message, key, code, down] {
                if (key)
                    events.push_back({code, down, Clock::now()});
                connection.send(message.createReply());
            });
            return true;
        }
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QVariantMap options = qdbus_cast<QVariantMap>(args.last().value<QDBusArgument>());
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (member == QLatin1String("CreateSession"))
            results.insert(QStringLiteral("session_handle"),
                           QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                               .arg(sender, options.value(QStringLiteral("session_handle_token")).toString()));
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QTimer::singleShot(0, [bus = m_bus, request, results] {
            QDBusMessage signal =
                QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << 0u << results;
            bus.send(signal);
        });
        return true;
    }

private:
    // A sub-millisecond wait on the event loop: a precise timer for the milliseconds, then
    // the rest on a zero timer that checks the clock.
    void after(int microseconds, std::function<void()> action)
    {
        const auto due = Clock::now() + std::chrono::microseconds(microseconds);
        auto check = std::make_shared<std::function<void()>>();
        *check = [due, action = std::move(action), check]() mutable {
            if (Clock::now() >= due) {
                action();
                *check = nullptr; // breaks the cycle
                return;
            }
            QTimer::singleShot(0, Qt::PreciseTimer, [check] {
                if (*check)
                    (*check)();
            });
        };
        QTimer::singleShot(microseconds / 1000, Qt::PreciseTimer, [check] {
            if (*check)
                (*check)();
        });
    }

    QDBusConnection m_bus;
    int m_delayUs;
};

QByteArray keyboardReport(int usage)
{
    QByteArray bytes(9, '\0');
    bytes[0] = char(1);
    bytes[3] = char(usage);
    return bytes;
}

int usageOf(int i)
{
    return 4 + i % 26;
}

// The minimal correct client: one datagram at a time, one portal call at a time, each
// awaited. Presses and releases of a keyboard report with one key, no modifiers.
class WaitingClient : public QObject
{
public:
    WaitingClient(QDBusConnection bus, QString session)
        : m_bus(std::move(bus))
        , m_session(std::move(session))
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // The same room for a burst as the studio's receiver has.
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { next(); });
    }

    quint16 port() const { return m_socket.localPort(); }

private:
    void next()
    {
        while (!m_busy && !m_calls.empty()) {
            const auto [code, down] = m_calls.front();
            m_calls.pop_front();
            call(code, down);
            return;
        }
        while (!m_busy && m_socket.hasPendingDatagrams()) {
            char bytes[64];
            const qint64 size = m_socket.readDatagram(bytes, sizeof bytes);
            if (size < 9 || bytes[0] != 1)
                continue;
            const int usage = quint8(bytes[3]);
            if (m_held)
                m_calls.push_back({*keymap::evdevCodeForUsage(m_held), false});
            if (usage)
                m_calls.push_back({*keymap::evdevCodeForUsage(usage), true});
            m_held = usage;
            if (!m_calls.empty()) {
                const auto [code, down] = m_calls.front();
                m_calls.pop_front();
                call(code, down);
            }
        }
    }

    void call(int code, bool down)
    {
        m_busy = true;
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(PortalInjector::kService), QString::fromLatin1(kPortalPath),
                                           QString::fromLatin1(PortalInjector::kInterface),
                                           QStringLiteral("NotifyKeyboardKeycode"));
        message << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << code << uint(down ? 1 : 0);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            m_busy = false;
            next();
        });
    }

    QDBusConnection m_bus;
    QString m_session;
    QUdpSocket m_socket;
    std::deque<std::pair<int, bool>> m_calls;
    int m_held = 0;
    bool m_busy = false;
};

void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

struct Figures {
    std::vector<double> latencyUs;
    std::vector<double> keysPerSecond;
    int outOfOrder = 0;
    int lost = 0; // rounds where some key did not arrive
};

// Latency: one report at a time, from send to the press carried out.
void measureLatency(BenchPortal &portal, quint16 port, int keys, Figures &figures)
{
    QUdpSocket phone;
    for (int i = 0; i < keys; ++i) {
        portal.events.clear();
        const int code = *keymap::evdevCodeForUsage(usageOf(i));
        const auto sent = Clock::now();
        phone.writeDatagram(keyboardReport(usageOf(i)), QHostAddress::LocalHost, port);
        waitUntil([&] { return !portal.events.empty() && portal.events.back().code == code; }, 2000);
        if (!portal.events.empty())
            figures.latencyUs.push_back(
                double(std::chrono::duration_cast<std::chrono::nanoseconds>(portal.events.back().at - sent).count()) / 1000.0);
        phone.writeDatagram(keyboardReport(0), QHostAddress::LocalHost, port);
        waitUntil([&] { return portal.events.size() >= 2; }, 2000);
    }
}

// Rate: every report at once; keys per second until the last release, and the order.
void measureRate(BenchPortal &portal, quint16 port, int keys, Figures &figures)
{
    QUdpSocket phone;
    portal.events.clear();
    const auto start = Clock::now();
    for (int i = 0; i < keys; ++i) {
        phone.writeDatagram(keyboardReport(usageOf(i)), QHostAddress::LocalHost, port);
        phone.writeDatagram(keyboardReport(0), QHostAddress::LocalHost, port);
    }
    const std::size_t expected = std::size_t(keys) * 2;
    waitUntil([&] { return portal.events.size() >= expected; }, 60000);
    if (portal.events.empty())
        return;
    const double seconds =
        double(std::chrono::duration_cast<std::chrono::microseconds>(portal.events.back().at - start).count()) / 1e6;
    figures.keysPerSecond.push_back(double(portal.events.size() / 2) / seconds);
    if (portal.events.size() != expected)
        ++figures.lost;
    bool inOrder = true;
    // In order: presses and releases alternate, and the keys come in the order sent (a lost
    // report skips keys, never goes back).
    int lastKey = -1;
    for (std::size_t i = 0; inOrder && i < portal.events.size(); ++i) {
        const bool press = i % 2 == 0;
        inOrder = portal.events[i].down == press
            && (press ? true : portal.events[i].code == portal.events[i - 1].code);
        if (inOrder && press) {
            int key = lastKey + 1;
            while (key < keys && *keymap::evdevCodeForUsage(usageOf(key)) != portal.events[i].code)
                ++key;
            inOrder = key < keys;
            lastKey = key;
        }
    }
    if (!inOrder)
        ++figures.outOfOrder;
}

void print(const char *side, const Figures &f)
{
    std::printf("%-16s latency p50 %7.0f us  p99 %7.0f us   rate median %6.0f keys/s (min %6.0f, max %6.0f)   "
                "rounds out of order: %d, with keys lost: %d\n",
                side, percentile(f.latencyUs, 0.5), percentile(f.latencyUs, 0.99), percentile(f.keysPerSecond, 0.5),
                f.keysPerSecond.empty() ? 0.0 : *std::min_element(f.keysPerSecond.begin(), f.keysPerSecond.end()),
                f.keysPerSecond.empty() ? 0.0 : *std::max_element(f.keysPerSecond.begin(), f.keysPerSecond.end()),
                f.outOfOrder, f.lost);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.*.info=false"));
    int keys = 500;
    int delayUs = 500;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--keys"))
            keys = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--delay-us"))
            delayUs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                "</busconfig>\n")
                     .arg(dir.path())
                     .toUtf8());
    config.close();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                 QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "portal_bench: dbus-daemon did not start\n");
        return 1;
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    QDBusConnection studio = QDBusConnection::connectToBus(address, QStringLiteral("studio"));
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
    BenchPortal portal(service, delayUs);
    service.registerVirtualObject(QString::fromLatin1(kPortalPath), &portal, QDBusConnection::SubPath);
    service.registerService(QString::fromLatin1(PortalInjector::kService));

    auto injector = std::make_unique<PortalInjector>(studio);
    PortalInjector *portalInjector = injector.get();
    injector->setKeyMode(KeyMode::Positions); // key codes, as the waiting client sends
    injector->prepare();
    waitUntil([&] { return portalInjector->isStarted(); }, 5000);
    if (!portalInjector->isStarted()) {
        std::fprintf(stderr, "portal_bench: the session did not start\n");
        return 1;
    }
    KeyInjectorService receiver(std::move(injector), {0, QHostAddress(QHostAddress::LocalHost)});
    receiver.setSenderCheck([](const QHostAddress &) { return true; });
    bool listening = false;
    [](KeyInjectorService &r, bool &out) -> QCoro::Task<> {
        co_await r.start();
        out = true;
    }(receiver, listening);
    waitUntil([&] { return listening; }, 2000);

    WaitingClient waiting(client, QStringLiteral("/org/freedesktop/portal/desktop/session/bench/client"));

    std::printf("portal_bench: %d keys per round, %d rounds, portal answers after %d..%d us\n", keys, rounds, delayUs,
                2 * delayUs);
    Figures studioFigures;
    Figures clientFigures;
    const int latencyKeys = std::max(1, keys / 5);
    for (int round = 0; round < rounds; ++round) {
        measureLatency(portal, receiver.localPort(), latencyKeys, studioFigures);
        measureLatency(portal, waiting.port(), latencyKeys, clientFigures);
        measureRate(portal, receiver.localPort(), keys, studioFigures);
        measureRate(portal, waiting.port(), keys, clientFigures);
    }
    print("studio", studioFigures);
    print("waiting client", clientFigures);
    const double studioP50 = percentile(studioFigures.latencyUs, 0.5);
    const double clientP50 = percentile(clientFigures.latencyUs, 0.5);
    const double studioRate = percentile(studioFigures.keysPerSecond, 0.5);
    const double clientRate = percentile(clientFigures.keysPerSecond, 0.5);
    if (clientP50 > 0 && studioRate > 0)
        std::printf("studio / client: latency p50 %.2fx, time per key %.2fx\n", studioP50 / clientP50,
                    clientRate / studioRate);

    std::fflush(stdout);
    // The connections end before their bus does.
    receiver.dispose();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    daemon.terminate();
    daemon.waitForFinished(2000);
    return 0;
}
