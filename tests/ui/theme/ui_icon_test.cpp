/*
 * Checks the icon font and the drawing code around it by painting glyphs into transparent images
 * and measuring the pixels that carry ink. Code points go through direct painting, pixmaps, plain
 * text and a label widget, so a fallback font or a mirrored glyph would show up in whichever path
 * used it. The image tests share two helpers: render() paints one white icon, and inkPixels()
 * tells how much of it there is and where. The two data-driven tests take their code points from
 * the rows of the matching _data slot.
 */
#include "ui/theme/ui_icon.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

using namespace zentile;

namespace {

// The icon gets the whole image as its box and the same number as its size, so two results of
// equal size can be compared pixel by pixel. The direction is set on the painter, which lets
// neverMirrored() ask for a right-to-left layout.
QImage render(int codePoint, int size = 48, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    ui::materialIcon(codePoint).paint(painter, QRectF(0, 0, size, size), size, Qt::white);
    return image;
}

// Pixels with any ink, and the box around them.
int inkPixels(const QImage &image, QRect *bounds = nullptr)
{
    int count = 0;
    // A null QRect united with a pixel gives that pixel, so the box grows from the first inked one
    // and stays null without ink. QRect edges are inclusive: ink at x 10 to 20 gives left 10,
    // width 11, right 20.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
    if (bounds)
        *bounds = box;
    return count;
}

} // namespace

class UiIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fontLoadsUnderItsFamilyName();
    void everyTableCodePointHasAGlyph();
    void glyphDraws_data();
    void glyphDraws();
    void missingCodePointDrawsNothing_data();
    void missingCodePointDrawsNothing();
    void differentIconsDrawDifferently();
    void neverMirrored();
    void textOfCodePointAboveBmp();
};

void UiIconTest::fontLoadsUnderItsFamilyName()
{
    QVERIFY(ui::ensureIconFontLoaded());
    // QFontInfo reports the family that was really matched, whereas QFont would just repeat the
    // name it was asked for.
    QCOMPARE(QFontInfo(ui::materialIconFont(24)).family(), QStringLiteral("MaterialIcons"));
}

void UiIconTest::everyTableCodePointHasAGlyph()
{
    const QString path = QFINDTESTDATA("../../../tools/icon-font/codepoints.tsv");
    QFile table(path);
    QVERIFY2(table.open(QIODevice::ReadOnly), qPrintable(path));
    // A code point listed in several rows counts once, which the total checked at the end relies
    // on.
    QSet<int> codePoints;
    table.readLine(); // header
    while (!table.atEnd()) {
        const QByteArray line = table.readLine().trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        // The first tab-separated column is hexadecimal without a prefix: "e4cb" becomes 0xE4CB,
        // or 58571.
        codePoints.insert(line.split('\t').first().toInt(&ok, 16));
        QVERIFY2(ok, line.constData());
    }
    // Gathered in full before failing, so that one run names every gap.
    QStringList missing;
    for (int cp : std::as_const(codePoints))
        if (!ui::materialIcon(cp).hasGlyph())
            missing << QString::number(cp, 16);
    qInfo("icon table coverage: %lld of %lld code points have a glyph",
          qlonglong(codePoints.size() - missing.size()), qlonglong(codePoints.size()));
    // Pins the number of distinct code points, so that an emptied or shortened table can't pass by
    // having nothing missing. It has to change whenever the table gains or loses one.
    QCOMPARE(codePoints.size(), 8622);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
}

void UiIconTest::glyphDraws_data()
{
    QTest::addColumn<int>("codePoint");
    QTest::newRow("play_arrow") << 0xE4CB;
    QTest::newRow("arrow_back") << 0xE092;
    QTest::newRow("home outlined") << 0xF107;
    QTest::newRow("terminal, above U+FFFF") << 0xF0589;
    QTest::newRow("screenshot_monitor outlined, above U+FFFF") << 0xF0710;
    QTest::newRow("mouse outlined") << 0xF1F1;
}

void UiIconTest::glyphDraws()
{
    QFETCH(int, codePoint);
    QVERIFY(ui::materialIcon(codePoint).hasGlyph());
    const QImage image = render(codePoint);
    QRect bounds;
    // Of 2304 pixels, 2304 / 20 gives 115 in integers, so 116 to 2303 inked ones pass. The box
    // must lie within 1 to 46 on both axes, leaving an empty line at each edge.
    const int ink = inkPixels(image, &bounds);
    // A real icon covers a fair part of its box but not all of it, and stays inside it
    // rather than being clipped at an edge.
    QVERIFY2(ink > 48 * 48 / 20 && ink < 48 * 48, qPrintable(QString::number(ink)));
    QVERIFY2(bounds.left() > 0 && bounds.top() > 0 && bounds.right() < 47 && bounds.bottom() < 47,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
}

void UiIconTest::missingCodePointDrawsNothing_data()
{
    QTest::addColumn<int>("codePoint");
    // Letters are in every text font: drawing one here would mean a fallback font was used.
    QTest::newRow("latin A") << 0x41;
    QTest::newRow("private use, not in the font") << 0x10FFFD;
    // The last three rows are no characters at all: below zero, half of a UTF-16 pair, and one
    // past the last code point, 0x10FFFF.
    QTest::newRow("negative") << -1;
    QTest::newRow("surrogate") << 0xD800;
    QTest::newRow("beyond Unicode") << 0x110000;
}

void UiIconTest::missingCodePointDrawsNothing()
{
    QFETCH(int, codePoint);
    QVERIFY(!ui::materialIcon(codePoint).hasGlyph());
    QCOMPARE(inkPixels(render(codePoint)), 0);
    QCOMPARE(inkPixels(ui::materialIcon(codePoint).pixmap(32, Qt::white).toImage()), 0);

    // Text drawn in the icon font must not fall back to another font either.
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        painter.setFont(ui::materialIconFont(40));
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, ui::materialIconText(codePoint));
    }
    QCOMPARE(inkPixels(image), 0);
}

void UiIconTest::differentIconsDrawDifferently()
{
    const QList<int> codePoints{0xE4CB, 0xF0589, 0xF0710, 0xE092, 0xF107};
    QSet<QByteArray> seen;
    for (int cp : codePoints) {
        const QImage image = render(cp);
        // The bytes are copied, since the image dies with this turn of the loop. Two icons drawn
        // alike, say as the same placeholder box, would collapse into one entry and leave the set
        // smaller than the list.
        seen.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(seen.size(), codePoints.size());
}

void UiIconTest::neverMirrored()
{
    // arrow_back is one of the glyphs other toolkits mirror in right-to-left layouts.
    const QImage leftToRight = render(0xE092, 48, Qt::LeftToRight);
    QCOMPARE(render(0xE092, 48, Qt::RightToLeft), leftToRight);

    ui::MaterialIconLabel label(0xE092, 48, Qt::white);
    label.resize(48, 48);
    label.setLayoutDirection(Qt::RightToLeft);
    QImage grabbed(48, 48, QImage::Format_ARGB32_Premultiplied);
    grabbed.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the label's background out of the image, so
    // its empty pixels stay transparent like those of render().
    label.render(&grabbed, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(grabbed, leftToRight);
}

void UiIconTest::textOfCodePointAboveBmp()
{
    const QString text = ui::materialIconText(0xF0589);
    // QString counts UTF-16 units: 0xF0589 is stored as the pair 0xDB81 0xDD89, while 0xE4CB fits
    // in one unit.
    QCOMPARE(text.size(), 2);
    QCOMPARE(text.toUcs4(), QList<uint>{0xF0589});
    QCOMPARE(ui::materialIconText(0xE4CB).size(), 1);
}

QTEST_MAIN(UiIconTest)
#include "ui_icon_test.moc"
