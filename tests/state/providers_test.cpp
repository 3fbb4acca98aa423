// The state container: objects made on first use, the receiver's sender check and its
// release of held input when a link ends, and teardown.
#include "state/studio_fixture.h"

#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

using namespace zentile;
using testing::TestStudio;

namespace {

// Starts the receiver and points the phone's input at it.
bool startReceiver(TestStudio &studio, tools::PhoneSimulator &phone)
{
    // The fixture asks for port 0 by default, so the real port is known only once start() has
    // completed. That is why localPort() is read after the await and the listening check.
    injector::KeyInjectorService &receiver = studio.state->injectorProvider();
    testing::await(receiver.start());
    if (!receiver.isListening())
        return false;
    phone.setInputTarget(QHostAddress(QHostAddress::LocalHost), receiver.localPort());
    return true;
}

} // namespace

class ProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectsAreMadeOnFirstUse();
    void senderCheckAcceptsTheLinkedPhoneOnly_data();
    void senderCheckAcceptsTheLinkedPhoneOnly();
    void endOfLinkReleasesHeldInput_data();
    void endOfLinkReleasesHeldInput();
    void inputFromAnUnlinkedPhoneIsIgnored();
    void teardownStopsServerAndReleasesInput();
    void shutdownReleasesAndStopsBeforeItEnds();
};

void ProvidersTest::objectsAreMadeOnFirstUse()
{
    TestStudio studio;
    // These checks come before any provider call, because a provider call makes the object it
    // returns.
    QVERIFY(!studio.state->hasLinkServer());
    QVERIFY(!studio.state->hasInjector());

    link::LinkServer &server = studio.state->linkServerProvider();
    QCOMPARE(&studio.state->linkServerProvider(), &server);
    // Reading the server does not start it; the link state does.
    QTest::qWait(0);
    QCOMPARE(server.serverPort(), quint16(0));
    QVERIFY(!studio.state->hasLinkController());

    state::LinkController &link = studio.state->connectionProvider();
    QCOMPARE(&studio.state->connectionProvider(), &link);
    // connectionProvider() sets the listening in motion, but it completes through the event loop,
    // so the port is polled. Zero means the server is not listening yet.
    QTRY_VERIFY(server.serverPort() != 0);

    injector::KeyInjectorService &receiver = studio.state->injectorProvider();
    QCOMPARE(&studio.state->injectorProvider(), &receiver);
    QVERIFY(!receiver.isListening());
    QCOMPARE(studio.state->accessibilityTrustedProvider().value(), std::optional<bool>(true));
}

void ProvidersTest::senderCheckAcceptsTheLinkedPhoneOnly_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the linked phone") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("the linked phone, IPv4-mapped") << QStringLiteral("::ffff:127.0.0.1") << true;
    QTest::newRow("another host") << QStringLiteral("192.168.1.77") << false;
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << false;
}

void ProvidersTest::senderCheckAcceptsTheLinkedPhoneOnly()
{
    QFETCH(QString, sender);
    QFETCH(bool, accepted);
    TestStudio studio;
    (void)studio.state->injectorProvider();
    QVERIFY(studio.waitListening());
    QVERIFY(!studio.state->acceptsSender(QHostAddress(sender)));

    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QCOMPARE(studio.state->acceptsSender(QHostAddress(sender)), accepted);

    phone->unlink();
    QTRY_VERIFY(!studio.server().isLinked());
    // Checked without a retry: by the time the server reports no link, the sender check has to
    // refuse as well.
    QVERIFY(!studio.state->acceptsSender(QHostAddress(sender)));
}

void ProvidersTest::endOfLinkReleasesHeldInput_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("the phone disconnects") << QStringLiteral("phone");
    QTest::newRow("Unlink") << QStringLiteral("unlink");
    QTest::newRow("New QR code") << QStringLiteral("newCode");
    QTest::newRow("another phone links") << QStringLiteral("another");
}

void ProvidersTest::endOfLinkReleasesHeldInput()
{
    QFETCH(QString, cause);
    TestStudio studio;
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QVERIFY(startReceiver(studio, *phone));

    // Modifiers 0x02 with usage 0x04 give "keyDown 4 2". The media key adds a down and an up for
    // 233 (0xE9), and the second report adds only "keyDown 5 2", since key 4 is still held. That
    // makes four calls before the link ends.
    phone->sendKeyboardReport(0x02, {0x04});
    phone->pressMediaKey(0xE9); // press and release
    phone->sendKeyboardReport(0x02, {0x04, 0x05});
    QTRY_COMPARE(studio.calls->size(), 4);
    QCOMPARE(studio.calls->last(), QStringLiteral("keyDown 5 2"));

    // Declared outside the branches so that the second phone lives until the calls are compared;
    // destroying it inside its branch would bring another end of link into the test.
    std::unique_ptr<tools::PhoneSimulator> other;
    if (cause == QLatin1String("phone")) {
        phone->unlink();
    } else if (cause == QLatin1String("unlink")) {
        testing::await(studio.state->connectionProvider().unlink());
    } else if (cause == QLatin1String("newCode")) {
        testing::await(studio.state->connectionProvider().newQrCode());
    } else {
        other = studio.linkPhone(QStringLiteral("Second phone"));
        QVERIFY(other);
    }
    QTRY_COMPARE(studio.calls->size(), 6);
    // Calls 0 to 3 are the input sent above, so the releases begin at index 4. The media key was
    // already up and gets no second release; the two held keys go up with the modifiers they were
    // pressed with.
    QCOMPARE(studio.calls->mid(4), (QStringList{"keyUp 4 2", "keyUp 5 2"}));
}

void ProvidersTest::inputFromAnUnlinkedPhoneIsIgnored()
{
    TestStudio studio;
    QVERIFY(studio.waitListening());
    tools::PhoneSimulator stranger;
    QVERIFY(startReceiver(studio, stranger));
    // These datagrams come from loopback, as the linked phone's will, so they must be sent before
    // the link exists: afterwards their address would pass the sender check.
    stranger.sendKeyboardReport(0, {0x04});
    stranger.moveMouse(3, 4);

    // A linked phone's datagram, sent after the stranger's, arrives after them: once it
    // shows, the stranger's would have shown too.
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    phone->setInputTarget(QHostAddress(QHostAddress::LocalHost), studio.state->injectorProvider().localPort());
    phone->mouseButton(1, true);
    QTRY_COMPARE(*studio.calls, QStringList{"mouseButton 1 1"});
}

void ProvidersTest::teardownStopsServerAndReleasesInput()
{
    auto studio = std::make_unique<TestStudio>();
    auto phone = studio->linkPhone();
    QVERIFY(phone);
    QVERIFY(startReceiver(*studio, *phone));
    // Both ports are read now because the container that knows them is gone after the reset.
    const quint16 linkPort = studio->server().serverPort();
    const quint16 receiverPort = studio->state->injectorProvider().localPort();
    phone->sendKeyboardReport(0, {0x2C});
    QTRY_COMPARE(*studio->calls, QStringList{"keyDown 44 0"});
    auto calls = studio->calls;

    studio->state.reset();
    QTRY_COMPARE(*calls, (QStringList{"keyDown 44 0", "keyUp 44 0"}));
    QTRY_VERIFY(!phone->isLinked());
    // Both ports are free again.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), linkPort));
    QUdpSocket socket;
    // DontShareAddress makes the bind fail while another socket holds the port, so success shows
    // that the receiver let go of it.
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), receiverPort, QUdpSocket::DontShareAddress));
}

void ProvidersTest::shutdownReleasesAndStopsBeforeItEnds()
{
    TestStudio studio;
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QVERIFY(startReceiver(studio, *phone));
    const quint16 linkPort = studio.server().serverPort();
    phone->sendKeyboardReport(0x02, {0x04});
    QTRY_COMPARE(*studio.calls, QStringList{"keyDown 4 2"});

    testing::await(studio.state->shutdown());
    // Done when the shutdown ends, not some time later.
    QCOMPARE(*studio.calls, (QStringList{"keyDown 4 2", "keyUp 4 2"}));
    // The container outlives its shutdown, so its providers can still be asked for their state.
    QVERIFY(!studio.state->injectorProvider().isListening());
    QVERIFY(studio.state->connectionProvider().isDisposed());
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), linkPort));
    // The phone learns of the end over its own connection, so this check, unlike those above, has
    // to wait.
    QTRY_VERIFY(!phone->isLinked());
}

QTEST_GUILESS_MAIN(ProvidersTest)
#include "providers_test.moc"
