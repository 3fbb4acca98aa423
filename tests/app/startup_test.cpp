// Start-up of the studio's root: the window appears even when both ports are taken, and
// the start-up task starts the link server and then the receiver.
#include "state/studio_fixture.h"

#include "ui/shell/pairing_view.h"
#include "ui/shell/zentile_studio_app.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

using namespace zentile;

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAppearsWithBothPortsTaken();
    void startupStartsServerThenReceiver();
    void startupTaskAloneStartsBothServices();
};

void StartupTest::windowAppearsWithBothPortsTaken()
{
    // Occupy a TCP and a UDP port on loopback exclusively and hand them to the studio.
    QTcpServer tcp;
    QVERIFY(tcp.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket udp;
    QVERIFY(udp.bind(QHostAddress(QHostAddress::LocalHost), 0, QUdpSocket::DontShareAddress));
    testing::TestStudio studio(testing::StudioOptions{std::nullopt, tcp.serverPort(), udp.localPort()});

    // Both failures reach the one log of unawaited calls, and nothing else.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\[Zentile Studio\\] start of the link server failed: .+")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^\\[Zentile Studio\\] start of the report receiver failed: .+")));
    ui::ZentileStudioApp window(*studio.state);
    window.show();
    QSignalSpy started(&window.appState(), &ui::ZentileStudioAppState::started);
    QVERIFY(started.wait());

    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Zentile Studio"));
    QVERIFY(!studio.state->injectorProvider().isListening());
    QCOMPARE(studio.server().serverPort(), quint16(0));
    // The window works on: pairing view (waiting), empty list.
    QVERIFY(window.shell().pairingView());
    QTRY_COMPARE(window.shell().listMessage(), QStringLiteral("Link your phone to see layers"));
}

void StartupTest::startupStartsServerThenReceiver()
{
    testing::TestStudio studio;
    bool serverFirst = false;
    ui::ZentileStudioApp window(*studio.state);
    QSignalSpy started(&window.appState(), &ui::ZentileStudioAppState::started);
    connect(&window.appState(), &ui::ZentileStudioAppState::started, this,
            [&] { serverFirst = studio.state->hasLinkController(); });
    // Nothing runs before the event loop does.
    QVERIFY(!studio.state->hasInjector());
    window.show();
    QVERIFY(started.wait());
    QVERIFY(serverFirst);
    QTRY_VERIFY(studio.state->injectorProvider().isListening());
    QTRY_VERIFY(studio.server().serverPort() != 0);
    const quint16 receiverPort = studio.state->injectorProvider().localPort();
    const quint16 linkPort = studio.server().serverPort();

    // The start-up task runs once: later events start nothing again.
    QCoreApplication::processEvents();
    QCOMPARE(started.count(), 1);
    QCOMPARE(studio.state->injectorProvider().localPort(), receiverPort);
    QCOMPARE(studio.server().serverPort(), linkPort);
}

void StartupTest::startupTaskAloneStartsBothServices()
{
    // Without a main window to observe the link state first, the task's own read of it
    // is what creates the link controller and starts the server.
    testing::TestStudio studio;
    ui::ZentileStudioAppState appState(*studio.state);
    QVERIFY(!studio.state->hasLinkController());
    QVERIFY(!studio.state->hasInjector());
    QSignalSpy started(&appState, &ui::ZentileStudioAppState::started);
    QVERIFY(started.wait());
    QVERIFY(studio.state->hasLinkController());
    QTRY_VERIFY(studio.server().serverPort() != 0);
    QTRY_VERIFY(studio.state->injectorProvider().isListening());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
