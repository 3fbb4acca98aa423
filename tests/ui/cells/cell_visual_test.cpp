/*
 * Checks how a cell looks, partly by asking CellVisual for its colours, frames and rectangles and
 * partly by painting it into an image. Several tests paint two keys that differ in one property
 * and compare the images, which avoids depending on exact glyph shapes. makeKey() supplies the
 * key, render() the image, and isBlank() or a pixel comparison the verdict. Fixed positions such
 * as (50, 57) hold only for the default 100 x 60 image with a 1-unit frame.
 */
#include "ui/cells/cell_visual.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace zentile;
using domain::LayerWidgetType;

// Lets the enum travel as a QVariant in the test tables. The macro specialises a Qt template, so
// it stands outside the anonymous namespace.
Q_DECLARE_METATYPE(LayerWidgetType)

namespace {

// Icon and colours that are left out stay unset in the key, which is not the same as a zero value.
domain::SmartKeyPtr makeKey(LayerWidgetType type, std::string label = {}, std::optional<int64_t> icon = {},
                            std::optional<int64_t> background = {}, std::optional<int64_t> ink = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = std::move(label);
    fields.icon = icon;
    fields.backgroundColorValue = background;
    fields.labelColorValue = ink;
    return domain::SmartKey::create(std::move(fields));
}

// The image starts fully transparent, so a pixel the cell does not paint keeps alpha 0. isBlank()
// and the check for a hollow outline rely on this.
QImage render(const domain::SmartKey &key, ui::CellVisualOptions options, QSize size = {100, 60})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ui::CellVisual(key, options).paint(painter, QRectF(QPointF(0, 0), size));
    return image;
}

bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

class CellVisualTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keycapColours_data();
    void keycapColours();
    void defaultAndOwnColours_data();
    void defaultAndOwnColours();
    void whatEachTypeDraws_data();
    void whatEachTypeDraws();
    void facesDiffer();
    void toggleLooksLikeAKey_data();
    void toggleLooksLikeAKey();
    void labelShowsNoSelection();
    void iconOfTheKey_data();
    void iconOfTheKey();
    void frames_data();
    void frames();
    void keycapGeometry_data();
    void keycapGeometry();
    void faceGeometry();
    void iconHidesLabel();
    void emptyLabelPixels();
    void keycapPixels();
    void longCaptionKeepsMargin_data();
    void longCaptionKeepsMargin();
};

void CellVisualTest::keycapColours_data()
{
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("top");
    QTest::addColumn<QRgb>("lip");
    // Per channel a + (b - a) * t, rounded: 0x24 + 0xDB * 0.1 = 57.9 -> 0x3A, 0x24 * 0.55 = 19.8 -> 0x14.
    QTest::newRow("default background") << QRgb(0xFF242830) << QRgb(0xFF3A3E45) << QRgb(0xFF14161A);
    // Alpha is mixed too: 0x80 + 0x7F * 0.1 = 140.7 -> 0x8D; 0x80 + 0x7F * 0.45 = 185.15 -> 0xB9.
    QTest::newRow("translucent red") << QRgb(0x80FF0000) << QRgb(0x8DFF1A1A) << QRgb(0xB98C0000);
    // Mixing white towards white changes nothing; the lip is 0xFF * 0.55 = 140.25 -> 0x8C.
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF) << QRgb(0xFF8C8C8C);
    // 0xFF * 0.1 = 25.5 rounds up to 0x1A, while the lip cannot get darker than black.
    QTest::newRow("black") << QRgb(0xFF000000) << QRgb(0xFF1A1A1A) << QRgb(0xFF000000);
}

void CellVisualTest::keycapColours()
{
    QFETCH(QRgb, background);
    QFETCH(QRgb, top);
    QFETCH(QRgb, lip);
    // Compared as hex text, so that a failure shows the channels instead of one decimal number.
    QCOMPARE(QString::number(ui::keycapTop(background), 16), QString::number(top, 16));
    QCOMPARE(QString::number(ui::keycapLip(background), 16), QString::number(lip, 16));
}

void CellVisualTest::defaultAndOwnColours_data()
{
    QTest::addColumn<std::optional<int64_t>>("background");
    QTest::addColumn<std::optional<int64_t>>("ink");
    QTest::addColumn<QRgb>("expectedBackground");
    QTest::addColumn<QRgb>("expectedInk");
    QTest::newRow("neither set") << std::optional<int64_t>() << std::optional<int64_t>() << QRgb(0xFF242830)
                                 << QRgb(0xFFE8EAF0);
    // The values are 64-bit because an opaque ARGB colour such as 0xFF1565C0 does not fit in a
    // signed 32-bit integer.
    QTest::newRow("own colours") << std::optional<int64_t>(0xFF1565C0) << std::optional<int64_t>(0xFFFFEB3B)
                                 << QRgb(0xFF1565C0) << QRgb(0xFFFFEB3B);
    // No contrast rule: black text stays black on the dark default background.
    QTest::newRow("black ink on dark") << std::optional<int64_t>() << std::optional<int64_t>(0xFF000000)
                                       << QRgb(0xFF242830) << QRgb(0xFF000000);
}

void CellVisualTest::defaultAndOwnColours()
{
    QFETCH(std::optional<int64_t>, background);
    QFETCH(std::optional<int64_t>, ink);
    QFETCH(QRgb, expectedBackground);
    QFETCH(QRgb, expectedInk);
    const auto key = makeKey(LayerWidgetType::key, "A", {}, background, ink);
    QCOMPARE(ui::cellBackground(*key), expectedBackground);
    QCOMPARE(ui::cellInk(*key), expectedInk);
    const ui::CellVisual visual(*key, {});
    QCOMPARE(visual.background().rgba(), expectedBackground);
    QCOMPARE(visual.ink().rgba(), expectedInk);
}

// What each type draws, told from the pixels: the keycap's lip along the bottom, and
// whether the caption shows (a jog dial, slider or D-pad shows its face instead).
void CellVisualTest::whatEachTypeDraws_data()
{
    QTest::addColumn<LayerWidgetType>("type");
    QTest::addColumn<bool>("keycap");
    QTest::addColumn<bool>("caption");
    QTest::newRow("key") << LayerWidgetType::key << true << true;
    QTest::newRow("toggle") << LayerWidgetType::toggle << true << true;
    QTest::newRow("jog dial") << LayerWidgetType::jogDial << true << false;
    QTest::newRow("slider") << LayerWidgetType::slider << true << false;
    QTest::newRow("D-pad") << LayerWidgetType::dpad << true << false;
    QTest::newRow("trackpad: a flat body") << LayerWidgetType::trackpad << false << true;
    QTest::newRow("label: its text only") << LayerWidgetType::label << false << true;
}

void CellVisualTest::whatEachTypeDraws()
{
    QFETCH(LayerWidgetType, type);
    QFETCH(bool, keycap);
    QFETCH(bool, caption);
    const QImage image = render(*makeKey(type, "A"), {});
    // Guards the caption comparison below: two empty images would be equal and look like a hidden
    // caption.
    QVERIFY(!isBlank(image));
    // The lip line just above the bottom frame, away from the corners.
    QCOMPARE(image.pixel(50, 57) == ui::keycapLip(ui::kDefaultCellBackground), keycap);
    // A caption that is drawn makes "A" and "WWW" come out different. For a type that shows its
    // face instead, the label has no effect and the two images are identical.
    QCOMPARE(image != render(*makeKey(type, "WWW"), {}), caption);
}

// The faces differ from each other and from an empty keycap.
void CellVisualTest::facesDiffer()
{
    const QImage bare = render(*makeKey(LayerWidgetType::key), {});
    const QImage dial = render(*makeKey(LayerWidgetType::jogDial), {});
    const QImage slider = render(*makeKey(LayerWidgetType::slider), {});
    const QImage dpad = render(*makeKey(LayerWidgetType::dpad), {});
    QVERIFY(dial != bare && slider != bare && dpad != bare);
    QVERIFY(dial != slider && slider != dpad && dpad != dial);
}

void CellVisualTest::toggleLooksLikeAKey_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<std::optional<int64_t>>("icon");
    QTest::addColumn<bool>("selected");
    QTest::newRow("label") << "Mute" << std::optional<int64_t>() << false;
    QTest::newRow("icon, selected") << "" << std::optional<int64_t>(0xE4CB) << true;
}

void CellVisualTest::toggleLooksLikeAKey()
{
    QFETCH(QString, label);
    QFETCH(std::optional<int64_t>, icon);
    QFETCH(bool, selected);
    const ui::CellVisualOptions options{.selected = selected, .editing = true};
    QCOMPARE(render(*makeKey(LayerWidgetType::toggle, label.toStdString(), icon), options),
             render(*makeKey(LayerWidgetType::key, label.toStdString(), icon), options));
}

// A label with text has no outline, so its selection does not show on the cell.
void CellVisualTest::labelShowsNoSelection()
{
    const auto label = makeKey(LayerWidgetType::label, "MIXER");
    // Only the selection differs between the two images, so equality means that it draws nothing.
    QCOMPARE(render(*label, {.selected = true, .editing = true}), render(*label, {.editing = true}));
    // While a keycap's does.
    const auto key = makeKey(LayerWidgetType::key, "A");
    // Without this check the test would also pass if selection were drawn for no type at all.
    QVERIFY(render(*key, {.selected = true, .editing = true}) != render(*key, {.editing = true}));
}

void CellVisualTest::iconOfTheKey_data()
{
    QTest::addColumn<std::optional<int64_t>>("icon");
    QTest::addColumn<std::optional<int>>("glyph");
    QTest::newRow("none") << std::optional<int64_t>() << std::optional<int>();
    QTest::newRow("a code point") << std::optional<int64_t>(0xE4CB) << std::optional<int>(0xE4CB);
    // The last Unicode code point is 0x10FFFF, so this is the first value past it. The result is
    // -1 and not nullopt: the key does have an icon, only not one that can be drawn.
    QTest::newRow("beyond any code point draws nothing") << std::optional<int64_t>(0x110000) << std::optional<int>(-1);
    QTest::newRow("negative draws nothing") << std::optional<int64_t>(-5) << std::optional<int>(-1);
}

void CellVisualTest::iconOfTheKey()
{
    QFETCH(std::optional<int64_t>, icon);
    QFETCH(std::optional<int>, glyph);
    QCOMPARE(ui::CellVisual(*makeKey(LayerWidgetType::key, "A", icon), {}).icon(), glyph);
}

void CellVisualTest::frames_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("placeholderColor");
    // The expected colours are built with setAlphaF() because QColor keeps alpha in 16 bits. 0.15
    // is stored as about 9830, while the nearest 8-bit alpha, 38, would be stored as 9766 and fail
    // the exact comparison.
    QColor faint(Qt::white);
    faint.setAlphaF(0.15f);
    QColor fainter(Qt::white);
    fainter.setAlphaF(0.12f);
    const QColor accent = QColor::fromRgba(0xFF00E5FF);
    QTest::newRow("at rest") << false << false << 1.0 << faint << fainter;
    QTest::newRow("selected") << true << false << 2.0 << accent << accent;
    // Dragging changes the frame but not the placeholder, whereas selection changes the colour of
    // both.
    QTest::newRow("drag image") << false << true << 2.0 << accent << fainter;
}

void CellVisualTest::frames()
{
    QFETCH(bool, selected);
    QFETCH(bool, dragging);
    QFETCH(qreal, width);
    QFETCH(QColor, color);
    QFETCH(QColor, placeholderColor);
    const auto key = makeKey(LayerWidgetType::key, "A");
    const ui::CellVisual visual(*key, {.selected = selected, .dragging = dragging, .editing = true});
    QCOMPARE(visual.frame().width, width);
    QCOMPARE(visual.frame().color, color);
    // The placeholder stays 1 unit wide in every row, also when the cell's own frame grows to 2.
    QCOMPARE(visual.placeholderFrame().width, 1.0);
    QCOMPARE(visual.placeholderFrame().color, placeholderColor);
}

void CellVisualTest::keycapGeometry_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QRectF>("content");
    QTest::addColumn<QRectF>("lip");
    // In 100 x 60 a 1-unit frame leaves 98 x 58. The lip takes the bottom 2 of that, so the
    // content is 56 high and the lip starts at y = 57.
    QTest::newRow("1-unit frame") << false << QRectF(1, 1, 98, 56) << QRectF(1, 57, 98, 2);
    // The thicker frame takes one more unit from every side while the lip stays 2 high: 60 - 4 - 2
    // = 54 for the content, with the lip from 56 to 58.
    QTest::newRow("2-unit frame") << true << QRectF(2, 2, 96, 54) << QRectF(2, 56, 96, 2);
}

void CellVisualTest::keycapGeometry()
{
    QFETCH(bool, selected);
    QFETCH(QRectF, content);
    QFETCH(QRectF, lip);
    const auto key = makeKey(LayerWidgetType::key, "A");
    const auto g = ui::CellVisual(*key, {.selected = selected}).keycapGeometry(QRectF(0, 0, 100, 60));
    QCOMPARE(g.content, content);
    QCOMPARE(g.lip, lip);
}

void CellVisualTest::faceGeometry()
{
    // A jog dial two cells wide is sized by its height.
    const QRectF wide(0, 0, 150, 56);
    const auto dial = ui::CellVisual::jogDialGeometry(wide);
    // 0.62 * 56 = 34.72 in both directions; going by the width would give 93, taller than the
    // cell.
    QCOMPARE(dial.ring.width(), 0.62 * 56);
    QCOMPARE(dial.ring.height(), 0.62 * 56);
    QCOMPARE(dial.ring.center(), wide.center());
    // The knob is sized from the ring, not from the content: 0.42 * 34.72 = 14.58.
    QCOMPARE(dial.knob.width(), 0.42 * 0.62 * 56);
    QCOMPARE(dial.knob.center(), wide.center());

    // The rectangle does not start at the origin, so a face that ignored the offset would miss its
    // centre at (50, 70).
    const QRectF content(10, 20, 80, 100);
    const auto slider = ui::CellVisual::sliderGeometry(content);
    QCOMPARE(slider.track.size(), QSizeF(3, 70));
    QCOMPARE(slider.thumb.size(), QSizeF(30, 18));
    QCOMPARE(slider.track.center(), content.center());
    QCOMPARE(slider.thumb.center(), content.center());

    const auto pad = ui::CellVisual::dpadGeometry(content);
    QCOMPARE(pad.up.size(), QSizeF(16, 16));
    // Left and right share the middle row with a gap of 14 between them. The next two checks stack
    // that row directly between up and down, without overlap or space.
    QCOMPARE(pad.right.left() - pad.left.right(), 14.0);
    QCOMPARE(pad.left.top(), pad.up.bottom());
    QCOMPARE(pad.down.top(), pad.left.bottom());
    QCOMPARE(pad.up.center().x(), content.center().x());
    QCOMPARE((pad.left.center() + pad.right.center()) / 2, content.center());
}

void CellVisualTest::iconHidesLabel()
{
    const auto iconAndLabel = makeKey(LayerWidgetType::key, "Play", 0xE4CB);
    const auto iconOnly = makeKey(LayerWidgetType::key, "", 0xE4CB);
    const auto labelOnly = makeKey(LayerWidgetType::key, "Play");
    const QImage withLabel = render(*iconAndLabel, {});
    QCOMPARE(withLabel, render(*iconOnly, {}));
    QVERIFY(withLabel != render(*labelOnly, {}));
    // The label alone does draw something, so the equality above really shows that the icon hides
    // it.
    QVERIFY(render(*labelOnly, {}) != render(*makeKey(LayerWidgetType::key, ""), {}));
}

void CellVisualTest::emptyLabelPixels()
{
    const auto empty = makeKey(LayerWidgetType::label);
    QVERIFY(isBlank(render(*empty, {.editing = false})));
    // Selection alone does not make an empty label visible; only editing brings out its outline.
    QVERIFY(isBlank(render(*empty, {.selected = true, .editing = false})));
    const QImage editor = render(*empty, {.editing = true});
    QVERIFY(!isBlank(editor));
    // An outline only: the middle stays empty.
    QCOMPARE(qAlpha(editor.pixel(50, 30)), 0);
}

void CellVisualTest::keycapPixels()
{
    const auto key = makeKey(LayerWidgetType::key);
    const QImage image = render(*key, {});
    // The lip line just above the bottom frame, away from the corners.
    QCOMPARE(QString::number(image.pixel(50, 57), 16), QString::number(0xFF14161A, 16));
    // Middle of the body at the bottom: the background itself; near the top: lighter.
    const QColor bottom = image.pixelColor(50, 55);
    // y = 2 lies just below the 1-unit frame, and y = 55 is near the end of the content, which
    // stops at 57.
    const QColor top = image.pixelColor(50, 2);
    // The body is shaded from top to bottom and these rows are near its ends, not on them, hence
    // the tolerance of 2. The targets are the background's 0x24 and 0x30 here and keycapTop()'s
    // 0x3A and 0x45 below.
    QVERIFY2(qAbs(bottom.red() - 0x24) <= 2 && qAbs(bottom.blue() - 0x30) <= 2, qPrintable(bottom.name()));
    QVERIFY2(qAbs(top.red() - 0x3A) <= 2 && qAbs(top.blue() - 0x45) <= 2, qPrintable(top.name()));
}

void CellVisualTest::longCaptionKeepsMargin_data()
{
    QTest::addColumn<LayerWidgetType>("type");
    QTest::addColumn<bool>("editing");
    QTest::newRow("key") << LayerWidgetType::key << false;
    QTest::newRow("key in the editor") << LayerWidgetType::key << true;
    QTest::newRow("label") << LayerWidgetType::label << false;
    QTest::newRow("trackpad") << LayerWidgetType::trackpad << false;
}

// What the caption adds to the cell stays clear of its left and right edges.
void CellVisualTest::longCaptionKeepsMargin()
{
    QFETCH(LayerWidgetType, type);
    QFETCH(bool, editing);
    const QSize size(90, 70);
    // Both images carry a caption of the same cell type, so frame and body cancel out and only the
    // text differs.
    const QImage bare = render(*makeKey(type, "x"), {.editing = editing}, size);
    const QImage captioned = render(*makeKey(type, std::string(40, 'W')), {.editing = editing}, size);
    // The bounds start inverted, so the first differing pixel sets both of them.
    int left = size.width();
    int right = -1;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (bare.pixel(x, y) != captioned.pixel(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    // With no difference at all, left would be 90 and right -1, and both margin checks would pass
    // without testing anything.
    QVERIFY(right >= 0);
    const int margin = int(ui::CellVisual::kCaptionMargin);
    QVERIFY2(left >= margin, qPrintable(QString::number(left)));
    // right is the last column that changed, so staying below 90 - margin leaves a full margin of
    // columns untouched, matching columns 0 to margin - 1 on the left.
    QVERIFY2(right < size.width() - margin, qPrintable(QString::number(right)));
    // And it is shortened, not left out.
    QVERIFY(right - left > size.width() / 2);
}

QTEST_MAIN(CellVisualTest)
#include "cell_visual_test.moc"
