#include "ui/theme/ui_icon.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace zentile::ui {

namespace {

const QString kFontResource = QStringLiteral(":/fonts/MaterialIcons.ttf");

// The font's em square: every icon is drawn on it, with the baseline at its bottom.
constexpr qreal kUnitsPerEm = 512;

bool isScalarValue(int codePoint)
{
    return codePoint >= 0 && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
}

QByteArray fontData()
{
    QFile file(kFontResource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("[Zentile Studio] icon font %s is missing", qPrintable(kFontResource));
        return {};
    }
    return file.readAll();
}

// The icon font loaded straight from its data, at its design size: outlines come from
// this font only, so a code point it lacks can never be filled in by another font.
const QRawFont &rawIconFont()
{
    // Never destroyed: a QRawFont must not outlive the application's font engines, and a
    // static one would be torn down after them at exit.
    static const QRawFont *font = new QRawFont(fontData(), kUnitsPerEm, QFont::PreferNoHinting);
    return *font;
}

// Glyph index of the code point in the icon font, 0 when it has none.
quint32 glyphIndex(int codePoint)
{
    const QRawFont &font = rawIconFont();
    if (!font.isValid() || !isScalarValue(codePoint) || !font.supportsCharacter(char32_t(codePoint)))
        return 0;
    const QList<quint32> indexes = font.glyphIndexesForString(materialIconText(codePoint));
    return indexes.size() == 1 ? indexes.first() : 0;
}

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(int codePoint, const QColor &color) : m_codePoint(codePoint), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        const qreal size = qMin(rect.width(), rect.height());
        materialIcon(m_codePoint).paint(*painter, rect, size, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_codePoint, m_color); }
    QString key() const override { return QStringLiteral("zentile-material-icon"); }

private:
    int m_codePoint;
    QColor m_color;
};

} // namespace

bool ensureIconFontLoaded()
{
    // The application font database is process-wide, so the font is added once.
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(kFontResource);
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(materialIconFamily());
    }();
    return loaded;
}

QString materialIconFamily()
{
    return QStringLiteral("MaterialIcons");
}

QFont materialIconFont(qreal pixelSize)
{
    ensureIconFontLoaded();
    QFont font(materialIconFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString materialIconText(int codePoint)
{
    if (!isScalarValue(codePoint))
        return {};
    const char32_t ucs4 = char32_t(codePoint);
    return QString::fromUcs4(&ucs4, 1);
}

bool MaterialIconGlyph::hasGlyph() const
{
    return glyphIndex(m_codePoint) != 0;
}

void MaterialIconGlyph::paint(QPainter &painter, const QRectF &box, qreal sizePx, const QColor &color) const
{
    const quint32 index = glyphIndex(m_codePoint);
    if (index == 0 || sizePx <= 0)
        return;
    // Outline in font units from the baseline origin; the em square above it is the icon box.
    const QPainterPath outline = rawIconFont().pathForGlyph(index);
    if (outline.isEmpty())
        return;
    const qreal scale = sizePx / kUnitsPerEm;
    const QPointF origin(box.center().x() - sizePx / 2, box.center().y() + sizePx / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.fillPath(outline, color);
    painter.restore();
}

QPixmap MaterialIconGlyph::pixmap(int sizePx, const QColor &color, qreal devicePixelRatio) const
{
    const int side = qMax(1, sizePx);
    QPixmap result(QSize(side, side) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, side, side), side, color);
    return result;
}

QIcon MaterialIconGlyph::icon(const QColor &color) const
{
    return QIcon(new GlyphIconEngine(m_codePoint, color));
}

MaterialIconLabel::MaterialIconLabel(int codePoint, int sizePx, const QColor &color, QWidget *parent)
    : QWidget(parent), m_codePoint(codePoint), m_size(sizePx), m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MaterialIconLabel::setCodePoint(int codePoint)
{
    if (codePoint == m_codePoint)
        return;
    m_codePoint = codePoint;
    update();
}

void MaterialIconLabel::setIconSize(int sizePx)
{
    if (sizePx == m_size)
        return;
    m_size = sizePx;
    updateGeometry();
    update();
}

void MaterialIconLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize MaterialIconLabel::sizeHint() const
{
    return {m_size, m_size};
}

QSize MaterialIconLabel::minimumSizeHint() const
{
    return sizeHint();
}

void MaterialIconLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    materialIcon(m_codePoint).paint(painter, rect(), m_size, m_color);
}

} // namespace zentile::ui
