// The pairing view on a real link server (loopback) with a simulated phone.
#include "state/studio_fixture.h"

#include "ui/routes/screen_services.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/qr_code_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUdpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QSignalSpy>
#include <QTest>

using namespace zentile;
using testing::TestStudio;

namespace {

// Interfaces a test changes while the studio runs.
struct FakeNetwork
{
    // Shared with every lister handed out, so a later set() reaches a studio that took its lister
    // at construction.
    std::shared_ptr<QList<link::pairing::InterfaceEntry>> interfaces =
        std::make_shared<QList<link::pairing::InterfaceEntry>>();

    link::pairing::InterfaceLister lister() const
    {
        // Captures the shared pointer, not the FakeNetwork, and returns a copy of the list as it
        // is at the time of the call.
        return [interfaces = interfaces] { return *interfaces; };
    }
    // Replaces the whole list: an interface that is not named again is gone, and the order given
    // here is the order the lister reports.
    void set(std::initializer_list<std::pair<QString, QString>> nameAndAddress)
    {
        interfaces->clear();
        for (const auto &[name, address] : nameAndAddress) {
            link::pairing::InterfaceEntry entry;
            entry.name = name;
            // Only the "wl" prefix makes an interface Wi-Fi: wlan0 does, while enp3s0 and also
            // docker0 come out as Ethernet, so a bridge differs from a cable here only by its name
            // and address.
            entry.type = name.startsWith(QLatin1String("wl")) ? QNetworkInterface::Wifi : QNetworkInterface::Ethernet;
            entry.addresses = {QHostAddress(address)};
            interfaces->append(entry);
        }
    }
};

ui::PairingView::Services pairingServices(TestStudio &studio)
{
    return ui::PairingView::Services::from(ui::ScreenServices::of(*studio.state));
}

// Reads the address out of a pairing link's query. An empty payload or one without a host gives an
// empty string, so a comparison with an expected address keeps retrying instead of crashing.
QString payloadHost(const QString &payload)
{
    return QUrlQuery(QUrl(payload)).queryItemValue(QStringLiteral("host"));
}

} // namespace

// Each test creates its TestStudio before its PairingView, so the view is destroyed first, while
// the services it was given still exist. Changes that arrive through the event loop are checked
// with the QTRY macros, which keep the loop running; plain QVERIFY and QCOMPARE are for what must
// already hold at that moment.
class PairingViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unlinkedShowsTheCodeAndWaits();
    void linkedShowsThePhone_data();
    void linkedShowsThePhone();
    void newQrCodeRedrawsAndEndsTheLink();
    void unlinkEndsTheLink();
    void slowPhoneIsToldUntilItLinksAgain();
    void statusLinesNameTheServices();
    void linkPortTakenShowsWhyAndRetries();
    void inputPortTakenShowsWhyAndRetries();
    void noAddressTurnsIntoTheCode();
    void addressChoiceIsRememberedForItsInterface();
    void newQrCodeRereadsTheAddress();
    void firewallHintAfterWaiting();
    void linkTextOnlyOnRequest();
};

void PairingViewTest::unlinkedShowsTheCodeAndWaits()
{
    TestStudio studio;
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());

    QCOMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    QVERIFY(view.unlinkButton()->isHidden());
    QVERIFY(view.backButton()->isHidden());
    QVERIFY(!view.newCodeButton()->isHidden());
    // No FakeNetwork is installed here, so whether a code can be drawn depends on the address the
    // server finds where the test runs.
    if (!studio.server().lanIp()) {
        // No usable IPv4 address here: the progress indicator stays.
        QVERIFY(!view.isShowingCode());
        return;
    }
    QTRY_VERIFY(view.isShowingCode());
    QCOMPARE(view.qrCodeView()->payload(), studio.server().qrPayload());
    QCOMPARE(view.qrCodeView()->accessibleName(), QStringLiteral("qr code"));
}

void PairingViewTest::linkedShowsThePhone_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("withBack");
    QTest::addColumn<QString>("status");
    QTest::newRow("named phone, back action") << QStringLiteral("Pixel 8") << true << QStringLiteral("Linked to Pixel 8");
    // Without a device name the status falls back to the peer's address, which is the loopback
    // address because the simulated phone connects from the same machine.
    QTest::newRow("unnamed phone, no back action") << QString() << false << QStringLiteral("Linked to 127.0.0.1");
}

void PairingViewTest::linkedShowsThePhone()
{
    QFETCH(QString, device);
    QFETCH(bool, withBack);
    QFETCH(QString, status);
    TestStudio studio;
    int backs = 0;
    // An empty std::function stands for "no back action"; the other one counts its calls, so the
    // click below can be shown to run it exactly once.
    ui::PairingView view(pairingServices(studio), withBack ? std::function<void()>([&] { ++backs; }) : std::function<void()>());
    view.show();
    auto phone = studio.linkPhone(device);
    QVERIFY(phone);

    QTRY_COMPARE(view.statusText(), status);
    QVERIFY(!view.unlinkButton()->isHidden());
    QVERIFY(!view.newCodeButton()->isHidden());
    // Being linked is not enough for the back button: it also needs an action to run.
    QCOMPARE(!view.backButton()->isHidden(), withBack);
    if (withBack) {
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }
}

void PairingViewTest::newQrCodeRedrawsAndEndsTheLink()
{
    TestStudio studio;
    ui::PairingView view(pairingServices(studio));
    view.show();
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    // Kept from the time of the link, to show after the click that the payload has been replaced.
    const QString before = studio.server().qrPayload();
    QTRY_VERIFY(view.statusText().startsWith(QLatin1String("Linked to ")));

    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    QTRY_COMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    // Checked from the phone's side too: the view's text alone would not show that the connection
    // really ended.
    QTRY_VERIFY(!phone->isLinked());
    QVERIFY(studio.server().qrPayload() != before);
    // With no address there is no drawn code to compare, but the changed server payload above is
    // checked either way.
    if (studio.server().lanIp())
        QCOMPARE(view.qrCodeView()->payload(), studio.server().qrPayload());
    QVERIFY(view.unlinkButton()->isHidden());
}

void PairingViewTest::unlinkEndsTheLink()
{
    TestStudio studio;
    // A back action is passed on purpose: when the button is hidden at the end, the lost link is
    // the reason and not a missing action.
    ui::PairingView view(pairingServices(studio), [] {});
    view.show();
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    // Attached before the click, so the request cannot slip by unrecorded. The count has to be
    // exactly one.
    QSignalSpy unlinkRequests(phone.get(), &tools::PhoneSimulator::unlinkRequested);
    QTRY_VERIFY(!view.unlinkButton()->isHidden());

    QTest::mouseClick(view.unlinkButton(), Qt::LeftButton);
    QTRY_COMPARE(unlinkRequests.count(), 1);
    QTRY_COMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    // The back button goes away with the link even though the view still holds its action.
    QVERIFY(view.backButton()->isHidden());
    QCOMPARE(view.linkEndText(), QString()); // the user's own unlink needs no word
}

// A call that finds no reply in time ends the link; the view says why until a phone links.
void PairingViewTest::slowPhoneIsToldUntilItLinksAgain()
{
    testing::StudioOptions options;
    // Shortened so that the unanswered call below fails quickly instead of holding the test up for
    // the studio's usual timeout.
    options.replyTimeout = std::chrono::milliseconds(150);
    TestStudio studio(options);
    ui::PairingView view(pairingServices(studio));
    view.show();
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QTRY_VERIFY(view.statusText().startsWith(QStringLiteral("Linked to")));
    // Nothing is said while no link has ended; the same accessor carries the reason further down.
    QCOMPARE(view.linkEndText(), QString());

    // Has to come after linking, since the test needs an established link whose next call goes
    // unanswered. The refresh on the next line is that call; its result is dropped because only
    // its effect on the view matters.
    phone->setSilent(true);
    (void)studio.state->layersProvider().refresh();
    QTRY_COMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    QCOMPARE(view.linkEndText(), QStringLiteral("The phone stopped answering, so the link was closed"));
    // Still said after a new code.
    testing::await(studio.state->connectionProvider().newQrCode());
    QCOMPARE(view.linkEndText(), QStringLiteral("The phone stopped answering, so the link was closed"));

    // A successful link is what clears the reason, not the new code requested just before.
    auto again = studio.linkPhone();
    QVERIFY(again);
    QTRY_VERIFY(view.statusText().startsWith(QStringLiteral("Linked to")));
    QCOMPARE(view.linkEndText(), QString());
}

void PairingViewTest::statusLinesNameTheServices()
{
    TestStudio studio;
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());
    // The port is read from the server, as the one it really listens on, rather than assumed.
    QTRY_COMPARE(view.linkStatusText(), QStringLiteral("Link: listening on TCP %1").arg(studio.server().serverPort()));
    QVERIFY(view.linkRetryButton()->isHidden());

    // Waits for the start to finish, so the port read next is the bound one and not 0.
    testing::await(studio.state->injectorProvider().start());
    const quint16 udp = studio.state->injectorProvider().localPort();
    QVERIFY(udp != 0);
    // What follows the dash depends on the input backend in use, so only the part up to it is
    // compared.
    QTRY_VERIFY2(view.inputStatusText().startsWith(QStringLiteral("Input: listening on UDP %1 \u2014 ").arg(udp)),
                 qPrintable(view.inputStatusText()));
    QVERIFY(view.inputRetryButton()->isHidden());

    // The layout keys are typed on, once the backend knows it.
    injector::InputStatus withLayout = *studio.state->inputStatusProvider().value();
    // The status is written straight into the provider, so the expected line does not depend on
    // the machine's backend or keyboard. The copy keeps the other fields, the port among them, and
    // the backend id "xtest" has to appear as "XTest".
    withLayout.backend = "xtest";
    withLayout.layout = "de";
    studio.state->inputStatusProvider().setValue(withLayout);
    QTRY_COMPARE(view.inputStatusText(), QStringLiteral("Input: listening on UDP %1 \u2014 XTest, layout de").arg(udp));

    // Each line stays on one line, down to the view's width in the smallest window.
    view.resize(880 - 240, 600);
    // The resize above leaves 880 - 240 = 640 pixels. The labels are looked up by their complete
    // text, so a line that no label holds in full fails at the null check.
    for (const QString &line : {view.inputStatusText(), view.linkStatusText()}) {
        QLabel *label = nullptr;
        for (QLabel *candidate : view.findChildren<QLabel *>()) {
            if (candidate->text() == line)
                label = candidate;
        }
        QVERIFY2(label, qPrintable(line));
        // Retried because the layout may settle only after the resize. The label has to be at
        // least as wide as its text, otherwise the end would be clipped.
        QTRY_VERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(line), qPrintable(line));
        // A wrapped text would need at least two line spacings, so a smaller height proves a
        // single line.
        QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(), qPrintable(line));
    }
}

void PairingViewTest::linkPortTakenShowsWhyAndRetries()
{
    // Occupies a port for the studio to collide with. Listening on port 0 lets the system pick a
    // free one, so the test does not rely on a fixed number being unused.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = other.serverPort();
    FakeNetwork network;
    // A usable address is present, so the taken port is the only reason left for showing no code.
    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    testing::StudioOptions options;
    options.linkPort = port;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    ui::PairingView view(pairingServices(studio));
    view.show();

    const QString why = QStringLiteral("Link: port %1 is used by another program").arg(port);
    QTRY_COMPARE(view.linkStatusText(), why);
    QVERIFY(!view.linkRetryButton()->isHidden());
    // No code that names port 0: the reason in its place.
    QVERIFY(!view.isShowingCode());
    QVERIFY(view.qrCodeView()->payload().isEmpty());
    // The panel repeats the status line word for word, so the reason stands where the user looks
    // for the code.
    QCOMPARE(view.panelMessage(), why);
    QVERIFY(view.showLinkButton()->isHidden());

    // The port must be free before the retry is clicked, or the second attempt would fail just
    // like the first.
    other.close();
    QTest::mouseClick(view.linkRetryButton(), Qt::LeftButton);
    QTRY_VERIFY(view.isShowingCode());
    // The retry has to get the configured port itself, not some other free one.
    QCOMPARE(view.linkStatusText(), QStringLiteral("Link: listening on TCP %1").arg(port));
    QVERIFY(view.linkRetryButton()->isHidden());
    // The ampersands on both sides pin the whole number: without the second one, port 4782 would
    // also match a link that names 47822.
    QVERIFY(view.qrCodeView()->payload().contains(QStringLiteral("&port=%1&").arg(port)));
}

void PairingViewTest::inputPortTakenShowsWhyAndRetries()
{
    QUdpSocket other;
    // DontShareAddress keeps the port exclusive, so the studio's own bind fails instead of sharing
    // the address.
    QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), 0, QUdpSocket::DontShareAddress));
    const quint16 port = other.localPort();
    testing::StudioOptions options;
    options.receiverPort = port;
    TestStudio studio(options);
    // On screen before the studio's start-up creates the receiver: the line follows it then.
    ui::PairingView view(pairingServices(studio));
    view.show();
    // Creating and showing the view must not bring the injector into being; that is left to the
    // start-up call below.
    QVERIFY(!studio.state->hasInjector());
    state::InputController &input = studio.state->inputProvider();
    // The caller gets the failure as an exception, and the view has to report the same failure by
    // itself through its status line.
    QVERIFY_THROWS_EXCEPTION(injector::ReceiverSocketError, testing::await(input.startListening()));

    const QString why = QStringLiteral("Input: port %1 is used by another program").arg(port);
    QTRY_COMPARE(view.inputStatusText(), why);
    QVERIFY(!view.inputRetryButton()->isHidden());

    other.close();
    QTest::mouseClick(view.inputRetryButton(), Qt::LeftButton);
    // Waits for the controller first, so that the port compared next belongs to the retried start.
    QTRY_VERIFY(input.isListening());
    QCOMPARE(input.listeningPort(), port);
    QTRY_VERIFY2(view.inputStatusText().startsWith(QStringLiteral("Input: listening on UDP %1 \u2014 ").arg(port)),
                 qPrintable(view.inputStatusText()));
    QVERIFY(view.inputRetryButton()->isHidden());
}

void PairingViewTest::noAddressTurnsIntoTheCode()
{
    // Left empty at first: with no interfaces there is no address to put into a code.
    FakeNetwork network;
    testing::StudioOptions options;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    // Short enough for the changes below to be picked up by polling alone, as this test never
    // calls reread().
    studio.state->pairingAddressProvider().setPollInterval(std::chrono::milliseconds(20));
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());

    QTRY_COMPARE(view.panelMessage(), QStringLiteral("No network connection \u2014 connect to Wi-Fi or Ethernet"));
    QVERIFY(!view.isShowingCode());
    QVERIFY(studio.state->pairingAddressProvider().isPolling());

    network.set({{QStringLiteral("docker0"), QStringLiteral("172.17.0.1")}, {QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    QTRY_VERIFY(view.isShowingCode());
    QCOMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("192.168.1.23"));
    // The server's payload has to name the new address as well, not just the picture in the view.
    QCOMPARE(view.qrCodeView()->payload(), studio.server().qrPayload());
    QVERIFY(view.addressChoice()->isHidden()); // one candidate: nothing to choose

    // The address moves with the network.
    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.7.40")}});
    QTRY_COMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("192.168.7.40"));

    // Off screen, nothing polls.
    view.hide();
    // Checked without a retry, so polling has to stop as part of hiding the view and not at some
    // later tick.
    QVERIFY(!studio.state->pairingAddressProvider().isPolling());
}

void PairingViewTest::addressChoiceIsRememberedForItsInterface()
{
    FakeNetwork network;
    // Two usable addresses, which is what makes the choice appear.
    network.set({{QStringLiteral("enp3s0"), QStringLiteral("10.0.0.4")}, {QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    testing::StudioOptions options;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());
    QTRY_VERIFY(view.isShowingCode());

    QComboBox *choice = view.addressChoice();
    QVERIFY(!choice->isHidden());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(0), QStringLiteral("10.0.0.4 (enp3s0)"));
    QCOMPARE(choice->itemText(1), QStringLiteral("192.168.1.23 (wlan0)"));
    // With nothing picked yet, the code uses the first entry of the choice.
    QCOMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("10.0.0.4"));

    // Emitting activated() acts like a user's pick but does not move the combo box itself, so the
    // index checked below shows that the view selected the entry.
    Q_EMIT choice->activated(1);
    QTRY_COMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("192.168.1.23"));
    QCOMPARE(choice->currentIndex(), 1);

    // The pick holds over re-reads, and follows its interface to a new address.
    network.set({{QStringLiteral("enp3s0"), QStringLiteral("10.0.0.4")}, {QStringLiteral("wlan0"), QStringLiteral("192.168.1.50")}});
    // Asks for the new list directly instead of waiting for the next poll.
    studio.state->pairingAddressProvider().reread();
    QTRY_COMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("192.168.1.50"));
    // Without that interface, the best address again.
    network.set({{QStringLiteral("enp3s0"), QStringLiteral("10.0.0.4")}});
    studio.state->pairingAddressProvider().reread();
    // A remembered interface that has disappeared must not leave the view without a code.
    QTRY_COMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("10.0.0.4"));
}

void PairingViewTest::newQrCodeRereadsTheAddress()
{
    FakeNetwork network;
    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    testing::StudioOptions options;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    // With an hour between polls, only the click on the new-code button can bring in the changed
    // address within the test.
    studio.state->pairingAddressProvider().setPollInterval(std::chrono::hours(1));
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());
    QTRY_VERIFY(view.isShowingCode());

    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.5.5")}});
    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    QTRY_COMPARE(payloadHost(view.qrCodeView()->payload()), QStringLiteral("192.168.5.5"));
    // The view and the server have to agree, since a phone scans the one and connects to the
    // other.
    QCOMPARE(view.qrCodeView()->payload(), studio.server().qrPayload());
}

void PairingViewTest::firewallHintAfterWaiting()
{
    FakeNetwork network;
    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    testing::StudioOptions options;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    ui::PairingView view(pairingServices(studio));
    // Set before the view is shown, so the short delay already applies to the first wait.
    view.setFirewallHintDelay(std::chrono::milliseconds(50));
    view.show();
    QVERIFY(studio.waitListening());
    QTRY_VERIFY(view.isShowingCode());
    QTRY_VERIFY(view.firewallHint()->isVisible());
    const QList<QLabel *> texts = view.firewallHint()->findChildren<QLabel *>();
    QStringList all;
    for (QLabel *label : texts)
        all.append(label->text());
    // The line break between labels matters: the pattern below ends in one, so the firewall-cmd
    // command has to end its line there, with nothing appended to it.
    const QString joined = all.join(QLatin1Char('\n'));
    QVERIFY(joined.contains(QStringLiteral("Phone can't connect?")));
    QVERIFY(joined.contains(QStringLiteral("sudo ufw allow zentile-studio")));
    // One command, perhaps split by a shell line continuation.
    QVERIFY2(joined.contains(QRegularExpression(
                 QStringLiteral("sudo firewall-cmd --permanent (\\\\\n\\s*)?--add-service=zentile-studio\n"))),
             qPrintable(joined));

    // A phone that gets through proves the port reachable, so the hint has to go.
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QTRY_VERIFY(view.firewallHint()->isHidden());
}

void PairingViewTest::linkTextOnlyOnRequest()
{
    FakeNetwork network;
    network.set({{QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")}});
    testing::StudioOptions options;
    options.interfaceLister = network.lister();
    TestStudio studio(options);
    ui::PairingView view(pairingServices(studio));
    view.show();
    QVERIFY(studio.waitListening());
    QTRY_VERIFY(view.isShowingCode());
    QCOMPARE(view.codePanel()->accessibleName(), QStringLiteral("Pairing code"));

    // The secret is not on screen by default.
    QVERIFY(view.linkText()->isHidden());
    // Hiding alone would not do: the label holds no text until asked, so code that reads the
    // widget's text finds nothing either.
    QVERIFY(view.linkText()->text().isEmpty());
    QVERIFY(!view.showLinkButton()->isHidden());
    QCOMPARE(view.showLinkButton()->text(), QStringLiteral("Show link"));

    QTest::mouseClick(view.showLinkButton(), Qt::LeftButton);
    QVERIFY(view.linkText()->isVisible());
    QCOMPARE(view.linkText()->text(), studio.server().qrPayload());
    // The text must be selectable with the mouse, so that it can be copied.
    QVERIFY(view.linkText()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QCOMPARE(view.showLinkButton()->text(), QStringLiteral("Hide link"));

    QTest::mouseClick(view.showLinkButton(), Qt::LeftButton);
    QVERIFY(view.linkText()->isHidden());
}

QTEST_MAIN(PairingViewTest)
#include "pairing_view_test.moc"
