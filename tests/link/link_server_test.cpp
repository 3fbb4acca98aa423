/*
 * Drives a LinkServer through real TCP connections on the loopback address, with RawPhone playing
 * the phone byte by byte and a QSignalSpy recording each link announcement. A typical test starts
 * the server, links a phone with a hello line, starts one or more calls without waiting for them,
 * reads the request at the phone, sends a reply and then checks the call's outcome. The server,
 * the spy, the phones and a temporary directory are fixture members, rebuilt around each test.
 * Server and test share one event loop, so progress depends on the waiting macros that run it; the
 * connection flood alone has its own thread.
 */
#include "link_test_support.h"

#include "domain/format_error.h"
#include "link/link_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zentile;
using link::LinkServer;
using link::testing::ManualReplyClock;
using link::testing::Outcome;
using link::testing::RawPhone;
using link::testing::secretOf;
using link::testing::testOptions;
using link::testing::track;
using namespace std::chrono_literals;

namespace {

// Every message logged while a test runs with all link logging on.
QStringList s_logged;
// Qt takes a plain function pointer as message handler, so nothing can be captured and the
// messages go to a static list. Tests that install the handler clear the list first, because it
// outlives each test.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_logged.append(message);
}

// Serves as the putLayer input, as part of the expected putLayer request and as the expected
// getLayer value. Two of these are compared as exact text, so the key order, the explicit nulls
// and the absence of spaces must match what the serializer writes.
const QByteArray kLayerDocument =
    R"({"schemaVersion":2,"id":"media","displayName":"Media","columns":2,"rows":1,"keys":[{"type":"key","colSpan":1,"rowSpan":1,"label":"Play","subLabel":null,"action":{"type":"consumer","usageId":205},"backgroundColorValue":null,"labelColorValue":null,"icon":null}]})";

// The server's answer to an accepted hello, without its line ending. It carries this machine's
// host name, looked up at run time so that the expected bytes hold on whatever host runs the
// tests.
QByteArray helloReply()
{
    domain::Json reply = domain::Json::object();
    reply["ok"] = true;
    reply["name"] = QHostInfo::localHostName().toStdString();
    return QByteArray::fromStdString(reply.dump());
}

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data supplies rows. One object serves the whole run, so state passes between tests unless
// cleanup() resets it.
class LinkServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and around every data
    // row too.
    void init();
    void cleanup();

    void startAnnouncesAndShowsPayload();
    void startFailsWhenPortTaken();
    void hello_data();
    void hello();
    void silentHelloIsClosed();
    void linkStaysUntilNewHelloPasses_data();
    void linkStaysUntilNewHelloPasses();
    void connectionsInHelloAreCapped();
    void phoneLinksDuringSingleAddressFlood();
    void twoHellosAtOnceKeepTheLater();
    void repliesOnLink_data();
    void repliesOnLink();
    void callsGoOneAtATime();
    void timeoutAndLateReply();
    void howTheLinkEnded_data();
    void howTheLinkEnded();
    void waitInChainDoesNotCount();
    void lineWithoutRequestIsIgnored();
    void phoneThatStopsReadingEndsTheLink();
    void heartbeat_data();
    void heartbeat();
    void dropLink();
    void dropLinkWithoutPhone();
    void regenerateSecret();
    void commands_data();
    void commands();
    void notLinked();
    void stopDropsLinkSilently();
    void stopClosesConnectionsInHello();

private:
    // Replaces m_server and m_spy, then waits until the server listens. Tests that need other
    // limits or time-outs change a copy of testOptions() and pass it here.
    void startServer(LinkServer::Options options);
    void startServer() { startServer(testOptions(m_dir->path())); }
    // Links a new raw phone; nullptr (and a failed test) when that does not work.
    RawPhone *linkPhone(const QString &secret = {});
    // Returns a phone that is connected but has not said hello, or nullptr when the connection
    // does not come about in time. m_phones owns it; the pointer holds until cleanup().
    RawPhone *connectPhone();
    // A connection that says nonsense and waits until the server has closed it: every
    // event the server had before it has then been handled.
    bool roundTrip();
    // The argument of each linkChanged signal since startServer(), oldest first. Starting gives
    // false and a first link true, so a linked server shows {false, true}.
    QList<bool> announced() const;
    // Starts the call that a command name in the test table stands for and returns at once; the
    // outcome fills in as the event loop runs.
    std::shared_ptr<Outcome> runCommand(const QString &command);

    // Holds the server's files, among them link_secret. A new directory for each test keeps one
    // test's secret from reaching the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LinkServer> m_server;
    std::unique_ptr<QSignalSpy> m_spy;
    // Held through unique_ptr so that the RawPhone pointers handed to tests stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<RawPhone>> m_phones;
};

void LinkServerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after failed tests too, so any of these may still be null; reset() accepts that. The
// directory goes last because the server was given paths inside it.
void LinkServerTest::cleanup()
{
    m_phones.clear();
    m_spy.reset();
    m_server.reset();
    m_dir.reset();
    // Coroutines still waiting on the connections just destroyed are resumed from the event
    // loop and end there: let them finish before the next test or the exit.
    QCoreApplication::sendPostedEvents();
}

void LinkServerTest::startServer(LinkServer::Options options)
{
    m_server = std::make_unique<LinkServer>(std::move(options));
    // The spy must exist before start() runs: starting already announces false, and the tests
    // count that first entry.
    m_spy = std::make_unique<QSignalSpy>(m_server.get(), &LinkServer::linkChanged);
    const auto started = track(m_server->start());
    QTRY_VERIFY(started->finished);
    QCOMPARE(started->result, QStringLiteral("ok"));
    QVERIFY(m_server->serverPort() != 0);
}

// Stores the phone in m_phones before connecting, so it is owned even when the wait fails.
// qWaitFor runs the event loop meanwhile, which the connection needs to make progress.
RawPhone *LinkServerTest::connectPhone()
{
    m_phones.push_back(std::make_unique<RawPhone>());
    RawPhone *phone = m_phones.back().get();
    phone->connectTo(m_server->serverPort());
    if (!QTest::qWaitFor([&] { return phone->isConnected(); }))
        return nullptr;
    return phone;
}

// An empty secret means the server's current one. Waiting for isLinked() alone would not do: when
// another phone is already linked it is true from the start, so the phone must also have received
// its hello reply. That reply stays in lines() as entry 0, which is why tests wait for a size of 2
// to see the first request, found at index 1.
RawPhone *LinkServerTest::linkPhone(const QString &secret)
{
    RawPhone *phone = connectPhone();
    if (!phone)
        return nullptr;
    phone->send(RawPhone::hello(secret.isEmpty() ? secretOf(*m_server) : secret));
    if (!QTest::qWaitFor([&] { return m_server->isLinked() && phone->lines().size() == 1; }))
        return nullptr;
    return phone;
}

// Uses a line that is not JSON, which the server answers by closing without a reply. The probe is
// a local, so it never joins m_phones and is gone when the method returns.
bool LinkServerTest::roundTrip()
{
    RawPhone probe;
    probe.connectTo(m_server->serverPort());
    if (!QTest::qWaitFor([&] { return probe.isConnected(); }))
        return false;
    probe.send("not a hello\n");
    return QTest::qWaitFor([&] { return probe.isClosed(); });
}

// A QSignalSpy is a list of argument lists, one per emission; linkChanged's first argument is the
// one kept.
QList<bool> LinkServerTest::announced() const
{
    QList<bool> values;
    for (const QList<QVariant> &args : *m_spy)
        values.append(args.at(0).toBool());
    return values;
}

// The ids used here have to match the request bytes expected in commands_data(). A name that is
// not listed aborts the run through qFatal, so a typing error in the table cannot pass as a test
// that did nothing.
std::shared_ptr<Outcome> LinkServerTest::runCommand(const QString &command)
{
    if (command == QLatin1String("listLayers"))
        return track(m_server->listLayers());
    if (command == QLatin1String("getLayer"))
        return track(m_server->getLayer(QStringLiteral("media")));
    // Parsing the document first and letting the server write it out again makes the putLayer row
    // check both directions of the conversion.
    if (command == QLatin1String("putLayer"))
        return track(m_server->putLayer(domain::LayerDefinition::fromJsonText(kLayerDocument.toStdString())));
    if (command == QLatin1String("deleteLayer"))
        return track(m_server->deleteLayer(QStringLiteral("custom_1")));
    if (command == QLatin1String("setActiveLayer"))
        return track(m_server->setActiveLayer(QStringLiteral("media")));
    if (command == QLatin1String("setLayerHidden"))
        return track(m_server->setLayerHidden(QStringLiteral("media"), true));
    // No command of the protocol has this name: it is the table's way to ask for setLayerHidden
    // with false.
    if (command == QLatin1String("setLayerShown"))
        return track(m_server->setLayerHidden(QStringLiteral("media"), false));
    qFatal("unknown command in test table");
}

void LinkServerTest::startAnnouncesAndShowsPayload()
{
    startServer();
    QCOMPARE(announced(), QList<bool>{false});
    // The payload must match from start to end: host, port and secret in this order, the secret
    // being exactly 16 lower-case hex digits.
    const QRegularExpression pattern(QStringLiteral("^zentile://link\\?host=([^&]+)&port=(\\d+)&secret=([0-9a-f]{16})$"));
    const QRegularExpressionMatch match = pattern.match(m_server->qrPayload());
    QVERIFY2(match.hasMatch(), qPrintable(m_server->qrPayload()));
    // Without a LAN address the payload still has a host, 0.0.0.0.
    QCOMPARE(match.captured(1), m_server->lanIp().value_or(QStringLiteral("0.0.0.0")));
    QCOMPARE(match.captured(2).toUInt(), uint(m_server->serverPort()));
    QFile file(m_dir->filePath(QStringLiteral("link_secret")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so it must hold the 16 digits and nothing else, not even a line
    // ending.
    QCOMPARE(QString::fromUtf8(file.readAll()), match.captured(3));

    // A second start changes nothing and announces nothing.
    const quint16 port = m_server->serverPort();
    // waitFor runs an event loop until the coroutine ends. No outcome is recorded here since only
    // the unchanged port and announcements matter.
    QCoro::waitFor(m_server->start());
    QCOMPARE(m_server->serverPort(), port);
    QCOMPARE(announced(), QList<bool>{false});
    QVERIFY(!m_server->isLinked());
}

// Takes a port with the first server and asks a second one for the same number. The failure must
// come back as an error of start(), leave the second server without port or payload, and not keep
// a later start() on the same object from working.
void LinkServerTest::startFailsWhenPortTaken()
{
    startServer();
    LinkServer::Options options = testOptions(m_dir->path());
    options.port = m_server->serverPort();
    LinkServer second(options);
    QSignalSpy spy(&second, &LinkServer::linkChanged);
    QSignalSpy listening(&second, &LinkServer::listeningChanged);
    const auto started = track(second.start());
    QTRY_VERIFY(started->finished);
    QVERIFY2(started->result.startsWith(QLatin1String("error:")), qPrintable(started->result));
    QCOMPARE(second.serverPort(), quint16(0));
    QCOMPARE(spy.count(), 0);
    // It says why, and offers no payload: a QR code must never name port 0.
    QVERIFY(!second.isListening());
    QCOMPARE(second.listenError(),
             std::optional<QString>(QStringLiteral("port %1 is used by another program").arg(options.port)));
    // listeningChanged is emitted for the failed attempt too, which lets a listener pick up
    // listenError(). linkChanged stays quiet until a start succeeds.
    QCOMPARE(listening.count(), 1);
    QCOMPARE(second.qrPayload(), QString());

    // Once the other program lets go of the port, a retry listens.
    m_server.reset();
    const auto retried = track(second.start());
    QTRY_VERIFY(retried->finished);
    QCOMPARE(retried->result, QStringLiteral("ok"));
    QVERIFY(second.isListening());
    QCOMPARE(second.listenError(), std::nullopt);
    QCOMPARE(listening.count(), 2);
    QCOMPARE(second.serverPort(), options.port);
    QVERIFY2(second.qrPayload().contains(QStringLiteral("&port=%1&").arg(options.port)), qPrintable(second.qrPayload()));
    QCOMPARE(spy.count(), 1);
}

// The rows fall into three groups. A good hello is answered and linked. A JSON object with the
// wrong command or without the right secret gets bad_secret and is closed. Input that does not
// parse as a JSON object, and a device of the wrong type, are closed with no reply at all.
void LinkServerTest::hello_data()
{
    QTest::addColumn<QByteArray>("bytes"); // %SECRET% stands for the server's secret
    QTest::addColumn<QByteArray>("reply"); // empty: none
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("device"); // null: none

    const QByteArray refused = R"({"ok":false,"error":"bad_secret"})";
    // The line ending is a separate literal joined to the raw string, because a raw string would
    // keep \n as two characters.
    QTest::newRow("accepted with device") << QByteArray(R"({"cmd":"hello","secret":"%SECRET%","device":"Pixel 8"})" "\n")
                                          << helloReply() << true << QStringLiteral("Pixel 8");
    QTest::newRow("accepted without device") << QByteArray(R"({"cmd":"hello","secret":"%SECRET%"})" "\n")
                                             << helloReply() << true << QString();
    QTest::newRow("accepted with null device, CR LF")
        << QByteArray(R"({"cmd":"hello","secret":"%SECRET%","device":null})" "\r\n") << helloReply() << true << QString();
    // A lone CR must end the line by itself: nothing follows it, so a server waiting for an LF
    // would never answer. The keys are also in another order than in the rows above.
    QTest::newRow("accepted, ended by a lone CR")
        << QByteArray(R"({"device":"Tab","secret":"%SECRET%","cmd":"hello"})" "\r") << helloReply() << true
        << QStringLiteral("Tab");
    QTest::newRow("wrong secret") << QByteArray(R"({"cmd":"hello","secret":"0000000000000000","device":"x"})" "\n")
                                  << refused << false << QString();
    QTest::newRow("secret missing") << QByteArray(R"({"cmd":"hello"})" "\n") << refused << false << QString();
    QTest::newRow("secret not a string") << QByteArray(R"({"cmd":"hello","secret":1234})" "\n") << refused << false
                                         << QString();
    QTest::newRow("other command") << QByteArray(R"({"cmd":"ping","secret":"%SECRET%"})" "\n") << refused << false
                                   << QString();
    QTest::newRow("not JSON") << QByteArray("hello there\n") << QByteArray() << false << QString();
    // The right secret inside broken JSON: text from a parse error could quote the input, and
    // hello() checks that the secret does not get into the log that way.
    QTest::newRow("secret in an unterminated string")
        << QByteArray(R"({"cmd":"hello","secret":"%SECRET%)" "\n") << QByteArray() << false << QString();
    QTest::newRow("JSON array") << QByteArray(R"(["hello","%SECRET%"])" "\n") << QByteArray() << false << QString();
    QTest::newRow("device not a string") << QByteArray(R"({"cmd":"hello","secret":"%SECRET%","device":42})" "\n")
                                         << QByteArray() << false << QString();
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an ordinary "(" and cannot continue it, so
    // the line is not valid text although the secret is right.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"cmd\":\"hello\",\"secret\":\"%SECRET%\",\"device\":\"\xC3\x28\"}\n")
                                   << QByteArray() << false << QString();
    // 71,680 bytes without a line ending. No line ever completes and the hello time-out is 60 s,
    // so only a limit on the length can close this connection in the time the test waits.
    QTest::newRow("endless hello") << QByteArray(70 * 1024, 'x') << QByteArray() << false << QString();
}

// Sends one row's bytes as the first thing on a new connection, then checks both sides: what the
// phone received and whether it was closed, and what the server reports and announces.
void LinkServerTest::hello()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, reply);
    QFETCH(bool, linked);
    QFETCH(QString, device);

    LinkServer::Options options = testOptions(m_dir->path());
    options.helloTimeout = 60s; // a refused hello must be closed for its own reason
    startServer(options);
    RawPhone *phone = connectPhone();
    QVERIFY(phone);
    // Whatever the hello holds, the secret never reaches the log.
    s_logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    // The guard also runs when a failing check returns early; otherwise the handler and the filter
    // rule would stay in force for the tests that follow.
    const auto restoreLogging = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    const QString secret = secretOf(*m_server);
    // The secret is known only once the server has started, so the table carries a placeholder
    // that is filled in here.
    phone->send(QByteArray(bytes).replace("%SECRET%", secret.toUtf8()));
    if (linked) {
        QTRY_VERIFY(m_server->isLinked());
        QTRY_COMPARE(phone->lines(), QList<QByteArray>{reply});
        // A null QString in the table means that no device name is expected. Comparing has_value()
        // first separates "no name" from an empty name, which value_or() below would make equal.
        QCOMPARE(m_server->deviceName().has_value(), !device.isNull());
        QCOMPARE(m_server->deviceName().value_or(QString()), device);
        QCOMPARE(m_server->peerAddress(), std::optional<QString>(QStringLiteral("127.0.0.1")));
        QCOMPARE(announced(), (QList<bool>{false, true}));
        QVERIFY(!phone->isClosed());
    } else {
        QTRY_VERIFY(phone->isClosed());
        QCOMPARE(phone->lines(), reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply});
        QVERIFY(!m_server->isLinked());
        QCOMPARE(m_server->deviceName(), std::nullopt);
        QCOMPARE(announced(), QList<bool>{false});
    }
    // Without a recorded message the loop below would pass without having checked anything.
    QVERIFY(!s_logged.isEmpty());
    for (const QString &message : std::as_const(s_logged))
        QVERIFY2(!message.contains(secret), qPrintable(message));
}

// A connection that sends nothing is closed after helloTimeout, with no reply line. The 2 s limit
// leaves ample room above the 100 ms for a slow machine.
void LinkServerTest::silentHelloIsClosed()
{
    LinkServer::Options options = testOptions(m_dir->path());
    options.helloTimeout = 100ms;
    startServer(options);
    RawPhone *phone = connectPhone();
    QVERIFY(phone);
    QTRY_VERIFY_WITH_TIMEOUT(phone->isClosed(), 2000);
    QVERIFY(phone->lines().isEmpty());
    QVERIFY(!m_server->isLinked());
}

// A replacement is announced as a second true with no false between, since the server is never
// without a link. A newcomer that fails adds no announcement.
void LinkServerTest::linkStaysUntilNewHelloPasses_data()
{
    QTest::addColumn<QString>("newcomer"); // "links", "refused" or "silent"
    QTest::addColumn<QList<bool>>("announcements");
    QTest::newRow("newcomer links and replaces the link") << QStringLiteral("links") << QList<bool>{false, true, true};
    QTest::newRow("refused newcomer leaves the link") << QStringLiteral("refused") << QList<bool>{false, true};
    QTest::newRow("silent newcomer leaves the link") << QStringLiteral("silent") << QList<bool>{false, true};
}

// Keeps a call waiting on the first phone while a second one connects. That call shows whose
// connection is the link: it ends with not_linked when the newcomer takes over, and still accepts
// the first phone's reply when the newcomer fails.
void LinkServerTest::linkStaysUntilNewHelloPasses()
{
    QFETCH(QString, newcomer);
    QFETCH(QList<bool>, announcements);

    LinkServer::Options options = testOptions(m_dir->path());
    // Closes the silent newcomer. The first phone has passed its hello, so this time no longer
    // applies to it.
    options.helloTimeout = 200ms;
    startServer(options);
    RawPhone *first = linkPhone();
    QVERIFY(first);
    const auto waiting = track(m_server->setActiveLayer(QStringLiteral("media")));
    // The hello reply and the request: the call has gone out before the newcomer appears.
    QTRY_COMPARE(first->lines().size(), 2);

    s_logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const auto restoreLogging = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });

    RawPhone *second = connectPhone();
    QVERIFY(second);
    const QString wrongSecret = QStringLiteral("ffffffffffffffff");
    if (newcomer == QLatin1String("links")) {
        second->send(RawPhone::hello(secretOf(*m_server), QStringLiteral("Second")));
        QTRY_COMPARE(m_server->deviceName(), std::optional<QString>(QStringLiteral("Second")));
        // The replaced link goes, and its waiting call with it.
        QTRY_VERIFY(first->isClosed());
        QTRY_VERIFY(waiting->finished);
        QCOMPARE(waiting->result, QStringLiteral("link:not_linked"));
    } else {
        // The silent case sends nothing and reaches the same wait; there the hello time-out does
        // the closing.
        if (newcomer == QLatin1String("refused"))
            second->send(RawPhone::hello(wrongSecret));
        QTRY_VERIFY(second->isClosed());
        // The first phone is still the link and still answers.
        QVERIFY(m_server->isLinked());
        QVERIFY(!first->isClosed());
        first->send("{\"ok\":true}\n");
        QTRY_VERIFY(waiting->finished);
        QCOMPARE(waiting->result, QStringLiteral("ok"));
    }
    QCOMPARE(announced(), announcements);
    if (newcomer == QLatin1String("refused")) {
        // The refusal is logged with the address it came from, never with what was sent.
        QVERIFY2(!s_logged.filter(QStringLiteral("hello refused from 127.0.0.1")).isEmpty(), qPrintable(s_logged.join('\n')));
        for (const QString &message : std::as_const(s_logged))
            QVERIFY2(!message.contains(wrongSecret), qPrintable(message));
    }
}

// At most 8 connections may be waiting in their hello. When one more comes, the oldest gives up
// its place, and the established link is not counted among them.
void LinkServerTest::connectionsInHelloAreCapped()
{
    LinkServer::Options options = testOptions(m_dir->path());
    options.helloTimeout = 60s; // only the cap may close the silent ones
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);

    // A flood of connections that never say hello.
    constexpr int kFlood = 40;
    std::vector<std::unique_ptr<RawPhone>> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(std::make_unique<RawPhone>());
        flood.back()->connectTo(m_server->serverPort());
    }
    // Counts afresh on each call, so QTRY_COMPARE sees connections close while it runs the event
    // loop. With 40 opened and 8 kept, it settles at 32.
    const auto closedCount = [&] {
        return std::count_if(flood.begin(), flood.end(), [](const auto &f) { return f->isClosed(); });
    };
    // All but the newest 8 are closed, each as the next one comes.
    QTRY_COMPARE(closedCount(), kFlood - 8);
    // Counting the server's child sockets shows that closed connections are also deleted, not
    // merely disconnected: 9 objects remain out of 41 connections.
    QTRY_COMPARE(m_server->findChildren<QTcpSocket *>().size(), 8 + 1); // 8 in their hello, the link
    for (int i = kFlood - 8; i < kFlood; ++i)
        QVERIFY2(!flood[size_t(i)]->isClosed(), qPrintable(QString::number(i)));
    // The flood did not touch the link.
    QVERIFY(m_server->isLinked());
    QVERIFY(!phone->isClosed());

    // A phone that says its hello at once links while the flood holds its 8 places.
    RawPhone *newcomer = linkPhone();
    QVERIFY(newcomer);
    QTRY_VERIFY(phone->isClosed());
    // The newcomer replaced the first phone, hence a second true; the 40 silent connections
    // announced nothing.
    QCOMPARE(announced(), (QList<bool>{false, true, true}));
}

namespace {

// Connects to 127.0.0.1:port from 127.0.0.2 about 4,000 times a second, on its own thread,
// and leaves each connection silent. (Faster, it only fills the system's listen queue, and
// every connect then waits a second for its retry.) A connection the server closes is reset
// at once, so that the server keeps no TIME_WAIT for it, which a later connect could meet.
class ConnectFlood
{
public:
    explicit ConnectFlood(quint16 port)
        : m_thread([this, port] { run(port); })
    {
    }
    // The flag must be set before join(), or the loop would not end and join() would wait for
    // good. Joining is required: destroying a std::thread that is still joinable terminates the
    // program.
    ~ConnectFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    // Read by the test while the flood thread counts, hence the atomic.
    int connects() const { return m_connects; }

private:
    // Upper limit on the descriptors held open at once. When it is reached, the oldest connection
    // is reset before a new one is made.
    static constexpr size_t kHeld = 256;

    static void reset(int fd)
    {
        // Linger switched on with a time of 0 makes close() send a reset and drop the connection
        // at once, instead of the usual orderly shutdown that can leave a TIME_WAIT behind.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd);
    }

    // The thread's body. Each descriptor is either closed right away when bind or connect fails,
    // or put into `held`, from where it is reset exactly once: when the server closes it, when it
    // is the oldest of a full list, or at the end.
    void run(quint16 port)
    {
        std::vector<pollfd> held;
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!m_stop) {
            // Those the server closed.
            if (!held.empty() && ::poll(held.data(), held.size(), 0) > 0) {
                // The predicate does the closing as well as the choosing. That works because
                // erase_if applies it once to each element, so no descriptor is closed twice. The
                // poll before it has a time-out of 0 and never holds up the pace.
                std::erase_if(held, [](const pollfd &p) {
                    if (p.revents == 0)
                        return false;
                    reset(p.fd);
                    return true;
                });
            }
            if (held.size() >= kHeld) {
                reset(held.front().fd);
                held.erase(held.begin());
            }
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // No more descriptors, for instance: the flood ends early, but the loop after it still
            // resets what is held.
            if (fd < 0)
                break;
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0
                || ::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
                ::close(fd);
                // A failed attempt is not counted; the pause keeps a lasting failure from turning
                // into a busy loop.
                std::this_thread::sleep_for(1ms);
                continue;
            }
            ++m_connects;
            // POLLRDHUP reports that the server has closed its end. A reset shows up as POLLERR or
            // POLLHUP, which poll() reports without being asked.
            held.push_back({fd, POLLIN | POLLRDHUP, 0});
            // 1 s / 250 µs gives the 4,000 connections a second as an upper bound; the calls
            // themselves make it somewhat fewer.
            std::this_thread::sleep_for(250us);
        }
        for (const pollfd &p : held)
            reset(p.fd);
    }

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connects = 0;
    // Must stay the last member. Members are initialised in the order of their declaration, and
    // the thread starts running at once, so m_stop and m_connects have to be ready before it.
    std::thread m_thread;
};

} // namespace

// Runs the event loop without pause, as the studio's does (QTest::qWait sleeps between
// turns, and a flood would then fill the listen queue), until `done` or `timeout`.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // A nested loop handles socket events as they come, while a 1 ms timer looks at the condition.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is the timer's context object: when the function returns early, the loop is
    // destroyed and a pending time-out can no longer fire on it.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    // A condition that already holds returns without entering the loop, so no event is handled in
    // that case.
    if (!done())
        loop.exec();
    // Asked once more instead of remembering why the loop ended, so a condition that came true
    // just at the time-out still counts.
    return done();
}

// Links a phone 20 times in a row while another address keeps filling the places in hello. The
// phone must keep its place although connections that came later than its own would otherwise push
// it out.
void LinkServerTest::phoneLinksDuringSingleAddressFlood()
{
    LinkServer::Options options = testOptions(m_dir->path());
    options.helloTimeout = 60s; // only the cap may close the silent ones
    startServer(options);
    const QString secret = secretOf(*m_server);
    ConnectFlood flood(m_server->serverPort());
    // More than 100 connections have passed through the 8 places before the first phone tries, so
    // the rounds meet a flood in full swing.
    QVERIFY(spinUntil([&] { return flood.connects() > 100; }, 5s));
    const int connectsBefore = flood.connects();
    QElapsedTimer clock;
    clock.start();

    // Each time, the phone says its hello 20 ms after connecting, while the flood goes on.
    constexpr int kRounds = 20;
    int linked = 0;
    for (int round = 0; round < kRounds; ++round) {
        // After the first round isLinked() may still be true from the round before, so a changed
        // linkId() is what proves a new link.
        const quint64 before = m_server->linkId();
        RawPhone phone;
        phone.connectTo(m_server->serverPort());
        // A phone that cannot connect is simply not counted, which the final comparison with
        // kRounds then reports.
        if (!spinUntil([&] { return phone.isConnected(); }, 2s))
            continue;
        // A condition that never holds makes this a plain wait with the event loop running. At up
        // to 4,000 connections a second, about 80 arrive in 20 ms, ten times the 8 places.
        spinUntil([] { return false; }, 20ms);
        phone.send(RawPhone::hello(secret));
        if (spinUntil([&] { return m_server->linkId() != before && phone.lines().size() == 1; }, 3s))
            ++linked;
    }
    // The flood filled the places in hello many times over while the phone linked.
    const int connects = flood.connects() - connectsBefore;
    qInfo("%d connects from one address in %lld ms", connects, qint64(clock.elapsed()));
    // More than 160 connections over the 20 rounds, on average over 8 a round. With fewer, the
    // flood would not have filled the places and the test would prove nothing.
    QVERIFY2(connects > 8 * kRounds, qPrintable(QString::number(connects)));
    QCOMPARE(linked, kRounds);
}

// Two connections are in their hello at the same time and both give the right secret. The one that
// passes later becomes the link, and the other is closed although it had linked first.
void LinkServerTest::twoHellosAtOnceKeepTheLater()
{
    startServer();
    RawPhone *early = connectPhone();
    RawPhone *late = connectPhone();
    QVERIFY(early && late);
    // Both are accepted (neither drops a link), then both hellos succeed.
    QTRY_COMPARE(m_server->findChildren<QTcpSocket *>().size(), 2);
    // Waiting for the name after each hello fixes the order in which they pass; sent together,
    // either one could be handled last.
    early->send(RawPhone::hello(secretOf(*m_server), QStringLiteral("early")));
    QTRY_COMPARE(m_server->deviceName(), std::optional<QString>(QStringLiteral("early")));
    late->send(RawPhone::hello(secretOf(*m_server), QStringLiteral("late")));
    QTRY_COMPARE(m_server->deviceName(), std::optional<QString>(QStringLiteral("late")));
    QTRY_VERIFY(early->isClosed());
    QCOMPARE(announced(), (QList<bool>{false, true, true}));

    // Only the later connection answers requests now.
    const auto call = track(m_server->deleteLayer(QStringLiteral("x")));
    QTRY_COMPARE(late->lines().size(), 2);
    // The made-up error code can only come from this phone, so finding it in the outcome shows
    // which connection the reply was taken from.
    late->send("{\"ok\":false,\"error\":\"from_late\"}\n");
    QTRY_VERIFY(call->finished);
    QCOMPARE(call->result, QStringLiteral("link:from_late"));
}

// Covers how a reply line may end and what a bad one does. A complete line that is not a JSON
// object fails only its call, since it still counts as that request's reply. Bytes that are not
// UTF-8 or a line over the limit end the link as well.
void LinkServerTest::repliesOnLink_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<QString>("result"); // prefix of the outcome
    QTest::addColumn<bool>("linkStays");

    QTest::newRow("LF") << QByteArray("{\"ok\":true}\n") << false << QStringLiteral("ok") << true;
    QTest::newRow("CR LF") << QByteArray("{\"ok\":true}\r\n") << false << QStringLiteral("ok") << true;
    QTest::newRow("lone CR") << QByteArray("{\"ok\":true}\r") << false << QStringLiteral("ok") << true;
    // The closing of the connection ends this line in place of a line ending. The call still
    // succeeds, while the link is over.
    QTest::newRow("last line at end of stream") << QByteArray("{\"ok\":true}") << true << QStringLiteral("ok") << false;
    QTest::newRow("not JSON") << QByteArray("ok!\n") << false << QStringLiteral("format:") << true;
    QTest::newRow("JSON array") << QByteArray("[true]\n") << false << QStringLiteral("format:") << true;
    QTest::newRow("invalid UTF-8 ends the link")
        << QByteArray("{\"ok\":true,\"x\":\"\xC3\x28\"}\n") << false << QStringLiteral("link:not_linked") << false;
    // 18 + 200 + 2 = 220 bytes before the line ending, above the 128 that the test allows.
    QTest::newRow("line above the limit ends the link")
        << (QByteArray("{\"ok\":true,\"pad\":\"") + QByteArray(200, 'p') + "\"}\n") << false
        << QStringLiteral("link:not_linked") << false;
}

// Answers one request with a row's bytes and checks the call, then the link. The expected outcome
// is a prefix, because the text after "format:" is not part of the table.
void LinkServerTest::repliesOnLink()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closeAfter);
    QFETCH(QString, result);
    QFETCH(bool, linkStays);

    LinkServer::Options options = testOptions(m_dir->path());
    options.maxLineBytes = 128;
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto call = track(m_server->setActiveLayer(QStringLiteral("media")));
    QTRY_COMPARE(phone->lines().size(), 2);
    phone->send(reply);
    if (closeAfter)
        phone->close();
    QTRY_VERIFY(call->finished);
    QVERIFY2(call->result.startsWith(result), qPrintable(call->result));
    if (linkStays) {
        QVERIFY(m_server->isLinked());
        QCOMPARE(announced(), (QList<bool>{false, true}));
    } else {
        // The call may finish before the server has ended the link, as in the end-of-stream row,
        // so this waits instead of checking at once.
        QTRY_VERIFY(!m_server->isLinked());
        QCOMPARE(announced(), (QList<bool>{false, true, false}));
        QTRY_VERIFY(phone->isClosed());
    }
}

// Starts two calls back to back. Replies carry no id and are matched by order alone, so the second
// request may be written only once the first has its reply. The two replies differ, ok and an
// error, so a mix-up would show.
void LinkServerTest::callsGoOneAtATime()
{
    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto first = track(m_server->deleteLayer(QStringLiteral("custom_1")));
    const auto second = track(m_server->setActiveLayer(QStringLiteral("media")));
    QTRY_COMPARE(phone->lines().size(), 2);
    QCOMPARE(phone->lines().at(1), QByteArray(R"({"cmd":"deleteLayer","id":"custom_1"})"));
    // The second request is not written while the first waits for its reply: after a
    // round trip through the server, still only the first has come.
    QVERIFY(roundTrip());
    QCOMPARE(phone->lines().size(), 2);
    QVERIFY(!first->finished && !second->finished);

    phone->send("{\"ok\":true}\n");
    QTRY_COMPARE(phone->lines().size(), 3);
    QCOMPARE(phone->lines().at(2), QByteArray(R"({"cmd":"setActiveLayer","id":"media"})"));
    QTRY_VERIFY(first->finished);
    QCOMPARE(first->result, QStringLiteral("ok"));
    QVERIFY(!second->finished);
    phone->send("{\"ok\":false,\"error\":\"second\"}\n");
    QTRY_VERIFY(second->finished);
    QCOMPARE(second->result, QStringLiteral("link:second"));
}
void LinkServerTest::timeoutAndLateReply()
{
    LinkServer::Options options = testOptions(m_dir->path());
    // Short, so that the unanswered request runs out quickly. The phone that links again later is
    // under the same limit and has to answer within it.
    options.replyTimeout = 100ms;
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);

    const auto unanswered = track(m_server->setActiveLayer(QStringLiteral("a")));
    const auto queued = track(m_server->setActiveLayer(QStringLiteral("b")));
    QTRY_VERIFY(unanswered->finished);
    // The checks on the link that follow do not wait: by the time the caller learns of the
    // time-out, the link must already be down and announced.
    QCOMPARE(unanswered->result, QStringLiteral("link:timeout"));
    QCOMPARE(unanswered->message, QStringLiteral("The phone didn't answer in time."));
    // Replies carry no id: after a time-out the order cannot be trusted, so the link ends
    // and the request queued behind it is never sent.
    QVERIFY(!m_server->isLinked());
    QCOMPARE(announced(), (QList<bool>{false, true, false}));
    QTRY_VERIFY(queued->finished);
    QCOMPARE(queued->result, QStringLiteral("link:not_linked"));
    QTRY_VERIFY(phone->isClosed());
    QCOMPARE(phone->lines().size(), 2);

    // The phone links again and works as before.
    RawPhone *again = linkPhone();
    QVERIFY(again);
    const auto next = track(m_server->setActiveLayer(QStringLiteral("c")));
    QTRY_COMPARE(again->lines().size(), 2);
    again->send("{\"ok\":true}\n");
    QTRY_VERIFY(next->finished);
    QCOMPARE(next->result, QStringLiteral("ok"));
}
// The request under way names the cause, and lastLinkEnd() reports it separately. The enum goes
// through the table as an int and is cast back in the test.
void LinkServerTest::howTheLinkEnded_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result"); // of the request under way
    QTest::addColumn<int>("end");
    QTest::newRow("the phone closes the connection")
        << "close" << "link:link_closed" << int(link::LinkEnd::PhoneClosed);
    QTest::newRow("the phone stops answering") << "silent" << "link:timeout" << int(link::LinkEnd::StoppedAnswering);
    QTest::newRow("the user unlinks") << "unlink" << "link:not_linked" << int(link::LinkEnd::Dropped);
}

// A layer is on its way to the phone when the link ends: the call says how, and so does
// the server until a phone links again.
void LinkServerTest::howTheLinkEnded()
{
    QFETCH(QString, how);
    QFETCH(QString, result);
    QFETCH(int, end);
    LinkServer::Options options = testOptions(m_dir->path());
    // Only the silent row is meant to run into this; the other two end the link first.
    options.replyTimeout = 300ms;
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    // Empty while a phone is linked, and empty again once the next one links.
    QCOMPARE(m_server->lastLinkEnd(), std::nullopt);

    domain::LayerDefinition layer;
    layer.id = "custom_1";
    layer.displayName = "Mine";
    const auto push = track(m_server->putLayer(layer));
    const auto queued = track(m_server->setActiveLayer(QStringLiteral("custom_1")));
    QTRY_COMPARE(phone->lines().size(), 2);
    // The silent row takes neither branch: the phone just does not answer and the reply time-out
    // ends the link.
    if (how == QLatin1String("close"))
        phone->close();
    else if (how == QLatin1String("unlink"))
        track(m_server->dropLink());
    QTRY_VERIFY(push->finished);
    QCOMPARE(push->result, result);
    if (how == QLatin1String("close"))
        QCOMPARE(push->message, QStringLiteral("The phone closed the link before answering."));
    // The request still waiting its turn found no phone.
    QTRY_VERIFY(queued->finished);
    QCOMPARE(queued->result, QStringLiteral("link:not_linked"));
    QTRY_VERIFY(!m_server->isLinked());
    QCOMPARE(m_server->lastLinkEnd(), std::optional(link::LinkEnd(end)));

    RawPhone *again = linkPhone();
    QVERIFY(again);
    QTRY_VERIFY(m_server->isLinked());
    QCOMPARE(m_server->lastLinkEnd(), std::nullopt);
}

// The reply time-out runs from the moment a request is written, not from the call. A manual clock
// replaces the real timer, so the test sets the elapsed time exactly and a slow machine cannot
// cause a time-out.
void LinkServerTest::waitInChainDoesNotCount()
{
    ManualReplyClock clock;
    LinkServer::Options options = testOptions(m_dir->path());
    options.replyTimeout = 600ms;
    options.replyTimer = clock.timer();
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto first = track(m_server->setActiveLayer(QStringLiteral("a")));
    const auto second = track(m_server->setActiveLayer(QStringLiteral("b")));
    QTRY_COMPARE(phone->lines().size(), 2); // only the first goes out
    clock.advance(350ms);
    phone->send("{\"ok\":true}\n");
    QTRY_VERIFY(first->finished);
    QCOMPARE(first->result, QStringLiteral("ok"));
    QTRY_COMPARE(phone->lines().size(), 3); // now the second
    // 700 ms since the second was asked for, but only 350 ms since it went out.
    clock.advance(350ms);
    // That something does not happen cannot be waited for, so the event loop gets 50 ms of real
    // time in which a wrong time-out would show itself.
    QTest::qWait(50);
    QVERIFY(!second->finished);
    phone->send("{\"ok\":true}\n");
    QTRY_VERIFY(second->finished);
    QCOMPARE(second->result, QStringLiteral("ok"));
    QVERIFY(m_server->isLinked());

    // The clock does count from the write: 600 ms without a reply end the call and the link.
    const auto third = track(m_server->setActiveLayer(QStringLiteral("c")));
    QTRY_COMPARE(phone->lines().size(), 4);
    // Stops 1 ms short of the 600 ms limit; the single millisecond added below must then bring the
    // time-out.
    clock.advance(599ms);
    QTest::qWait(50);
    QVERIFY(!third->finished);
    clock.advance(1ms);
    QTRY_VERIFY(third->finished);
    QCOMPARE(third->result, QStringLiteral("link:timeout"));
    QVERIFY(!m_server->isLinked());
}
// The stray line is an error reply. If the server kept it for the next request, the call below
// would end with link:stray instead of ok.
void LinkServerTest::lineWithoutRequestIsIgnored()
{
    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    s_logged.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const auto restoreLogging = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    // A line that is ignored has no visible effect, so the log message is the sign that the server
    // has handled it. Making the call earlier could let the stray line pass as its reply.
    phone->send("{\"ok\":false,\"error\":\"stray\"}\n");
    // The stray line has arrived, and nothing waited for it.
    QTRY_VERIFY(s_logged.contains(QStringLiteral("line ignored: no request waits")));
    const auto call = track(m_server->setActiveLayer(QStringLiteral("media")));
    QTRY_COMPARE(phone->lines().size(), 2);
    phone->send("{\"ok\":true}\n");
    QTRY_VERIFY(call->finished);
    QCOMPARE(call->result, QStringLiteral("ok"));
}
// The time-out must also cover the writing of a request. The phone stays connected but reads
// nothing, so the request never gets through in full.
void LinkServerTest::phoneThatStopsReadingEndsTheLink()
{
    LinkServer::Options options = testOptions(m_dir->path());
    options.replyTimeout = 300ms;
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    phone->stopReading();
    // Far more than the system buffers between the two ends take in.
    domain::LayerDefinition huge = domain::LayerDefinition::fromJsonText(kLayerDocument.toStdString());
    // 24 MiB in a single field: once the socket buffers are full, the rest has to stay with the
    // server.
    huge.displayName = std::string(24 * 1024 * 1024, 'x');
    const auto call = track(m_server->putLayer(huge));
    QTRY_VERIFY(call->finished);
    QCOMPARE(call->result, QStringLiteral("link:timeout"));
    // A request stuck half-written leaves no way to match replies: the link ends.
    QVERIFY(!m_server->isLinked());
    QCOMPARE(announced(), (QList<bool>{false, true, false}));
}

// A heartbeat only asks whether the phone still answers: any JSON object will do, even one with ok
// false. A line that is not JSON counts as a failure just like silence, although a malformed reply
// to an ordinary call leaves the link up.
void LinkServerTest::heartbeat_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the phone never answers
    QTest::addColumn<bool>("alive");
    QTest::newRow("{\"ok\":false} still counts as alive") << QByteArray("{\"ok\":false}\n") << true;
    QTest::newRow("any object counts as alive") << QByteArray("{}\n") << true;
    QTest::newRow("no answer drops the link") << QByteArray() << false;
    QTest::newRow("malformed answer drops the link") << QByteArray("pong\n") << false;
}

void LinkServerTest::heartbeat()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, alive);
    LinkServer::Options options = testOptions(m_dir->path());
    // Shorter than the reply time-out on purpose: a ping that waits 100 ms for its answer has
    // others falling due behind it, and these must not announce the end of the link again.
    options.heartbeatInterval = 50ms;
    options.replyTimeout = 100ms;
    startServer(options);
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    if (!answer.isEmpty())
        phone->setAutoReply(answer);

    if (alive) {
        // The hello reply and at least 4 pings. Several answered in a row show that the heartbeat
        // repeats and that the answers keep the link up.
        QTRY_VERIFY(phone->lines().size() >= 5);
        QVERIFY(m_server->isLinked());
        QCOMPARE(announced(), (QList<bool>{false, true}));
    } else {
        QTRY_VERIFY(phone->isClosed());
        QVERIFY(!m_server->isLinked());
        // The failed ping ends the link once; pings queued behind it say nothing more.
        QTRY_COMPARE(announced(), (QList<bool>{false, true, false}));
    }
    // Starts at 1 to skip the hello reply; what follows must be pings only, since the test makes
    // no calls.
    for (qsizetype i = 1; i < phone->lines().size(); ++i)
        QCOMPARE(phone->lines().at(i), QByteArray(R"({"cmd":"ping"})"));
}

// A deliberate unlink tells the phone first: it receives an unlink line and is closed after that.
// Device name and address are cleared along with the link.
void LinkServerTest::dropLink()
{
    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto done = track(m_server->dropLink());
    QTRY_VERIFY(done->finished);
    QCOMPARE(done->result, QStringLiteral("ok"));
    QCOMPARE(phone->lines().last(), QByteArray(R"({"cmd":"unlink"})"));
    QVERIFY(!m_server->isLinked());
    QCOMPARE(m_server->deviceName(), std::nullopt);
    QCOMPARE(m_server->peerAddress(), std::nullopt);
    QTRY_VERIFY(phone->isClosed());
    QCOMPARE(announced(), (QList<bool>{false, true, false}));
}

// Dropping without a link is not an error. The call succeeds and still announces false, so the
// list holds the false from the start and a second one.
void LinkServerTest::dropLinkWithoutPhone()
{
    startServer();
    const auto done = track(m_server->dropLink());
    QTRY_VERIFY(done->finished);
    QCOMPARE(done->result, QStringLiteral("ok"));
    QCOMPARE(announced(), (QList<bool>{false, false}));
}

// A new secret also ends the existing link, so that the phone has to pass a hello with the new
// one.
void LinkServerTest::regenerateSecret()
{
    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const QString oldSecret = secretOf(*m_server);

    const auto done = track(m_server->regenerateSecret());
    QTRY_VERIFY(done->finished);
    const QString newSecret = secretOf(*m_server);
    QVERIFY(newSecret != oldSecret);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(newSecret).hasMatch());
    QTRY_VERIFY(phone->isClosed());
    QCOMPARE(phone->lines().size(), 1); // closed without an unlink line
    QCOMPARE(announced(), (QList<bool>{false, true, false}));

    // The file keeps the old secret; only the new one links during this run.
    QFile file(m_dir->filePath(QStringLiteral("link_secret")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), oldSecret);
    RawPhone *stale = connectPhone();
    QVERIFY(stale);
    stale->send(RawPhone::hello(oldSecret));
    QTRY_VERIFY(stale->isClosed());
    QCOMPARE(stale->lines(), QList<QByteArray>{R"({"ok":false,"error":"bad_secret"})"});
    QVERIFY(linkPhone(newSecret));
}

// Each row names a command, the request the phone should see, the phone's reply and the outcome.
// The first rows test each command's own data; the later ones test how ok and error are read,
// which is the same for all commands.
void LinkServerTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("request"); // empty: not checked
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result"); // prefix of the outcome
    QTest::addColumn<QString>("detail"); // the value for "ok", else the message; empty: not checked

    const QByteArray listRequest = R"({"cmd":"listLayers"})";
    // The expected value lists each layer as id/name/custom/hidden, with "-" for a flag that is
    // not set. The first entry has no hidden key and counts as shown; the unknown key extra in the
    // second is ignored.
    QTest::newRow("listLayers")
        << "listLayers" << listRequest
        << QByteArray(R"({"ok":true,"layers":[{"id":"media","displayName":"Media","custom":false},)"
                      R"({"id":"custom_1","displayName":"Mine","custom":true,"hidden":true,"extra":1}]})")
        << "ok" << "media/Media/-/- custom_1/Mine/custom/hidden";
    QTest::newRow("listLayers, empty") << "listLayers" << listRequest << QByteArray(R"({"ok":true,"layers":[]})") << "ok"
                                       << "";
    QTest::newRow("listLayers, no layers key") << "listLayers" << listRequest << QByteArray(R"({"ok":true})")
                                               << "format:" << "";
    QTest::newRow("listLayers, layers not an array")
        << "listLayers" << listRequest << QByteArray(R"({"ok":true,"layers":{"id":"a"}})") << "format:" << "";
    // The first entry is complete, yet the call fails as a whole: a partial list would look to the
    // caller like a layer missing on the phone.
    QTest::newRow("listLayers, an entry without custom fails the list")
        << "listLayers" << listRequest
        << QByteArray(R"({"ok":true,"layers":[{"id":"a","displayName":"A","custom":false},{"id":"b","displayName":"B"}]})")
        << "format:" << "";
    QTest::newRow("getLayer") << "getLayer" << QByteArray(R"({"cmd":"getLayer","id":"media"})")
                              << (QByteArray(R"({"ok":true,"definition":)") + kLayerDocument + "}") << "ok"
                              << QString::fromUtf8(kLayerDocument);
    QTest::newRow("getLayer, definition not an object")
        << "getLayer" << QByteArray() << QByteArray(R"({"ok":true,"definition":"media"})") << "format:" << "";
    QTest::newRow("getLayer, no definition") << "getLayer" << QByteArray() << QByteArray(R"({"ok":true})") << "format:"
                                             << "";
    // The layer document's version is 3, while the one used elsewhere here is 2. The refusal has a
    // text of its own, so this row checks the message too.
    QTest::newRow("getLayer, newer document")
        << "getLayer" << QByteArray()
        << QByteArray(R"({"ok":true,"definition":{"schemaVersion":3,"id":"m","displayName":"M","columns":1,"rows":1,"keys":[]}})")
        << "format:" << "Layer schema v3 not supported";
    QTest::newRow("putLayer") << "putLayer" << (QByteArray(R"({"cmd":"putLayer","definition":)") + kLayerDocument + "}")
                              << QByteArray(R"({"ok":true})") << "ok" << "";
    QTest::newRow("deleteLayer") << "deleteLayer" << QByteArray(R"({"cmd":"deleteLayer","id":"custom_1"})")
                                 << QByteArray(R"({"ok":true})") << "ok" << "";
    QTest::newRow("setActiveLayer") << "setActiveLayer" << QByteArray(R"({"cmd":"setActiveLayer","id":"media"})")
                                    << QByteArray(R"({"ok":true})") << "ok" << "";
    QTest::newRow("setLayerHidden true") << "setLayerHidden"
                                         << QByteArray(R"({"cmd":"setLayerHidden","id":"media","hidden":true})")
                                         << QByteArray(R"({"ok":true})") << "ok" << "";
    QTest::newRow("setLayerHidden false") << "setLayerShown"
                                          << QByteArray(R"({"cmd":"setLayerHidden","id":"media","hidden":false})")
                                          << QByteArray(R"({"ok":true})") << "ok" << "";
    // The reply test, shared by all commands.
    QTest::newRow("ok false without error") << "setActiveLayer" << QByteArray() << QByteArray(R"({"ok":false})")
                                            << "link:unknown" << "Studio error: unknown";
    QTest::newRow("error null") << "deleteLayer" << QByteArray() << QByteArray(R"({"ok":false,"error":null})")
                                << "link:unknown" << "Studio error: unknown";
    QTest::newRow("phone's error code") << "deleteLayer" << QByteArray()
                                        << QByteArray(R"({"ok":false,"error":"cannot_delete_preset"})")
                                        << "link:cannot_delete_preset" << "Studio error: cannot_delete_preset";
    // The code matches the one the server gives for its own time-out, and so does the text. Here
    // the phone did answer, though, so the link stays up, which commands() checks at its end.
    QTest::newRow("phone's code timeout shows the studio's text")
        << "setActiveLayer" << QByteArray() << QByteArray(R"({"ok":false,"error":"timeout"})") << "link:timeout"
        << "The phone didn't answer in time.";
    // Only a JSON true counts as success; the string "true" and, in the next row, the number 1 do
    // not.
    QTest::newRow("ok as string") << "setActiveLayer" << QByteArray() << QByteArray(R"({"ok":"true"})") << "link:unknown"
                                  << "";
    QTest::newRow("ok as number") << "setActiveLayer" << QByteArray() << QByteArray(R"({"ok":1,"error":"e"})") << "link:e"
                                  << "";
    QTest::newRow("ok missing") << "listLayers" << QByteArray() << QByteArray(R"({"layers":[]})") << "link:unknown" << "";
    // An error that is missing or null becomes "unknown", but a value of another type makes the
    // reply malformed.
    QTest::newRow("error of another type") << "setActiveLayer" << QByteArray() << QByteArray(R"({"ok":false,"error":7})")
                                           << "format:" << "";
}

// Runs one exchange: call, request, reply, outcome. The detail is compared with the returned value
// when the row expects ok, and with the error message otherwise.
void LinkServerTest::commands()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    QFETCH(QString, detail);

    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto call = runCommand(command);
    QTRY_COMPARE(phone->lines().size(), 2);
    if (!request.isEmpty())
        QCOMPARE(phone->lines().at(1), request);
    phone->send(reply + '\n');
    QTRY_VERIFY(call->finished);
    QVERIFY2(call->result.startsWith(result), qPrintable(call->result));
    if (!detail.isEmpty())
        QCOMPARE(result == QLatin1String("ok") ? call->value : call->message, detail);
    // Holds for all rows: neither an error code from the phone nor a malformed reply body ends the
    // link.
    QVERIFY(m_server->isLinked());
}

// A call without a phone fails straight away instead of waiting for one to link, and its message
// tells the user what to do.
void LinkServerTest::notLinked()
{
    startServer();
    const auto call = track(m_server->listLayers());
    QTRY_VERIFY(call->finished);
    QCOMPARE(call->result, QStringLiteral("link:not_linked"));
    QCOMPARE(call->message, QStringLiteral("No phone linked \u2014 scan the QR code first."));
}

// Stopping ends the link and the waiting call, but announces nothing: the last entry remains the
// true of the link, unlike with dropLink(), which adds a false.
void LinkServerTest::stopDropsLinkSilently()
{
    startServer();
    RawPhone *phone = linkPhone();
    QVERIFY(phone);
    const auto waiting = track(m_server->listLayers());
    QTRY_COMPARE(phone->lines().size(), 2);
    const auto stopped = track(m_server->stop());
    // stop() and the interrupted call are separate coroutines, so the test waits for both before
    // it looks at either outcome.
    QTRY_VERIFY(stopped->finished && waiting->finished);
    QCOMPARE(waiting->result, QStringLiteral("link:not_linked"));
    QTRY_VERIFY(phone->isClosed());
    QVERIFY(!m_server->isLinked());
    QCOMPARE(m_server->serverPort(), quint16(0));
    QCOMPARE(announced(), (QList<bool>{false, true}));
}

void LinkServerTest::stopClosesConnectionsInHello()
{
    LinkServer::Options options = testOptions(m_dir->path());
    options.helloTimeout = 60s; // the stop, not the hello timeout, must close it
    startServer(options);
    RawPhone *greeting = connectPhone();
    QVERIFY(greeting);
    // The phone can see itself connected before the server has accepted the connection. Waiting
    // for the server's socket object makes sure that stop() finds one in its hello.
    QTRY_COMPARE(m_server->findChildren<QTcpSocket *>().size(), 1);
    const auto stopped = track(m_server->stop());
    QTRY_VERIFY(stopped->finished);
    QTRY_VERIFY(greeting->isClosed());
    QVERIFY(!m_server->isLinked());
    QCOMPARE(announced(), QList<bool>{false});
}

QTEST_GUILESS_MAIN(LinkServerTest)
#include "link_server_test.moc"
