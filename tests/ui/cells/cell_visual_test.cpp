#include "ui/cells/cell_visual.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace zentile;
using domain::LayerWidgetType;
using Body = ui::CellVisual::Body;
using Face = ui::CellVisual::Face;

Q_DECLARE_METATYPE(LayerWidgetType)
Q_DECLARE_METATYPE(Body)
Q_DECLARE_METATYPE(Face)

namespace {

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
    void bodyAndFace_data();
    void bodyAndFace();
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
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF) << QRgb(0xFF8C8C8C);
    QTest::newRow("black") << QRgb(0xFF000000) << QRgb(0xFF1A1A1A) << QRgb(0xFF000000);
}

void CellVisualTest::keycapColours()
{
    QFETCH(QRgb, background);
    QFETCH(QRgb, top);
    QFETCH(QRgb, lip);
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

void CellVisualTest::bodyAndFace_data()
{
    QTest::addColumn<LayerWidgetType>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<std::optional<int64_t>>("icon");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<Body>("body");
    QTest::addColumn<Face>("face");
    const std::optional<int64_t> none;
    const std::optional<int64_t> play(0xE4CB);
    QTest::newRow("key with label") << LayerWidgetType::key << "Esc" << none << false << Body::Keycap << Face::Text;
    QTest::newRow("key with icon and label: icon wins")
        << LayerWidgetType::key << "Play" << play << false << Body::Keycap << Face::Icon;
    QTest::newRow("toggle looks like a key") << LayerWidgetType::toggle << "Mute" << none << true << Body::Keycap
                                             << Face::Text;
    QTest::newRow("toggle with icon") << LayerWidgetType::toggle << "" << play << false << Body::Keycap << Face::Icon;
    QTest::newRow("empty label in editor") << LayerWidgetType::label << "" << none << true << Body::Placeholder
                                           << Face::None;
    QTest::newRow("empty label in preview") << LayerWidgetType::label << "" << none << false << Body::Nothing
                                            << Face::None;
    QTest::newRow("label with text") << LayerWidgetType::label << "MIXER" << play << false << Body::LabelText
                                     << Face::None;
    QTest::newRow("jog dial") << LayerWidgetType::jogDial << "Scrub" << none << false << Body::Keycap << Face::JogDial;
    QTest::newRow("slider") << LayerWidgetType::slider << "" << none << false << Body::Keycap << Face::Slider;
    QTest::newRow("dpad") << LayerWidgetType::dpad << "" << play << false << Body::Keycap << Face::Dpad;
    QTest::newRow("trackpad") << LayerWidgetType::trackpad << "Pad" << none << true << Body::Trackpad << Face::None;
}

void CellVisualTest::bodyAndFace()
{
    QFETCH(LayerWidgetType, type);
    QFETCH(QString, label);
    QFETCH(std::optional<int64_t>, icon);
    QFETCH(bool, editing);
    QFETCH(Body, body);
    QFETCH(Face, face);
    const auto key = makeKey(type, label.toStdString(), icon);
    const ui::CellVisual visual(*key, {.selected = false, .dragging = false, .editing = editing});
    QCOMPARE(visual.body(), body);
    QCOMPARE(visual.face(), face);
    QCOMPARE(visual.icon().has_value(), face == Face::Icon);
}

void CellVisualTest::frames_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("placeholderColor");
    QColor faint(Qt::white);
    faint.setAlphaF(0.15f);
    QColor fainter(Qt::white);
    fainter.setAlphaF(0.12f);
    const QColor accent = QColor::fromRgba(0xFF00E5FF);
    QTest::newRow("at rest") << false << false << 1.0 << faint << fainter;
    QTest::newRow("selected") << true << false << 2.0 << accent << accent;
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
    QCOMPARE(visual.placeholderFrame().width, 1.0);
    QCOMPARE(visual.placeholderFrame().color, placeholderColor);
}

void CellVisualTest::keycapGeometry_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QRectF>("content");
    QTest::addColumn<QRectF>("lip");
    QTest::newRow("1-unit frame") << false << QRectF(1, 1, 98, 56) << QRectF(1, 57, 98, 2);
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
    QCOMPARE(dial.ring.width(), 0.62 * 56);
    QCOMPARE(dial.ring.height(), 0.62 * 56);
    QCOMPARE(dial.ring.center(), wide.center());
    QCOMPARE(dial.knob.width(), 0.42 * 0.62 * 56);
    QCOMPARE(dial.knob.center(), wide.center());

    const QRectF content(10, 20, 80, 100);
    const auto slider = ui::CellVisual::sliderGeometry(content);
    QCOMPARE(slider.track.size(), QSizeF(3, 70));
    QCOMPARE(slider.thumb.size(), QSizeF(30, 18));
    QCOMPARE(slider.track.center(), content.center());
    QCOMPARE(slider.thumb.center(), content.center());

    const auto pad = ui::CellVisual::dpadGeometry(content);
    QCOMPARE(pad.up.size(), QSizeF(16, 16));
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
    QVERIFY(render(*labelOnly, {}) != render(*makeKey(LayerWidgetType::key, ""), {}));
}

void CellVisualTest::emptyLabelPixels()
{
    const auto empty = makeKey(LayerWidgetType::label);
    QVERIFY(isBlank(render(*empty, {.editing = false})));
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
    const QColor top = image.pixelColor(50, 2);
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
    const QImage bare = render(*makeKey(type, "x"), {.editing = editing}, size);
    const QImage captioned = render(*makeKey(type, std::string(40, 'W')), {.editing = editing}, size);
    int left = size.width();
    int right = -1;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (bare.pixel(x, y) != captioned.pixel(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    QVERIFY(right >= 0);
    const int margin = int(ui::CellVisual::kCaptionMargin);
    QVERIFY2(left >= margin, qPrintable(QString::number(left)));
    QVERIFY2(right < size.width() - margin, qPrintable(QString::number(right)));
    // And it is shortened, not left out.
    QVERIFY(right - left > size.width() / 2);
}

QTEST_MAIN(CellVisualTest)
#include "cell_visual_test.moc"
