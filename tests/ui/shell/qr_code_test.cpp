// The QR code on screen holds the payload: the drawn modules match a symbol encoded here
// independently (level L, not raised; smallest version), inside a 10-unit quiet border.
#include "ui/shell/qr_code_view.h"

#include <QImage>
#include <QTest>

#include <qrcodegen/qrcodegen.hpp>

using namespace zentile;

// Encodes each payload a second time with qrcodegen and compares that symbol, module by module,
// with the pixels QrCodeView paints. The geometry is fixed: a 256-pixel square with the symbol
// between pixels 10 and 245 both ways. Payloads that give no symbol must leave an empty matrix and
// a white square, even when a code was shown before.
class QrCodeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawnModulesMatchTheEncodedPayload_data();
    void drawnModulesMatchTheEncodedPayload();
    void unencodablePayloadLeavesTheSquareWhite_data();
    void unencodablePayloadLeavesTheSquareWhite();
};

void QrCodeTest::drawnModulesMatchTheEncodedPayload_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("version");
    // At level L version 3 (29 × 29) holds 53 bytes, version 4 (33 × 33) holds 78.
    QTest::newRow("pairing payload") << QStringLiteral("zentile://link?host=192.168.1.23&port=47822&secret=0123456789abcdef")
                                     << 4;
    // 15 characters are the most a dotted IPv4 address can take. The link is then 70 bytes long,
    // over the 53 of version 3 and within the 78 of version 4, so the code keeps its size.
    QTest::newRow("longest host") << QStringLiteral("zentile://link?host=255.255.255.255&port=47822&secret=fedcba9876543210")
                                  << 4;
    QTest::newRow("53 bytes: version 3") << QString(53, QLatin1Char('z')) << 3;
    QTest::newRow("54 bytes: version 4") << QString(54, QLatin1Char('z')) << 4;
    QTest::newRow("short text") << QStringLiteral("zentile") << 1;
}

void QrCodeTest::drawnModulesMatchTheEncodedPayload()
{
    QFETCH(QString, payload);
    QFETCH(int, version);
    // The arguments below allow versions 1 to 40, let the library choose the mask (-1) and forbid
    // raising the error correction level (false). The view has to encode the same way, or the
    // modules would differ.
    const auto segments = qrcodegen::QrSegment::makeSegments(payload.toUtf8().constData());
    const qrcodegen::QrCode expected =
        qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
    QCOMPARE(expected.getVersion(), version);
    QCOMPARE(expected.getErrorCorrectionLevel(), qrcodegen::QrCode::Ecc::LOW);

    ui::QrCodeView view;
    view.setPayload(payload);
    QCOMPARE(view.size(), QSize(256, 256));
    QCOMPARE(view.accessibleName(), QStringLiteral("qr code"));
    QCOMPARE(view.matrix().size, expected.getSize());

    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The positions below are image pixels, so they hold only at a device pixel ratio of 1; at 2
    // the grab would be 512 pixels wide and stop here.
    QCOMPARE(image.size(), QSize(256, 256));
    const int modules = expected.getSize();
    // Usually not a whole number: version 4 gives 236 / 33, about 7.15 pixels a module.
    const double step = (256.0 - 20.0) / modules;
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Samples the middle of a module, away from edges that fall between pixels. In version
            // 4 column 0 is read at x = 13 and column 32 at x = 242.
            const QPoint centre(int(10 + (x + 0.5) * step), int(10 + (y + 0.5) * step));
            const QRgb pixel = image.pixel(centre);
            const QRgb wanted = expected.getModule(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            if (pixel != wanted)
                QFAIL(qPrintable(QStringLiteral("module (%1, %2) drawn wrong").arg(x).arg(y)));
        }
    }
    // The quiet border is white on every side, and the symbol reaches it: the top-left
    // finder pattern starts right after the border.
    for (int i = 0; i < 256; ++i) {
        // 0 and 255 are the outermost border pixels, 9 and 246 the innermost.
        for (const QPoint p : {QPoint(i, 0), QPoint(i, 9), QPoint(0, i), QPoint(9, i), QPoint(i, 246), QPoint(i, 255),
                               QPoint(246, i), QPoint(255, i)})
            QCOMPARE(image.pixel(p), qRgb(255, 255, 255));
    }
    QCOMPARE(image.pixel(10, 10), qRgb(0, 0, 0));
    // The last pixel column of the symbol, in the top-right finder pattern.
    QCOMPARE(image.pixel(245, 10), qRgb(0, 0, 0));
    // Dark neighbours touch: the finder pattern's top edge is one unbroken black line.
    for (int px = 10; px < 10 + int(7 * step) - 1; ++px)
        QCOMPARE(image.pixel(px, 11), qRgb(0, 0, 0));
}

void QrCodeTest::unencodablePayloadLeavesTheSquareWhite_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty") << QString();
    // Version 40 at level L holds at most 2953 bytes.
    QTest::newRow("longer than version 40 holds") << QString(4000, QLatin1Char('x'));
}

void QrCodeTest::unencodablePayloadLeavesTheSquareWhite()
{
    QFETCH(QString, payload);
    ui::QrCodeView view;
    // Draws a valid code first, so the test also shows that the old symbol is cleared.
    view.setPayload(QStringLiteral("zentile"));
    view.setPayload(payload);
    QVERIFY(view.matrix().isEmpty());
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(image, white);
}

QTEST_MAIN(QrCodeTest)
#include "qr_code_test.moc"
