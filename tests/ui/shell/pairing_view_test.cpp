// The pairing view on a real link server (loopback) with a simulated phone.
#include "state/studio_fixture.h"

#include "ui/shell/pairing_view.h"
#include "ui/shell/qr_code_view.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zentile;
using testing::TestStudio;

class PairingViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unlinkedShowsTheCodeAndWaits();
    void linkedShowsThePhone_data();
    void linkedShowsThePhone();
    void newQrCodeRedrawsAndEndsTheLink();
    void unlinkEndsTheLink();
};

void PairingViewTest::unlinkedShowsTheCodeAndWaits()
{
    TestStudio studio;
    ui::PairingView view(*studio.state);
    view.show();
    QVERIFY(studio.waitListening());

    QCOMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    QVERIFY(view.unlinkButton()->isHidden());
    QVERIFY(view.backButton()->isHidden());
    QVERIFY(!view.newCodeButton()->isHidden());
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
    QTest::newRow("unnamed phone, no back action") << QString() << false << QStringLiteral("Linked to 127.0.0.1");
}

void PairingViewTest::linkedShowsThePhone()
{
    QFETCH(QString, device);
    QFETCH(bool, withBack);
    QFETCH(QString, status);
    TestStudio studio;
    int backs = 0;
    ui::PairingView view(*studio.state, withBack ? std::function<void()>([&] { ++backs; }) : std::function<void()>());
    view.show();
    auto phone = studio.linkPhone(device);
    QVERIFY(phone);

    QTRY_COMPARE(view.statusText(), status);
    QVERIFY(!view.unlinkButton()->isHidden());
    QVERIFY(!view.newCodeButton()->isHidden());
    QCOMPARE(!view.backButton()->isHidden(), withBack);
    if (withBack) {
        QTest::mouseClick(view.backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }
}

void PairingViewTest::newQrCodeRedrawsAndEndsTheLink()
{
    TestStudio studio;
    ui::PairingView view(*studio.state);
    view.show();
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    const QString before = studio.server().qrPayload();
    QTRY_VERIFY(view.statusText().startsWith(QLatin1String("Linked to ")));

    QTest::mouseClick(view.newCodeButton(), Qt::LeftButton);
    QTRY_COMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    QTRY_VERIFY(!phone->isLinked());
    QVERIFY(studio.server().qrPayload() != before);
    if (studio.server().lanIp())
        QCOMPARE(view.qrCodeView()->payload(), studio.server().qrPayload());
    QVERIFY(view.unlinkButton()->isHidden());
}

void PairingViewTest::unlinkEndsTheLink()
{
    TestStudio studio;
    ui::PairingView view(*studio.state, [] {});
    view.show();
    auto phone = studio.linkPhone();
    QVERIFY(phone);
    QSignalSpy unlinkRequests(phone.get(), &tools::PhoneSimulator::unlinkRequested);
    QTRY_VERIFY(!view.unlinkButton()->isHidden());

    QTest::mouseClick(view.unlinkButton(), Qt::LeftButton);
    QTRY_COMPARE(unlinkRequests.count(), 1);
    QTRY_COMPARE(view.statusText(), QStringLiteral("Waiting for Zentile on your phone\u2026"));
    QVERIFY(view.backButton()->isHidden());
}

QTEST_MAIN(PairingViewTest)
#include "pairing_view_test.moc"
