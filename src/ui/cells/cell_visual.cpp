/*
 * Draws one cell of a layer grid from a key's data. A CellVisual works out its two colours when
 * constructed; paint() then looks up the key's type in the table of widget types, which hands back
 * one of the static painters here. The keycap kinds first run _paintKeycap and lay out their
 * symbol in the content box it returns, while labels and trackpads draw straight into the whole
 * box. CellVisualWidget builds a fresh CellVisual for each paint event.
 */
#include "ui/cells/cell_visual.h"

#include "ui/cells/widget_type_view.h"
#include "ui/theme/display_text.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zentile::ui {

namespace {

// Rounds and then clamps, so a t outside 0 to 1 still yields a valid byte. Mixing 36 towards 255
// at 0.10 gives 57.9, hence 58.
int mixChannel(int a, int b, double t)
{
    return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

QRgb argbOf(std::optional<int64_t> value, QRgb fallback)
{
    // The mask keeps the low 32 bits, so a colour stored as a negative number still gives its ARGB
    // bits: -1 becomes 0xFFFFFFFF. A stored 0 counts as a colour and does not fall back.
    return value ? QRgb(quint32(*value & 0xFFFFFFFF)) : fallback;
}

QColor withOpacity(QRgb argb, qreal opacity)
{
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString singleLine(const std::string &text)
{
    QString result = displayText(text);
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

// A rounded outline of `width` drawn inside `box`.
void strokeInside(QPainter &painter, const QRectF &box, qreal radius, qreal width, const QColor &color)
{
    // A pen straddles its path, so the path moves in by half the width to keep the whole stroke
    // within the box. With width 2 and radius 8, the inset is 1 and the path's radius 7.
    const qreal half = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), qMax<qreal>(0, radius - half),
                            qMax<qreal>(0, radius - half));
}

// One line of text centred in `box`, cut with an ellipsis when too wide.
void drawElided(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color)
{
    // captionBox() returns a zero-width box when there is no room for text; this check turns that
    // into drawing nothing.
    if (text.isEmpty() || box.width() <= 0)
        return;
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, box.width()));
}

QFont labelWidgetFont()
{
    QFont font = Theme::font(TextStyle::BodySmall);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QFont trackpadFont()
{
    QFont font = Theme::font(TextStyle::BodySmall);
    font.setPixelSize(10);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

QRectF centredSquare(const QPointF &centre, qreal side)
{
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

} // namespace

QRgb mixArgb(QRgb a, QRgb b, double t)
{
    return qRgba(mixChannel(qRed(a), qRed(b), t), mixChannel(qGreen(a), qGreen(b), t),
                 mixChannel(qBlue(a), qBlue(b), t), mixChannel(qAlpha(a), qAlpha(b), t));
}

QRgb cellBackground(const domain::SmartKey &key)
{
    return argbOf(key.backgroundColorValue(), kDefaultCellBackground);
}

QRgb cellInk(const domain::SmartKey &key)
{
    return argbOf(key.labelColorValue(), kDefaultCellInk);
}

QRgb keycapTop(QRgb background)
{
    return mixArgb(background, 0xFFFFFFFF, 0.10);
}

QRgb keycapLip(QRgb background)
{
    return mixArgb(background, 0xFF000000, 0.45);
}

// Keeps a reference to the key, not a copy, so the key must outlive this object. The colours are
// fixed here, while label and icon are read during painting.
CellVisual::CellVisual(const domain::SmartKey &key, CellVisualOptions options)
    : m_key(key), m_options(options), m_background(cellBackground(key)), m_ink(cellInk(key))
{
}

std::optional<int> CellVisual::icon() const
{
    if (!m_key.icon())
        return std::nullopt;
    const int64_t value = *m_key.icon();
    // A code point outside int cannot be a glyph; -1 draws nothing.
    return value >= 0 && value <= 0x10FFFF ? int(value) : -1;
}

CellVisual::Frame CellVisual::frame() const
{
    // The thicker frame takes one more unit from each side of the content, so centred drawings
    // keep their centre when a cell is selected.
    if (m_options.selected || m_options.dragging)
        return {2, QColor::fromRgba(kCellAccent)};
    return {1, Theme::white(0.15)};
}

CellVisual::Frame CellVisual::placeholderFrame() const
{
    return {1, m_options.selected ? QColor::fromRgba(kCellAccent) : Theme::white(0.12)};
}

CellVisual::KeycapGeometry CellVisual::keycapGeometry(const QRectF &box) const
{
    const qreal w = frame().width;
    KeycapGeometry g;
    g.outer = box;
    g.inner = box.adjusted(w, w, -w, -w);
    // The lip gives way when the box is flat: a box 3 high with a 1-unit frame leaves a lip of 1
    // and no content. A box of 100 by 60 with that frame gives a content of 98 by 56.
    const qreal lip = qMin(kLipWidth, qMax<qreal>(0, g.inner.height()));
    g.lip = QRectF(g.inner.left(), g.inner.bottom() - lip, g.inner.width(), lip);
    g.content = g.inner.adjusted(0, 0, 0, -lip);
    return g;
}

CellVisual::JogDialGeometry CellVisual::jogDialGeometry(const QRectF &content)
{
    const qreal ring = 0.62 * qMin(content.width(), content.height());
    return {centredSquare(content.center(), ring), centredSquare(content.center(), 0.42 * ring)};
}

CellVisual::SliderGeometry CellVisual::sliderGeometry(const QRectF &content)
{
    const QPointF c = content.center();
    const qreal trackHeight = 0.7 * content.height();
    return {QRectF(c.x() - 1.5, c.y() - trackHeight / 2, 3, trackHeight), QRectF(c.x() - 15, c.y() - 9, 30, 18)};
}

CellVisual::DpadGeometry CellVisual::dpadGeometry(const QRectF &content)
{
    // A column of three rows: up; left, gap, right; down.
    const QPointF c = content.center();
    const qreal a = kArrowSize;
    // Half the width of the middle row: (2 * 16 + 14) / 2 = 23. The left box then runs from 23 to
    // 7 units left of the centre and the right box mirrors it, while up and down start 8 units
    // from the centre.
    const qreal rowHalf = (2 * a + kArrowGap) / 2;
    DpadGeometry g;
    g.up = QRectF(c.x() - a / 2, c.y() - 1.5 * a, a, a);
    g.left = QRectF(c.x() - rowHalf, c.y() - a / 2, a, a);
    g.right = QRectF(c.x() + rowHalf - a, c.y() - a / 2, a, a);
    g.down = QRectF(c.x() - a / 2, c.y() + a / 2, a, a);
    return g;
}

void CellVisual::paint(QPainter &painter, const QRectF &box) const
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The painters change pen, brush and font freely; save and restore hand the painter back as
    // the caller had it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    widgetTypeView(m_key.type()).paint(*this, painter, box);
    painter.restore();
}

QRectF CellVisual::_paintKeycap(QPainter &painter, const QRectF &box) const
{
    const KeycapGeometry g = keycapGeometry(box);
    const Frame f = frame();

    QLinearGradient gradient(g.outer.topLeft(), g.outer.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(keycapTop(m_background)));
    gradient.setColorAt(1, QColor::fromRgba(m_background));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // The body fills the whole box, frame area included, so that the translucent frame stroked
    // last blends with the keycap's colour.
    painter.drawRoundedRect(g.outer, kRadius, kRadius);

    // The lip follows the inner box's rounded bottom corners.
    painter.save();
    QPainterPath inner;
    const qreal innerRadius = qMax<qreal>(0, kRadius - f.width);
    inner.addRoundedRect(g.inner, innerRadius, innerRadius);
    // Intersecting keeps a clip the caller may have set. The restore below has to come before the
    // frame is stroked, because the frame lies outside this path and would be cut away.
    painter.setClipPath(inner, Qt::IntersectClip);
    painter.fillRect(g.lip, QColor::fromRgba(keycapLip(m_background)));
    painter.restore();

    strokeInside(painter, g.outer, kRadius, f.width, f.color);
    return g.content;
}

void CellVisual::paintKey(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    const QRectF content = visual._paintKeycap(painter, box);
    // The test is whether the key has an icon, not whether it can be drawn: a value of -1 still
    // takes this branch, so the label does not appear in its place.
    if (const std::optional<int> glyph = visual.icon())
        materialIcon(*glyph).paint(painter, content, kIconSize, visual.ink());
    else
        drawElided(painter, captionBox(content), singleLine(visual.m_key.label()), Theme::font(TextStyle::BodyMedium),
                   visual.ink());
}

void CellVisual::paintJogDial(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    const JogDialGeometry g = jogDialGeometry(visual._paintKeycap(painter, box));
    painter.setPen(QPen(withOpacity(visual.m_ink, 0.40), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(g.ring.adjusted(1.25, 1.25, -1.25, -1.25));
    painter.setPen(QPen(withOpacity(kCellAccent, 0.70), 2));
    painter.setBrush(visual.background());
    painter.drawEllipse(g.knob.adjusted(1, 1, -1, -1));
}

void CellVisual::paintSlider(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    const SliderGeometry g = sliderGeometry(visual._paintKeycap(painter, box));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(visual.m_ink, 0.25));
    painter.drawRoundedRect(g.track, 2, 2);
    painter.setBrush(withOpacity(kCellAccent, 0.80));
    painter.drawRoundedRect(g.thumb, 5, 5);
}

void CellVisual::paintDpad(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    const DpadGeometry g = dpadGeometry(visual._paintKeycap(painter, box));
    const QColor ink = visual.ink();
    materialIcon(icons::kKeyboardArrowUp).paint(painter, g.up, kArrowSize, ink);
    materialIcon(icons::kKeyboardArrowLeft).paint(painter, g.left, kArrowSize, ink);
    materialIcon(icons::kKeyboardArrowRight).paint(painter, g.right, kArrowSize, ink);
    materialIcon(icons::kKeyboardArrowDown).paint(painter, g.down, kArrowSize, ink);
}

QRectF CellVisual::captionBox(const QRectF &area)
{
    const QRectF box = area.adjusted(kCaptionMargin, 0, -kCaptionMargin, 0);
    // An area 12 units wide or less has no room between the margins. It gets a zero-width box at
    // its centre instead of a negative width; an area 40 wide gives a box 28 wide.
    return box.width() > 0 ? box : QRectF(area.center().x(), area.top(), 0, area.height());
}

void CellVisual::paintLabel(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    if (!visual.m_key.label().empty()) {
        drawElided(painter, captionBox(box), singleLine(visual.m_key.label()), labelWidgetFont(),
                   withOpacity(visual.m_ink, 0.50));
    } else if (visual.m_options.editing) {
        // An empty label keeps its place visible in the editor only.
        const Frame f = visual.placeholderFrame();
        strokeInside(painter, box, kRadius, f.width, f.color);
    }
}

void CellVisual::paintTrackpad(const CellVisual &visual, QPainter &painter, const QRectF &box)
{
    const Frame f = visual.frame();
    painter.setPen(Qt::NoPen);
    painter.setBrush(visual.background());
    painter.drawRoundedRect(box, kRadius, kRadius);
    strokeInside(painter, box, kRadius, f.width, f.color);

    // Mouse glyph, 4 units, then one line of label, centred as a column.
    const QFont font = trackpadFont();
    const qreal lineHeight = QFontMetricsF(font).height();
    // With a line height of 14 the column is 22 + 4 + 14 = 40 high, so in a box 100 high it starts
    // at 30 and its text at 56. The line counts even when the label is empty, so the mouse glyph
    // keeps its place.
    const qreal columnHeight = kMouseSize + 4 + lineHeight;
    const qreal top = box.center().y() - columnHeight / 2;
    const QRectF inner = box.adjusted(f.width, 0, -f.width, 0);
    materialIcon(icons::kMouseOutlined)
        .paint(painter, QRectF(inner.left(), top, inner.width(), kMouseSize), kMouseSize, withOpacity(visual.m_ink, 0.70));
    drawElided(painter, captionBox(QRectF(inner.left(), top + kMouseSize + 4, inner.width(), lineHeight)),
               singleLine(visual.m_key.label()), font, withOpacity(visual.m_ink, 0.60));
}

CellVisualWidget::CellVisualWidget(domain::SmartKeyPtr key, CellVisualOptions options, QWidget *parent)
    : QWidget(parent), m_key(std::move(key)), m_options(options)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CellVisualWidget::setKey(domain::SmartKeyPtr key)
{
    // Passing the key already held schedules no repaint.
    if (key == m_key)
        return;
    m_key = std::move(key);
    update();
}

void CellVisualWidget::setOptions(CellVisualOptions options)
{
    m_options = options;
    update();
}

void CellVisualWidget::paintEvent(QPaintEvent *)
{
    if (!m_key)
        return;
    QPainter painter(this);
    // The CellVisual lives for this statement alone, so its reference to the key does not outlast
    // what m_key holds.
    CellVisual(*m_key, m_options).paint(painter, rect());
}

} // namespace zentile::ui
