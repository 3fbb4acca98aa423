#pragma once

// CellVisual: the look of one widget of a layer (keycap, label, jog dial, slider, D-pad,
// trackpad) drawn into whatever box the grid gives it. One routine shared by the layer
// preview, the editor's cells and the editor's drag image. It draws only: no input, no
// state. Colours and geometry are plain functions so that they can be checked without
// pixels.

#include "domain/layers/smart_key.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace zentile::ui {

// Colours are 32-bit ARGB values, as in layer documents.
inline constexpr QRgb kDefaultCellBackground = 0xFF242830;
inline constexpr QRgb kDefaultCellInk = 0xFFE8EAF0;
inline constexpr QRgb kCellAccent = 0xFF00E5FF;

// Per channel, alpha included: a + (b - a) * t, rounded to the nearest integer.
QRgb mixArgb(QRgb a, QRgb b, double t);
// The key's background colour, or the default when it has none.
QRgb cellBackground(const domain::SmartKey &key);
// The key's label colour, or the default: never derived from the background.
QRgb cellInk(const domain::SmartKey &key);
// Top of the keycap's vertical gradient: the background mixed 10 % towards white.
QRgb keycapTop(QRgb background);
// The keycap's 2-unit lower lip: the background mixed 45 % towards black.
QRgb keycapLip(QRgb background);

struct CellVisualOptions
{
    bool selected = false; // the editor's selection
    bool dragging = false; // the drag image of a widget being moved
    bool editing = false;  // drawn in the editor (true) or the read-only preview (false)
};

class CellVisual
{
public:
    // The drawing of one type of widget, filling `box`. The ui's table of widget types
    // (widget_type_view.h) names the painter of each type.
    using Painter = void (*)(const CellVisual &visual, QPainter &painter, const QRectF &box);

    struct Frame
    {
        qreal width;
        QColor color;
    };

    struct KeycapGeometry
    {
        QRectF outer;   // the whole box, corners of radius 8
        QRectF inner;   // inside the frame
        QRectF lip;     // the 2-unit line along the inner box's bottom
        QRectF content; // the inner box less the lip
    };

    struct JogDialGeometry
    {
        QRectF ring; // diameter 0.62 of the content's shorter side
        QRectF knob; // diameter 0.42 of the ring's, centred in it
    };

    struct SliderGeometry
    {
        QRectF track; // 3 wide, 0.7 of the content's height
        QRectF thumb; // 30 by 18, always in the middle
    };

    struct DpadGeometry
    {
        QRectF up, left, right, down; // 16-unit glyph boxes
    };

    static constexpr qreal kRadius = 8;
    static constexpr qreal kLipWidth = 2;
    static constexpr qreal kIconSize = 20;
    static constexpr qreal kArrowSize = 16;
    static constexpr qreal kArrowGap = 14;
    static constexpr qreal kMouseSize = 22;
    // Space kept between a caption and the sides of its box, so that a long caption
    // ends (with its ellipsis) clear of the frame.
    static constexpr qreal kCaptionMargin = 6;

    CellVisual(const domain::SmartKey &key, CellVisualOptions options);

    // The glyph of the key's icon, drawn instead of its label on keys and toggles: -1 (draws
    // nothing) for a value that can be no code point; nothing without an icon.
    std::optional<int> icon() const;

    QColor background() const { return QColor::fromRgba(m_background); }
    QColor ink() const { return QColor::fromRgba(m_ink); }
    // The outline of keycaps and trackpads.
    Frame frame() const;
    // The outline of an empty label in the editor.
    Frame placeholderFrame() const;

    KeycapGeometry keycapGeometry(const QRectF &box) const;
    static JogDialGeometry jogDialGeometry(const QRectF &content);
    static SliderGeometry sliderGeometry(const QRectF &content);
    static DpadGeometry dpadGeometry(const QRectF &content);
    // Where the one line of caption goes: a keycap's content or a label's box, less the
    // caption margin at both sides.
    static QRectF captionBox(const QRectF &area);

    // Draws the widget filling `box`, with the painter of its type.
    void paint(QPainter &painter, const QRectF &box) const;

    // The painters of the types.
    // Keys and toggles: the keycap with the label, or the icon instead of it.
    static void paintKey(const CellVisual &visual, QPainter &painter, const QRectF &box);
    static void paintJogDial(const CellVisual &visual, QPainter &painter, const QRectF &box);
    static void paintSlider(const CellVisual &visual, QPainter &painter, const QRectF &box);
    static void paintDpad(const CellVisual &visual, QPainter &painter, const QRectF &box);
    // Its text without keycap or outline; an empty label is an outline in the editor only.
    static void paintLabel(const CellVisual &visual, QPainter &painter, const QRectF &box);
    static void paintTrackpad(const CellVisual &visual, QPainter &painter, const QRectF &box);

private:
    // Draws the keycap filling `box` and returns its content area.
    QRectF _paintKeycap(QPainter &painter, const QRectF &box) const;

    const domain::SmartKey &m_key;
    CellVisualOptions m_options;
    QRgb m_background;
    QRgb m_ink;
};

// A widget that shows one CellVisual filling its rectangle. Holds the key it shows.
class CellVisualWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CellVisualWidget(domain::SmartKeyPtr key = nullptr, CellVisualOptions options = {},
                              QWidget *parent = nullptr);

    const domain::SmartKeyPtr &key() const { return m_key; }
    void setKey(domain::SmartKeyPtr key);
    CellVisualOptions options() const { return m_options; }
    void setOptions(CellVisualOptions options);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    domain::SmartKeyPtr m_key;
    CellVisualOptions m_options;
};

} // namespace zentile::ui
