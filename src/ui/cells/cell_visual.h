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
    // What is drawn for the widget.
    enum class Body {
        Nothing,     // an empty label in the preview
        Placeholder, // an empty label in the editor: an outline only
        Keycap,      // keys, toggles, jog dials, sliders, D-pads
        LabelText,   // a label with text: no keycap, no outline
        Trackpad,    // its own flat body
    };
    // What the keycap holds.
    enum class Face { None, Text, Icon, JogDial, Slider, Dpad };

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

    Body body() const;
    Face face() const;
    // The icon drawn on the keycap (only when face() is Icon).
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

    // Draws the widget filling `box`.
    void paint(QPainter &painter, const QRectF &box) const;

private:
    void _paintKeycap(QPainter &painter, const QRectF &box) const;
    void _paintFace(QPainter &painter, const QRectF &content) const;
    void _paintLabelText(QPainter &painter, const QRectF &box) const;
    void _paintTrackpad(QPainter &painter, const QRectF &box) const;
    void _paintPlaceholder(QPainter &painter, const QRectF &box) const;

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
