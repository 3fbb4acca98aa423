/*
 * Drives the receiver service over real loopback UDP and checks which native calls it makes for
 * the datagrams it gets. A socket plays the phone and sends datagrams written as hex; a fake
 * injector, owned by the service, writes its calls into a state object shared with the test.
 * Handling is asynchronous, so tests send a ping after their datagrams and read the call list once
 * the pong is back. With holdCalls set, calls stay pending until completeNext(), which makes
 * queueing, failures and late releases visible. init() gives each test function and data row its
 * own socket, state and service.
 */
#include "fake_native_injector.h"
#include "injector/key_injector.h"
#include "injector/ping_log.h"
#include "task_runner.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QFile>
#include <QTest>
#include <QUdpSocket>

using namespace zentile;
using namespace zentile::injector;
using testing::FakeInjectorState;
using testing::FakeNativeInjector;
using testing::runTask;
namespace method = testing::method;

namespace {

// The length is passed along, so the bytes are taken as they are and no terminator is looked for.
const QByteArray kPong(KeyInjectorService::_pong.data(), qsizetype(KeyInjectorService::_pong.size()));

// Compares with isSameHost() and not ==, so a loopback sender reported in v4-mapped form still
// passes.
bool acceptLoopback(const QHostAddress &sender)
{
    return isSameHost(sender, QHostAddress(QHostAddress::LocalHost));
}

} // namespace

// QTest runs the private slots in the order they are declared, with init() and cleanup() around
// each data row, so no row sees keys held by another.
class KeyInjectorServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void datagrams_data();
    void datagrams();
    void pingAnsweredWithPong_data();
    void pingAnsweredWithPong();
    void stopReleasesInPressOrder();
    void startOnListeningReceiverReleasesAndRebinds();
    void releaseAllAndDispose_data();
    void releaseAllAndDispose();
    void stepsRunOneAtATime();
    void failingCallsDoNotStopTheChain_data();
    void failingCallsDoNotStopTheChain();
    void heldButtonsReleased_data();
    void heldButtonsReleased();
    void flushedOncePerDatagram();
    void refusedKeyAtOnceIsNotHeld_data();
    void refusedKeyAtOnceIsNotHeld();
    void pingFloodLogLimited_data();
    void pingFloodLogLimited();
    void senderCheck_data();
    void senderCheck();
    void bindFailureLeavesReceiverStopped();
    void queuedReleaseOutlivesService();
    void stopAndReleaseWaitsForTheRelease();
    void sameHost_data();
    void sameHost();
    void burstWhileBusyIsKept();
    void ownThread();

private:
    void makeService(bool acceptLoopbackSender);
    void send(const QByteArray &datagram);
    // Pings the receiver and waits for the pong: every datagram sent before has been handled.
    bool sync();

    // Shared with the fake injector inside the service, so calls made while the service is going
    // away, or after it, can still be read.
    std::shared_ptr<FakeInjectorState> m_state;
    std::unique_ptr<KeyInjectorService> m_service;
    std::unique_ptr<QUdpSocket> m_phone;
};

void KeyInjectorServiceTest::initTestCase()
{
    // Every sync() pings; keep its log line out of the output unless a test looks for it.
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=false"));
}

void KeyInjectorServiceTest::init()
{
    m_phone = std::make_unique<QUdpSocket>();
    QVERIFY(m_phone->bind(QHostAddress::LocalHost, 0));
    makeService(true);
}

void KeyInjectorServiceTest::cleanup()
{
    // Null if init() failed before makeService(). Otherwise holdCalls is cleared first, so that
    // steps started from here on do not wait; completing one call may start the next, hence the
    // loop until none is pending.
    if (m_state) {
        m_state->holdCalls = false;
        while (m_state->completeNext()) {
        }
    }
    m_service.reset();
    m_phone.reset();
}

void KeyInjectorServiceTest::makeService(bool acceptLoopbackSender)
{
    m_service.reset();
    m_state = std::make_shared<FakeInjectorState>();
    // Port 0 lets the system choose a free port, so tests running side by side do not collide.
    // send() asks localPort() for the real one.
    m_service = std::make_unique<KeyInjectorService>(std::make_unique<FakeNativeInjector>(m_state),
                                                     KeyInjectorService::Options{0, QHostAddress(QHostAddress::LocalHost)});
    // Without this the default check stays in place, which turns away input from every sender;
    // senderCheck() relies on that.
    if (acceptLoopbackSender)
        m_service->setSenderCheck(acceptLoopback);
    // runTask() returns the exception the task ended with, so a null result means success.
    QVERIFY(!runTask(m_service->start()));
    QVERIFY(m_service->isListening());
    QVERIFY(m_service->localPort() != 0);
}

void KeyInjectorServiceTest::send(const QByteArray &datagram)
{
    // A failed check returns from this helper only: the calling test is marked as failed but runs
    // on.
    QCOMPARE(m_phone->writeDatagram(datagram, QHostAddress::LocalHost, m_service->localPort()), datagram.size());
}

bool KeyInjectorServiceTest::sync()
{
    // The ping is read after the datagrams sent before it, so its pong shows that those were read
    // and queued. It does not show that their native calls are complete: with holdCalls set they
    // may still be pending.
    send(QByteArray::fromHex("02"));
    if (!QTest::qWaitFor([this] { return m_phone->hasPendingDatagrams(); }, 5000))
        return false;
    return m_phone->receiveDatagram().data() == kPong;
}

// The first byte is the type: 01 keyboard (modifier byte, reserved byte, six usages), 02 ping, 03
// consumer (16-bit usage), 04 pointer move (two signed 16-bit values), 05 button (number, state).
// A datagram shorter than its type needs is dropped whole, and bytes beyond that are ignored.
void KeyInjectorServiceTest::datagrams_data()
{
    QTest::addColumn<QStringList>("hex"); // one datagram per entry, sent in order
    QTest::addColumn<QStringList>("calls");

    const QString down45 = "010200040500000000"; // modifier 02, usages 04 05
    QTest::newRow("keyboard report of 8 bytes ignored") << QStringList{"0102000405000000"} << QStringList{};
    QTest::newRow("keyboard report presses in datagram order")
        << QStringList{down45} << QStringList{"keyDown 4 2", "keyDown 5 2"};
    QTest::newRow("key missing from next report is released")
        << QStringList{down45, "010200050000000000"} << QStringList{"keyDown 4 2", "keyDown 5 2", "keyUp 4 2"};
    // A key is held together with its modifier byte, so 4 and 5 under 02 are not the same as under
    // 00. Both go up with the old byte, in the order they were pressed, before either goes down
    // with the new one.
    QTest::newRow("modifier change releases in press order, presses in datagram order")
        << QStringList{down45, "010000050400000000"}
        << QStringList{"keyDown 4 2", "keyDown 5 2", "keyUp 4 2", "keyUp 5 2", "keyDown 5 0", "keyDown 4 0"};
    QTest::newRow("modifier byte alone injects nothing") << QStringList{"010100000000000000"} << QStringList{};
    QTest::newRow("same usage twice in one report presses once")
        << QStringList{"010000040400000000"} << QStringList{"keyDown 4 0"};
    // The keyboard report is a state and not an event: only differences from the held set make
    // calls.
    QTest::newRow("repeated report makes no call") << QStringList{down45, down45} << QStringList{"keyDown 4 2", "keyDown 5 2"};
    QTest::newRow("all usages zero releases everything")
        << QStringList{down45, "010200000000000000"} << QStringList{"keyDown 4 2", "keyDown 5 2", "keyUp 4 2", "keyUp 5 2"};
    QTest::newRow("releases come before presses")
        << QStringList{"010000040000000000", "010000000000000005"} << QStringList{"keyDown 4 0", "keyUp 4 0", "keyDown 5 0"};
    QTest::newRow("reserved byte and extra bytes ignored")
        << QStringList{"0100FF0400000000000A0B"} << QStringList{"keyDown 4 0"};
    QTest::newRow("datagram longer than any type is read truncated")
        << QStringList{"0401000100" + QString("AB").repeated(300)} << QStringList{"mouseMove 1 1"};
    // E9 00 is 233. Unlike a keyboard report, a repeated consumer press releases and presses
    // again; the second 030000 finds nothing held and makes no call.
    QTest::newRow("consumer press, repeat, release, release again")
        << QStringList{"03E900", "03E900", "030000", "030000"}
        << QStringList{"consumerDown 233", "consumerUp 233", "consumerDown 233", "consumerUp 233"};
    QTest::newRow("consumer usage switch releases the old one")
        << QStringList{"03E900", "03CD00"} << QStringList{"consumerDown 233", "consumerUp 233", "consumerDown 205"};
    // 23 02 reads as 0x0223, which is 547.
    QTest::newRow("consumer usage is 16 bits little-endian") << QStringList{"032302"} << QStringList{"consumerDown 547"};
    QTest::newRow("consumer datagram of 2 bytes ignored") << QStringList{"03E9"} << QStringList{};
    QTest::newRow("pointer move is signed") << QStringList{"04FFFF0100"} << QStringList{"mouseMove -1 1"};
    // 00 80 is 0x8000, or -32768, and FF 7F is 0x7FFF, or 32767: the ends of the signed 16-bit
    // range.
    QTest::newRow("pointer move extremes") << QStringList{"040080FF7F"} << QStringList{"mouseMove -32768 32767"};
    QTest::newRow("pointer move of 4 bytes ignored") << QStringList{"04FFFF01"} << QStringList{};
    // Button 255 was never pressed, yet its release is passed on: the service does not filter
    // releases by what it holds.
    QTest::newRow("pointer button: 1 presses, anything else releases")
        << QStringList{"050101", "050102", "05FF00"}
        << QStringList{"mouseButton 1 true", "mouseButton 1 false", "mouseButton 255 false"};
    QTest::newRow("pointer button of 2 bytes ignored") << QStringList{"0501"} << QStringList{};
    QTest::newRow("unknown types ignored") << QStringList{"00", "06010203040506070809", "FF"} << QStringList{};
    // The move after it shows that reading goes on. 02 FF is 0xFF02, which is -254 when signed.
    QTest::newRow("empty datagram has no effect") << QStringList{"", "04010002FF"} << QStringList{"mouseMove 1 -254"};
}

void KeyInjectorServiceTest::datagrams()
{
    QFETCH(QStringList, hex);
    QFETCH(QStringList, calls);

    // Once through the task chain, once with key calls taken at once, as XTest takes them.
    for (const bool immediate : {false, true}) {
        // The fake is switched over while the service runs, so both passes share one receiver.
        m_state->immediate = immediate;
        m_state->calls.clear();
        for (const QString &datagram : hex)
            send(QByteArray::fromHex(datagram.toLatin1()));
        QVERIFY(sync());
        QCOMPARE(m_state->calls, calls);
        // Guards against the second pass quietly using the task chain: the counter must stay 0 in
        // the first pass and rise in the second, but only in rows that make key calls.
        const bool keyCalls = calls.join(' ').contains(QLatin1String("key"));
        QCOMPARE(m_state->immediateCalls > 0, immediate && keyCalls);
        // Lets go of what the row left held, so that the second pass starts from an empty held
        // set. The calls this makes are wiped by the clear() at the top of the loop.
        m_service->releaseAll();
        QVERIFY(sync());
    }
}

void KeyInjectorServiceTest::pingAnsweredWithPong_data()
{
    QTest::addColumn<QString>("hex");
    QTest::newRow("one-byte ping") << "02";
    QTest::newRow("ping with trailing bytes") << "02AABBCC";
}

void KeyInjectorServiceTest::pingAnsweredWithPong()
{
    QFETCH(QString, hex);
    // The line has to be switched on here, because a message announced with ignoreMessage() that
    // never comes fails the test.
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=true"));
    QTest::ignoreMessage(QtDebugMsg,
                         QStringLiteral("[Zentile Studio] ping from 127.0.0.1:%1 → pong").arg(m_phone->localPort()).toUtf8());

    send(QByteArray::fromHex(hex.toLatin1()));
    QVERIFY(QTest::qWaitFor([this] { return m_phone->hasPendingDatagrams(); }, 5000));
    const QNetworkDatagram pong = m_phone->receiveDatagram();
    // Switched off before the checks below, since a failed one returns at once and would leave the
    // debug output on for later tests.
    QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=false"));

    QCOMPARE(pong.data(), kPong);
    // A literal length, because kPong comes from the service's own constant and would follow any
    // change to it.
    QCOMPARE(pong.data().size(), 10);
    QCOMPARE(pong.senderPort(), int(m_service->localPort()));
    QVERIFY(!m_phone->hasPendingDatagrams()); // exactly one answer
    QVERIFY(m_state->calls.isEmpty());
}

void KeyInjectorServiceTest::stopReleasesInPressOrder()
{
    // Usage 5 comes before 4 on purpose: a release in numeric order would give 4 first and fail
    // the comparison.
    send(QByteArray::fromHex("010000050400000000"));
    send(QByteArray::fromHex("03E900"));
    QVERIFY(sync());

    QVERIFY(!runTask(m_service->stop()));
    QVERIFY(!m_service->isListening());
    QCOMPARE(m_state->calls,
             (QStringList{"keyDown 5 0", "keyDown 4 0", "consumerDown 233", "keyUp 5 0", "keyUp 4 0", "consumerUp 233"}));

    // Stopping a stopped receiver must succeed and must not release the same keys a second time.
    const QStringList afterFirstStop = m_state->calls;
    QVERIFY(!runTask(m_service->stop()));
    QCOMPARE(m_state->calls, afterFirstStop);
}

void KeyInjectorServiceTest::startOnListeningReceiverReleasesAndRebinds()
{
    send(QByteArray::fromHex("010000040000000000"));
    QVERIFY(sync());
    // Asks for port 0 again, so the port may differ afterwards; send() reads it anew for each
    // datagram.
    QVERIFY(!runTask(m_service->start()));
    QVERIFY(m_service->isListening());
    QCOMPARE(m_state->calls, (QStringList{"keyDown 4 0", "keyUp 4 0"}));

    // The new socket receives; the held set starts empty again, so the same key presses anew.
    send(QByteArray::fromHex("010000040000000000"));
    QVERIFY(sync());
    QCOMPARE(m_state->calls, (QStringList{"keyDown 4 0", "keyUp 4 0", "keyDown 4 0"}));
}

void KeyInjectorServiceTest::releaseAllAndDispose_data()
{
    QTest::addColumn<bool>("dispose");
    QTest::newRow("releaseAll keeps listening") << false;
    QTest::newRow("dispose stops and releases") << true;
}

void KeyInjectorServiceTest::releaseAllAndDispose()
{
    QFETCH(bool, dispose);
    send(QByteArray::fromHex("010100040000000000"));
    send(QByteArray::fromHex("03CD00"));
    send(QByteArray::fromHex("050201"));
    QVERIFY(sync());

    if (dispose)
        m_service->dispose();
    else
        m_service->releaseAll();
    // Read without a sync(): the fake completes its calls at once here, so the releases are in the
    // list when the call returns. The key goes up with modifier byte 1, the one it was pressed
    // with.
    QCOMPARE(m_state->calls, (QStringList{"keyDown 4 1", "consumerDown 205", "mouseButton 2 true", "keyUp 4 1",
                                          "consumerUp 205", "mouseButton 2 false"}));
    QCOMPARE(m_service->isListening(), !dispose);
}

void KeyInjectorServiceTest::stepsRunOneAtATime()
{
    m_state->holdCalls = true;
    send(QByteArray::fromHex("010000040500000000"));
    send(QByteArray::fromHex("0401000100"));
    send(QByteArray::fromHex("03E900"));
    send(QByteArray::fromHex("010000000000000000"));
    // The pong comes back while the first native call is still running.
    QVERIFY(sync());
    // Only the first press has started. The other five calls wait in the chain, though all the
    // datagrams have been read.
    QCOMPARE(m_state->calls, QStringList{"keyDown 4 0"});

    // The last report names no key, so it releases 4 and 5, although neither press had completed
    // when it arrived. Consumer 233 is not part of a keyboard report and stays down.
    const QStringList expected{"keyDown 4 0", "keyDown 5 0", "mouseMove 1 1", "consumerDown 233", "keyUp 4 0",
                               "keyUp 5 0"};
    // Each completion lets exactly one more call start: five completions here bring the list from
    // one entry to six, and the sixth call is completed below.
    for (qsizetype done = 1; done < expected.size(); ++done) {
        QCOMPARE(m_state->calls, expected.first(done)); // nothing starts before the previous call completes
        QVERIFY(m_state->completeNext());
    }
    QCOMPARE(m_state->calls, expected);
    QVERIFY(m_state->completeNext());
    QVERIFY(!m_state->completeNext());
    // Catches calls that overlapped even if they were recorded in the right order.
    QCOMPARE(m_state->maxInFlight, 1);
}

void KeyInjectorServiceTest::failingCallsDoNotStopTheChain_data()
{
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QStringList>("calls");

    const QStringList all{method::keyDown, method::keyUp, method::consumerDown, method::consumerUp, method::mouseMove,
                          method::mouseButton};
    const QStringList recorded{"keyDown 4 0", "consumerDown 233", "keyUp 4 0", "consumerUp 233", "mouseMove 1 1",
                               "mouseButton 1 true"};
    // A refused press is not held, so nothing releases it later.
    QTest::newRow("keyDown refused at start")
        << QStringList{method::keyDown} << true
        << QStringList{"keyDown (refused)", "consumerDown 233", "consumerUp 233", "mouseMove 1 1", "mouseButton 1 true"};
    // The press has started, so it is in the list, but it then fails and the key does not count as
    // held. The empty report therefore makes no keyUp.
    QTest::newRow("keyDown fails on completion")
        << QStringList{method::keyDown} << false
        << QStringList{"keyDown 4 0", "consumerDown 233", "consumerUp 233", "mouseMove 1 1", "mouseButton 1 true"};
    // Two presses fail, so there is no keyUp and no consumerUp, while the move and the button
    // behind them are still tried.
    QTest::newRow("every method fails on completion")
        << all << false << QStringList{"keyDown 4 0", "consumerDown 233", "mouseMove 1 1", "mouseButton 1 true"};
    QTest::newRow("nothing fails") << QStringList{} << false << recorded;
}

void KeyInjectorServiceTest::failingCallsDoNotStopTheChain()
{
    QFETCH(QStringList, failing);
    QFETCH(bool, atStart);
    QFETCH(QStringList, calls);

    m_state->failing = QSet<QString>(failing.begin(), failing.end());
    m_state->failure = atStart ? FakeInjectorState::Failure::AtStart : FakeInjectorState::Failure::OnCompletion;
    // With failures on completion, all six datagrams are in before the first press fails. The
    // empty report was thus read while that press was pending, and still no keyUp may follow: what
    // to release is decided when the step runs, not when the datagram arrives.
    m_state->holdCalls = true;
    for (const char *hex : {"010000040000000000", "03E900", "010000000000000000", "030000", "0401000100", "050101"})
        send(QByteArray::fromHex(hex));
    QVERIFY(sync());
    // Each completion, failed or not, may start the next step, so this runs until the chain is
    // empty.
    while (m_state->completeNext()) {
    }
    QCOMPARE(m_state->calls, calls);
}

void KeyInjectorServiceTest::heldButtonsReleased_data()
{
    QTest::addColumn<QStringList>("hex");
    QTest::addColumn<QStringList>("failing"); // methods refused at start
    QTest::addColumn<QStringList>("released"); // the calls of the release at unlink
    // 3 is pressed before 1 and must also go up first, which tells press order from numeric order.
    QTest::newRow("held buttons released in press order")
        << QStringList{"050301", "050101"} << QStringList{} << QStringList{"mouseButton 3 false", "mouseButton 1 false"};
    QTest::newRow("a button the phone released stays up")
        << QStringList{"050101", "050201", "050100"} << QStringList{} << QStringList{"mouseButton 2 false"};
    // A button is held once however often it is pressed, so one release is enough.
    QTest::newRow("a repeated press is released once")
        << QStringList{"050101", "050101"} << QStringList{} << QStringList{"mouseButton 1 false"};
    QTest::newRow("a refused press is not held") << QStringList{"050101"} << QStringList{method::mouseButton}
                                                 << QStringList{};
}

void KeyInjectorServiceTest::heldButtonsReleased()
{
    QFETCH(QStringList, hex);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, released);

    m_state->failing = QSet<QString>(failing.begin(), failing.end());
    m_state->failure = FakeInjectorState::Failure::AtStart;
    for (const QString &datagram : hex)
        send(QByteArray::fromHex(datagram.toLatin1()));
    QVERIFY(sync());
    // Marks where the release begins, so that the presses and releases the phone itself sent are
    // not compared.
    const qsizetype before = m_state->calls.size();
    m_service->releaseAll();
    QCOMPARE(m_state->calls.mid(before), released);
}

void KeyInjectorServiceTest::refusedKeyAtOnceIsNotHeld_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("refused at once") << true;
    QTest::newRow("failed after its events") << false;
}

void KeyInjectorServiceTest::refusedKeyAtOnceIsNotHeld()
{
    QFETCH(bool, atStart);
    m_state->immediate = true;
    m_state->failing = {method::keyDown};
    m_state->failure = atStart ? FakeInjectorState::Failure::AtStart : FakeInjectorState::Failure::OnCompletion;
    send(QByteArray::fromHex("010000040500000000"));
    QVERIFY(sync());
    // Both presses were tried: the failure of usage 4 does not keep usage 5 of the same report
    // from being sent.
    QCOMPARE(m_state->immediateCalls, 2);
    m_state->failing.clear();
    // Neither key is down, so a report without one of them releases nothing, and the
    // other is pressed again.
    qsizetype before = m_state->calls.size();
    send(QByteArray::fromHex("010000050000000000"));
    QVERIFY(sync());
    QCOMPARE(m_state->calls.mid(before), QStringList{"keyDown 5 0"});
    before = m_state->calls.size();
    // Only usage 5 is released, since its second press went through; usage 4 has never been held.
    m_service->releaseAll();
    QVERIFY(sync());
    QCOMPARE(m_state->calls.mid(before), QStringList{"keyUp 5 0"});
}

void KeyInjectorServiceTest::flushedOncePerDatagram()
{
    // A report that releases two keys and presses two is four calls and one flush.
    const int before = m_state->flushes; // the release of start()
    send(QByteArray::fromHex("010000040500000000"));
    send(QByteArray::fromHex("010000060700000000"));
    send(QByteArray::fromHex(""));
    send(QByteArray::fromHex("0401000100"));
    QVERIFY(sync());
    // 2 presses, then 2 releases and 2 presses, then 1 move make 7 calls. These come from three
    // datagrams, so three flushes; the remaining datagram and the ping add none.
    QCOMPARE(m_state->calls.size(), 7);
    QCOMPARE(m_state->flushes - before, 3);
}

void KeyInjectorServiceTest::pingFloodLogLimited_data()
{
    QTest::addColumn<int>("first");     // pings in the first window
    QTest::addColumn<int>("advanceMs"); // then the clock moves on this far
    QTest::addColumn<int>("second");    // and this many pings follow
    QTest::addColumn<QStringList>("summaries");
    QTest::addColumn<int>("pingLines");
    QTest::newRow("a few pings are all logged") << 4 << 0 << 0 << QStringList{} << 4;
    // Ten pings per window of 1000 ms get a line of their own. Of 25, 15 are only counted; the
    // next ping after the window brings the summary and is logged itself, so there are 11 lines.
    QTest::newRow("the rest of the window is summed up at the next ping")
        << 25 << 1000 << 1 << QStringList{"and 15 more pings"} << 11;
    // 1244 - 10 = 1234 are summed up, and the two pings of the new window make 12 lines.
    QTest::newRow("thousands grouped") << 1244 << 1500 << 2 << QStringList{"and 1 234 more pings"} << 12;
    // At 999 ms the window is still open, so the late ping is counted as well: 10 lines, and three
    // pings that no summary has reported yet.
    QTest::newRow("no summary while the window runs") << 12 << 999 << 1 << QStringList{} << 10;
    // No ping follows that could bring the summary out, so the service has to write it on its own:
    // 13 - 10 = 3.
    QTest::newRow("summary comes by itself when the flood stops")
        << 13 << 1000 << 0 << QStringList{"and 3 more pings"} << 10;
}

namespace {

// Global because a Qt message handler is a plain function and cannot capture anything.
QStringList s_logged;

// While installed it takes the place of the normal output, so messages without "ping" are dropped
// and not printed.
void collectPingLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("ping")))
        s_logged << message;
}

} // namespace

void KeyInjectorServiceTest::pingFloodLogLimited()
{
    QFETCH(int, first);
    QFETCH(int, advanceMs);
    QFETCH(int, second);
    QFETCH(QStringList, summaries);
    QFETCH(int, pingLines);

    // Shared and captured by value, because the service keeps the clock until cleanup(), after
    // this function and its locals are gone. Time stands still until the test moves it on.
    auto now = std::make_shared<PingLog::TimePoint>();
    m_service->setPingLogClock([now] { return *now; });

    // Pings in bursts, each burst answered before the next, so that no datagram is dropped.
    // Returns how many pongs came back; it stops at the first burst not answered in full.
    const auto ping = [this](int count) {
        int answered = 0;
        for (int sent = 0; sent < count;) {
            // 1244 pings go out as twelve bursts of 100 and one of 44.
            const int burst = std::min(100, count - sent);
            for (int i = 0; i < burst; ++i)
                send(QByteArray::fromHex("02"));
            int pongs = 0;
            while (pongs < burst && QTest::qWaitFor([this] { return m_phone->hasPendingDatagrams(); }, 5000)) {
                m_phone->receiveDatagram();
                ++pongs;
            }
            answered += pongs;
            if (pongs < burst)
                break;
            sent += burst;
        }
        return answered;
    };
    {
        QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=true"));
        s_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectPingLines);
        // A failed check returns at once; the handler and the rules go back all the same.
        const auto restoreLogging = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QStringLiteral("zentile.injector.debug=false"));
        });
        QCOMPARE(ping(first), first);
        *now += std::chrono::milliseconds(advanceMs);
        QCOMPARE(ping(second), second);
        // Only the row without a second burst gets here. The summary then comes from the service's
        // own timing, so the test waits in real time although its clock has already moved on.
        if (second == 0 && !summaries.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!s_logged.filter(QStringLiteral("more pings")).isEmpty(), 5000);
    }

    // A summary names the host without a port, since it adds up pings and does not stand for one
    // datagram.
    const QString from = QStringLiteral(" from 127.0.0.1");
    QStringList expectedSummaries;
    for (const QString &summary : summaries)
        expectedSummaries << QStringLiteral("[Zentile Studio] \u2026 ") + summary + from;
    QCOMPARE(s_logged.filter(QStringLiteral("more pings")), expectedSummaries);
    // The bracket before "ping" and the colon after the address match single ping lines only, so
    // summaries are not counted.
    QCOMPARE(s_logged.filter(QStringLiteral("] ping from 127.0.0.1:")).size(), pingLines);
}

void KeyInjectorServiceTest::senderCheck_data()
{
    QTest::addColumn<int>("check"); // 0 default, 1 another host only, 2 loopback, 3 loopback as v4-mapped
    QTest::addColumn<bool>("applied");
    QTest::newRow("default rejects every sender") << 0 << false;
    QTest::newRow("sender other than the linked phone") << 1 << false;
    QTest::newRow("linked phone") << 2 << true;
    QTest::newRow("linked phone known by a v4-mapped address") << 3 << true;
}

void KeyInjectorServiceTest::senderCheck()
{
    QFETCH(int, check);
    QFETCH(bool, applied);

    // Replaces the service made by init(), which already accepts loopback, with one that still has
    // the default check.
    makeService(false);
    if (check == 1)
        m_service->setSenderCheck([](const QHostAddress &sender) { return isSameHost(sender, QHostAddress("192.168.1.77")); });
    else if (check == 2)
        m_service->setSenderCheck(acceptLoopback);
    else if (check == 3)
        m_service->setSenderCheck([](const QHostAddress &sender) { return isSameHost(sender, QHostAddress("::ffff:127.0.0.1")); });

    // One datagram of each input type, so that a type which skipped the sender check would show up
    // in the list.
    for (const char *hex : {"010000040000000000", "03E900", "0401000100", "050101"})
        send(QByteArray::fromHex(hex));
    QVERIFY(sync()); // pings are answered for every sender
    const QStringList expected = applied
        ? QStringList{"keyDown 4 0", "consumerDown 233", "mouseMove 1 1", "mouseButton 1 true"}
        : QStringList{};
    QCOMPARE(m_state->calls, expected);
}

void KeyInjectorServiceTest::bindFailureLeavesReceiverStopped()
{
    QUdpSocket blocker;
    // Without DontShareAddress a second socket might be allowed to bind the same port on some
    // systems, and start() would not fail.
    QVERIFY(blocker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    auto state = std::make_shared<FakeInjectorState>();
    KeyInjectorService service(std::make_unique<FakeNativeInjector>(state),
                               KeyInjectorService::Options{blocker.localPort(), QHostAddress(QHostAddress::LocalHost)});

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Zentile Studio\\] receiver cannot listen on UDP \\d+: .+"));
    const std::exception_ptr error = runTask(service.start());
    QVERIFY(error);
    try {
        std::rethrow_exception(error);
    } catch (const ReceiverSocketError &e) {
        QCOMPARE(e.error(), QAbstractSocket::AddressInUseError);
        QVERIFY(QByteArray(e.what()).contains(QByteArray::number(blocker.localPort())));
    } catch (...) {
        QFAIL("start() failed with something other than the socket error");
    }
    QVERIFY(!service.isListening());
    // Port 0 after a failed start shows that no half-open socket is left behind.
    QCOMPARE(service.localPort(), quint16(0));
}

void KeyInjectorServiceTest::queuedReleaseOutlivesService()
{
    m_state->holdCalls = true;
    send(QByteArray::fromHex("010000040000000000"));
    QVERIFY(sync());
    QCOMPARE(m_state->calls, QStringList{"keyDown 4 0"});

    m_service.reset(); // while the press is still in flight
    // The release was queued behind the pending press, so it can start only now, when the service
    // no longer exists. A queued step therefore must not depend on the service object.
    QVERIFY(m_state->completeNext());
    QCOMPARE(m_state->calls, (QStringList{"keyDown 4 0", "keyUp 4 0"}));
    QVERIFY(m_state->completeNext());
    QVERIFY(!m_state->completeNext());
}

void KeyInjectorServiceTest::stopAndReleaseWaitsForTheRelease()
{
    m_state->holdCalls = true;
    send(QByteArray::fromHex("010000040500000000"));
    QVERIFY(sync());
    QCOMPARE(m_state->calls, QStringList{"keyDown 4 0"});

    // Three states are needed: empty while the wait is running, then true for released or false
    // for timed out.
    std::optional<bool> released;
    // The lambda has a name because its captures live in the closure object, which must outlast
    // the suspended coroutine. The unnamed ones further down are fine because runTask() finishes
    // within the same expression.
    auto wait = [&]() -> QCoro::Task<> { released = co_await m_service->stopAndRelease(std::chrono::seconds(20)); };
    auto task = wait();
    // The task runs up to its first suspension when it is created, so the socket is closed before
    // any release is complete.
    QVERIFY(!m_service->isListening());
    // Not done while the press and the releases are still in flight.
    QVERIFY(m_state->completeNext()); // keyDown 4
    QVERIFY(m_state->completeNext()); // keyDown 5
    QVERIFY(m_state->completeNext()); // keyUp 4
    QVERIFY(!released);
    QVERIFY(m_state->completeNext()); // keyUp 5
    // Waits with the event loop running, since the coroutine may need a turn of it to resume after
    // the last completion.
    QTRY_VERIFY(released.has_value());
    QVERIFY(*released);
    QCOMPARE(m_state->calls, (QStringList{"keyDown 4 0", "keyDown 5 0", "keyUp 4 0", "keyUp 5 0"}));

    // Nothing held: done at once. A call that never completes: false after the timeout.
    QVERIFY(!runTask([&]() -> QCoro::Task<> { released = co_await m_service->stopAndRelease(); }()));
    QVERIFY(*released);
    m_state->calls.clear();
    QVERIFY(!runTask(m_service->start()));
    send(QByteArray::fromHex("010000060000000000"));
    QVERIFY(sync());
    // holdCalls is still set and nobody completes keyDown 6, so the release behind it cannot start
    // and the 50 ms run out.
    QVERIFY(!runTask([&]() -> QCoro::Task<> { released = co_await m_service->stopAndRelease(std::chrono::milliseconds(50)); }()));
    QVERIFY(!*released);
}

void KeyInjectorServiceTest::sameHost_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal IPv4") << "192.168.1.5" << "192.168.1.5" << true;
    // A socket that serves both IPv6 and IPv4 reports IPv4 senders in the mapped form, so the two
    // spellings have to count as one host.
    QTest::newRow("v4-mapped and IPv4") << "::ffff:192.168.1.5" << "192.168.1.5" << true;
    QTest::newRow("different hosts") << "192.168.1.5" << "192.168.1.6" << false;
    QTest::newRow("null never matches") << "" << "" << false;
}

void KeyInjectorServiceTest::sameHost()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(isSameHost(QHostAddress(a), QHostAddress(b)), same);
}

void KeyInjectorServiceTest::burstWhileBusyIsKept()
{
    // A long text block arrives as a burst of datagrams while the event loop is busy with
    // something else: more than a socket's default buffer holds. None may be lost.
    QFile limit(QStringLiteral("/proc/sys/net/core/rmem_max"));
    // Linux caps a requested receive buffer at this limit. Below 4 MiB, or where the file does not
    // exist, a lost datagram might be the system's doing, so the test is skipped.
    if (!limit.open(QIODevice::ReadOnly) || limit.readAll().trimmed().toLongLong() < 4 * 1024 * 1024)
        QSKIP("this system lets a socket buffer less than 4 MiB (net.core.rmem_max)");
    constexpr int kMoves = 3000;
    // No event loop runs between these sends, so the receiver cannot read and all 3000 datagrams
    // must wait in the socket buffer.
    for (int i = 0; i < kMoves; ++i)
        send(QByteArray::fromHex("0401000000"));
    QVERIFY(sync());
    // The pong only shows that the end of the burst was reached; the count shows that nothing
    // before it was lost and that moves are not merged.
    QTRY_COMPARE(int(m_state->calls.size()), kMoves);
    QCOMPARE(m_state->calls.last(), QStringLiteral("mouseMove 1 0"));
}

void KeyInjectorServiceTest::ownThread()
{
    m_service.reset();
    auto state = std::make_shared<FakeInjectorState>();
    QThread *madeOn = nullptr;
    KeyInjectorService::Options options{0, QHostAddress(QHostAddress::LocalHost)};
    options.ownThread = true;
    // Takes a function that makes the injector instead of a finished one, so that the injector is
    // created on the receiver's own thread.
    m_service = std::make_unique<KeyInjectorService>(
        [&] {
            madeOn = QThread::currentThread();
            return std::make_unique<FakeNativeInjector>(state);
        },
        options);
    QVERIFY(m_service->hasOwnThread());
    // Read straight after the constructor, without waiting: the function has already run on the
    // other thread by then. Its captures by reference rely on that too.
    QVERIFY(madeOn && madeOn != QThread::currentThread());
    m_service->setSenderCheck(acceptLoopback);
    QVERIFY(!runTask(m_service->start()));
    QVERIFY(m_service->isListening());
    QVERIFY(m_service->localPort() != 0);

    QThread *nativeOn = nullptr;
    send(QByteArray::fromHex("010200040500000000"));
    send(QByteArray::fromHex("010200050000000000"));
    QVERIFY(sync()); // answered by the receiver's thread
    // The callback writes nativeOn on the receiver's thread; it is compared only after
    // stopAndRelease() has finished.
    m_service->withNative([&](NativeInjector &) { nativeOn = QThread::currentThread(); });
    std::optional<bool> released;
    QVERIFY(!runTask([&]() -> QCoro::Task<> { released = co_await m_service->stopAndRelease(); }()));
    QVERIFY(released.value_or(false));
    QVERIFY(!m_service->isListening());
    // Read once the thread has said it is done: in order, all on the receiver's thread.
    QCOMPARE(state->calls, (QStringList{"keyDown 4 2", "keyDown 5 2", "keyUp 4 2", "keyUp 5 2"}));
    QCOMPARE(state->callThread, madeOn);
    QCOMPARE(nativeOn, madeOn);

    // Listening again, a key held when the service goes is released before it is gone.
    QVERIFY(!runTask(m_service->start()));
    send(QByteArray::fromHex("010000060000000000"));
    QVERIFY(sync());
    m_service.reset();
    // The first four calls belong to the earlier run. The rest is read without waiting, because
    // reset() returns only once the release has been made.
    QCOMPARE(state->calls.mid(4), (QStringList{"keyDown 6 0", "keyUp 6 0"}));
}

// The fake injector touches no display, so a core application is enough; its event loop serves the
// sockets and the waits.
QTEST_GUILESS_MAIN(KeyInjectorServiceTest)
#include "key_injector_test.moc"
