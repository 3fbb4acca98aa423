#pragma once

// Icons of the studio and of the phone's widgets: code points of the "MaterialIcons" font
// (assets/fonts/MaterialIcons.ttf, built by tools/icon-font), in which the filled,
// outlined, rounded and sharp Material icons each have a code point of their own. A
// code point comes from a layer document unchanged, so any integer is accepted; one the
// font lacks draws nothing (never a glyph of some fallback font), and no glyph is ever
// mirrored in right-to-left layouts.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

namespace zentile::ui {

// Code points of the glyphs the studio's own screens use.
namespace icons {
inline constexpr int kCropSquare = 0xE1AE;
inline constexpr int kLinearScale = 0xE37F;
inline constexpr int kRadioButtonChecked = 0xE503;
inline constexpr int kGamepadOutlined = 0xF0BD;
inline constexpr int kToggleOn = 0xE66C;
inline constexpr int kLabelOutline = 0xE364;
inline constexpr int kMouseOutlined = 0xF1F1;
inline constexpr int kContentCopyOutlined = 0xEF7F;
inline constexpr int kPlayCircleOutline = 0xE4CE;
inline constexpr int kVisibilityOutlined = 0xF4A1;
inline constexpr int kVisibilityOffOutlined = 0xF4A0;
inline constexpr int kUndo = 0xE68C;
inline constexpr int kDeleteOutline = 0xE1BB;
inline constexpr int kRefresh = 0xE514;
inline constexpr int kSettings = 0xE57F;
inline constexpr int kLink = 0xE380;
inline constexpr int kLinkOff = 0xE381;
inline constexpr int kQrCode = 0xE4F5;
inline constexpr int kDashboardCustomize = 0xE1B2;
inline constexpr int kGridView = 0xE2EA;
inline constexpr int kWarningAmber = 0xE6CC;
inline constexpr int kAdd = 0xE047;
inline constexpr int kKeyboardArrowUp = 0xE356;
inline constexpr int kKeyboardArrowDown = 0xE353;
inline constexpr int kKeyboardArrowLeft = 0xE354;
inline constexpr int kKeyboardArrowRight = 0xE355;
inline constexpr int kEdit = 0xE21A;
inline constexpr int kCloudUpload = 0xE175;
inline constexpr int kClose = 0xE16A;
inline constexpr int kAddPhotoAlternate = 0xE057;
inline constexpr int kFormatColorReset = 0xE2B2;
inline constexpr int kSearch = 0xE567;
inline constexpr int kErrorOutline = 0xE238;
inline constexpr int kDelete = 0xE1B9;
inline constexpr int kRemoveCircleOutline = 0xE518;
inline constexpr int kCheck = 0xE156;
} // namespace icons

// Loads the icon font from the compiled-in resources into the application's font
// database, once per process (the database is process-wide). Needs a QGuiApplication.
// Returns whether the family "MaterialIcons" is available.
bool ensureIconFontLoaded();

// "MaterialIcons".
QString materialIconFamily();

// The icon font at `pixelSize`, with font merging off so that a missing code point is
// never drawn from another font.
QFont materialIconFont(qreal pixelSize);

// The text of one code point (two UTF-16 units above U+FFFF); empty for a value that is
// no Unicode scalar value (negative, a surrogate, above U+10FFFF).
QString materialIconText(int codePoint);

// The glyph of one code point of the icon font: what widgets and painters draw.
class MaterialIconGlyph
{
public:
    explicit MaterialIconGlyph(int codePoint) : m_codePoint(codePoint) {}

    int codePoint() const { return m_codePoint; }
    // Whether the font has a glyph for the code point.
    bool hasGlyph() const;
    // Draws the glyph `sizePx` units high, centred in `box`, in `color`; nothing when the
    // font lacks it. The painter's layout direction is ignored.
    void paint(QPainter &painter, const QRectF &box, qreal sizePx, const QColor &color) const;
    // A transparent square pixmap of `sizePx` logical pixels holding the glyph.
    QPixmap pixmap(int sizePx, const QColor &color, qreal devicePixelRatio = 1.0) const;
    // An icon that draws the glyph in `color` at whatever size it is asked for.
    QIcon icon(const QColor &color) const;

private:
    int m_codePoint;
};

// The glyph of `codePoint` in the "MaterialIcons" font. Any integer is accepted: code
// points that came from the phone and are in no catalog are drawn too.
inline MaterialIconGlyph materialIcon(int codePoint)
{
    return MaterialIconGlyph(codePoint);
}

// A widget showing one icon glyph, `sizePx` square, centred in its rectangle.
class MaterialIconLabel : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialIconLabel(int codePoint, int sizePx = 24, const QColor &color = Qt::white,
                               QWidget *parent = nullptr);

    int codePoint() const { return m_codePoint; }
    void setCodePoint(int codePoint);
    int iconSize() const { return m_size; }
    void setIconSize(int sizePx);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_codePoint;
    int m_size;
    QColor m_color;
};

} // namespace zentile::ui
