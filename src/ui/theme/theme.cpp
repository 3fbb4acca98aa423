/*
 * Holds the theme as one unit: colours, text styles, widget factories, notices, the application's
 * look and two small painted widgets. A button's kind, icon and destructive flag are kept as
 * dynamic properties on the button itself. The style sheet selects on kind and flag, while the
 * icon colour is worked out from them in code. Whatever changes one of those properties must
 * therefore redraw the icon and polish the widget again, as styleButton() and setDestructive() do.
 * Fonts are loaded on demand, before the first font that needs them is built.
 */
#include "ui/theme/theme.h"

#include "ui/theme/material_scheme.h"
#include "ui/theme/ui_icon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace zentile::ui {

namespace {

// The style sheet spells this name and the values of kindName() out in its selectors, so a change
// here must be made there too.
constexpr auto kKindProperty = "zentileButtonKind";
// The glyph shown on a button or icon label. On a button, zero or an unset property means that
// there is no icon to refresh.
constexpr auto kIconProperty = "zentileIconCodePoint";
// Set as a bool, which the selectors match as the string "true".
constexpr auto kDestructiveProperty = "zentileDestructive";

// Takes the top byte as alpha, so 0xFF0B0B12 is opaque, with red 11, green 11 and blue 18.
QColor argb(std::uint32_t value)
{
    return QColor::fromRgba(value);
}

// Fills the struct field by field from the scheme's constants, then adds the fixed colours. A
// field left out here would stay an invalid QColor, which setTextStyle() takes as no colour at
// all.
ThemeColors makeColors()
{
    namespace m = material_scheme;
    ThemeColors c;
    c.primary = argb(m::kPrimary);
    c.onPrimary = argb(m::kOnPrimary);
    c.primaryContainer = argb(m::kPrimaryContainer);
    c.onPrimaryContainer = argb(m::kOnPrimaryContainer);
    c.secondary = argb(m::kSecondary);
    c.onSecondary = argb(m::kOnSecondary);
    c.secondaryContainer = argb(m::kSecondaryContainer);
    c.onSecondaryContainer = argb(m::kOnSecondaryContainer);
    c.tertiary = argb(m::kTertiary);
    c.onTertiary = argb(m::kOnTertiary);
    c.tertiaryContainer = argb(m::kTertiaryContainer);
    c.onTertiaryContainer = argb(m::kOnTertiaryContainer);
    c.error = argb(m::kError);
    c.onError = argb(m::kOnError);
    c.errorContainer = argb(m::kErrorContainer);
    c.onErrorContainer = argb(m::kOnErrorContainer);
    c.surface = argb(m::kSurface);
    c.onSurface = argb(m::kOnSurface);
    c.surfaceVariant = argb(m::kSurfaceVariant);
    c.onSurfaceVariant = argb(m::kOnSurfaceVariant);
    c.surfaceContainerLowest = argb(m::kSurfaceContainerLowest);
    c.surfaceContainerLow = argb(m::kSurfaceContainerLow);
    c.surfaceContainer = argb(m::kSurfaceContainer);
    c.surfaceContainerHigh = argb(m::kSurfaceContainerHigh);
    c.surfaceContainerHighest = argb(m::kSurfaceContainerHighest);
    c.outline = argb(m::kOutline);
    c.outlineVariant = argb(m::kOutlineVariant);
    c.inverseSurface = argb(m::kInverseSurface);
    c.inverseOnSurface = argb(m::kInverseOnSurface);
    c.inversePrimary = argb(m::kInversePrimary);
    // From here on the values are fixed and do not follow the scheme, so regenerating it leaves
    // these five as they are.
    c.screenBackground = argb(0xFF121218u);
    c.sidebarBackground = argb(0xFF0B0B12u);
    c.accentCyan = argb(0xFF00E5FFu);
    c.greenAccent = argb(0xFF69F0AEu);
    c.redAccent = argb(0xFFFF5252u);
    return c;
}

// Formats a colour for the style sheets. The alpha gets three decimals and a point in every
// locale: white at 0.08 becomes rgba(255, 255, 255, 0.080).
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QString glyphText(int codePoint)
{
    return materialIconText(codePoint);
}

QFont glyphFont(int sizePx)
{
    // Loading comes first so that the icon family is there when the font is built.
    ensureIconFontLoaded();
    return materialIconFont(sizePx);
}

// Loads Debian's Roboto files when fontconfig does not already list the family (the
// offscreen platform of the tests and the screens tool can miss it).
void ensureRobotoLoaded()
{
    static bool done = false;
    if (done)
        return;
    // Set before the attempt, so the search runs once per process and a failed one is not
    // repeated. The flag has no lock, which fits use from the GUI thread.
    done = true;
    // Adding the files is skipped when the system already offers the family.
    if (QFontDatabase::families().contains(QStringLiteral("Roboto")))
        return;
    const QDir dir(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
    for (const QString &name : {QStringLiteral("Roboto-Regular.ttf"), QStringLiteral("Roboto-Medium.ttf"),
                                QStringLiteral("Roboto-Bold.ttf")}) {
        // An absent file is passed over silently; the other families listed in font() then take
        // over.
        if (dir.exists(name))
            QFontDatabase::addApplicationFont(dir.filePath(name));
    }
}

// The icon is a pixmap that the style sheet cannot recolour, so its colour is chosen here to agree
// with the text colour the sheet gives the same kind. The destructive flag is looked at first: on
// a filled button the background turns red and the icon takes onError, while on the other kinds
// the icon itself turns red.
QColor iconColorFor(ButtonKind kind, bool destructive)
{
    const ThemeColors &c = Theme::colors();
    if (destructive)
        return kind == ButtonKind::Filled ? c.onError : c.redAccent;
    switch (kind) {
    case ButtonKind::Filled:
        return c.onPrimary;
    case ButtonKind::Outlined:
    case ButtonKind::Text:
        return c.primary;
    case ButtonKind::Icon:
        return c.onSurfaceVariant;
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // can still warn about a new kind that is not handled.
    return c.primary;
}

// These strings are read in two places: the style sheet's selectors and buttonKind(), which turns
// them back into the enum. A new kind needs an entry in all three.
QString kindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Filled:
        return QStringLiteral("filled");
    case ButtonKind::Outlined:
        return QStringLiteral("outlined");
    case ButtonKind::Text:
        return QStringLiteral("text");
    case ButtonKind::Icon:
        return QStringLiteral("icon");
    }
    return QStringLiteral("filled");
}

// Rebuilds the icon from the button's properties, so they must be up to date before the call.
void refreshButtonIcon(QAbstractButton *button)
{
    const int codePoint = button->property(kIconProperty).toInt();
    // Returns without touching the button, so an icon set by other means is left in place.
    if (codePoint == 0)
        return;
    const ButtonKind kind = Theme::buttonKind(button);
    // A button with nothing but an icon gets a slightly larger glyph than one that sits beside a
    // caption.
    const int size = kind == ButtonKind::Icon ? 20 : 18;
    button->setIcon(Theme::icon(codePoint, iconColorFor(kind, button->property(kDestructiveProperty).toBool()), size));
    button->setIconSize(QSize(size, size));
}

// Property selectors are evaluated when a widget is polished, and changing a property does not
// trigger that. Without this round trip the button would keep the look of its former kind or flag.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The snackbar-like strip of showNotice.
class Notice : public QFrame
{
public:
    // Built as a child of the window, not of a layout, so it floats over the content and positions
    // itself. The window's destruction takes it along.
    Notice(QWidget *window, const QString &text)
        : QFrame(window)
    {
        setObjectName(QStringLiteral("zentileNotice"));
        setAttribute(Qt::WA_StyledBackground, true);
        // The id selector keeps the background and the rounded corners to the strip itself; a bare
        // declaration would reach the label inside as well.
        setStyleSheet(QStringLiteral("#zentileNotice { background: %1; border-radius: 4px; }")
                          .arg(css(Theme::colors().inverseSurface)));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        m_label = Theme::makeLabel(text, TextStyle::BodyMedium, Theme::colors().inverseOnSurface, this);
        // Wrapping lets a long text grow in height, since place() fixes the width.
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 140));
        // The widget takes ownership of the effect.
        setGraphicsEffect(shadow);
        // The strip is in no layout, so it must watch the window to learn of a new size. Qt drops
        // the filter when either object is destroyed.
        window->installEventFilter(this);
        // Comes last because the height is computed from the label and margins set up above.
        place();
    }

    QString text() const { return m_label->text(); }

protected:
    // Observes without consuming: the base class's result is passed on, so the window still
    // handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    // Works out width, then height, then position, as each depends on the one before.
    void place()
    {
        const QWidget *window = parentWidget();
        // The width leaves 24 pixels on either side but stays between 200 and 560. A window 1000
        // wide gives 560, one 500 wide gives 452, and one 220 wide gives 200, where the lower
        // bound wins over the margin.
        const int width = std::min(560, std::max(200, window->width() - 48));
        setFixedWidth(width);
        // With the width fixed, this finds the height that the wrapped text needs.
        adjustSize();
        // Centred, with 24 pixels below. In a 1000 by 700 window a strip of 560 by 44 lands at
        // 220, 632.
        move((window->width() - width) / 2, window->height() - height() - 24);
    }

    QLabel *m_label;
};

} // namespace

const ThemeColors &Theme::colors()
{
    // Built on first use and shared from then on; callers may keep the reference.
    static const ThemeColors colors = makeColors();
    return colors;
}

QColor Theme::white(qreal opacity)
{
    QColor color(Qt::white);
    // Clamping first keeps setAlphaF() within the range it accepts, so -0.5 yields a fully
    // transparent white.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

// Maps a text style to size, weight and spacing, and builds a new QFont on each call. It makes
// sure Roboto has been looked for, so callers need no set-up beyond a running application.
QFont Theme::font(TextStyle style)
{
    ensureRobotoLoaded();
    struct Metrics
    {
        int pixelSize;
        QFont::Weight weight;
        // In pixels added after each character, not a percentage.
        qreal letterSpacing;
    };
    // Same as BodyMedium, so a value outside the enumerators gets ordinary body text.
    Metrics metrics{14, QFont::Normal, 0.25};
    switch (style) {
    case TextStyle::DisplaySmall:
        metrics = {36, QFont::Normal, 0};
        break;
    case TextStyle::HeadlineSmall:
        metrics = {24, QFont::Normal, 0};
        break;
    case TextStyle::TitleLarge:
        metrics = {22, QFont::Normal, 0};
        break;
    case TextStyle::TitleMedium:
        metrics = {16, QFont::Medium, 0.15};
        break;
    case TextStyle::TitleSmall:
        metrics = {14, QFont::Medium, 0.1};
        break;
    case TextStyle::BodyLarge:
        metrics = {16, QFont::Normal, 0.5};
        break;
    case TextStyle::BodyMedium:
        metrics = {14, QFont::Normal, 0.25};
        break;
    case TextStyle::BodySmall:
        metrics = {12, QFont::Normal, 0.4};
        break;
    case TextStyle::LabelLarge:
        metrics = {14, QFont::Medium, 0.1};
        break;
    case TextStyle::LabelMedium:
        metrics = {12, QFont::Medium, 0.5};
        break;
    case TextStyle::LabelSmall:
        metrics = {11, QFont::Medium, 0.5};
        break;
    }
    QFont font;
    // Tried in order: Roboto, then the desktop's general font, then the generic sans-serif, so
    // text still shows where Roboto is not installed.
    font.setFamilies({QStringLiteral("Roboto"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                      QStringLiteral("sans-serif")});
    // Pixels rather than points keep the sizes independent of the screen's logical DPI.
    font.setPixelSize(metrics.pixelSize);
    font.setWeight(metrics.weight);
    // The spacing type matters: read as a percentage, 0.25 would all but collapse the letters onto
    // each other.
    font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.letterSpacing);
    return font;
}

// Sets the font in any case but the colour just when it is valid, so passing a default QColor
// keeps the widget's present one.
void Theme::setTextStyle(QWidget *widget, TextStyle style, const QColor &color)
{
    widget->setFont(font(style));
    if (color.isValid()) {
        // Works on a copy of the widget's palette so that the other roles survive. Both text roles
        // are set because labels draw with WindowText and input widgets with Text.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

QLabel *Theme::makeLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Unlike setTextStyle(), an invalid colour means onSurface here, so a new label gets a defined
    // colour.
    setTextStyle(label, style, color.isValid() ? color : colors().onSurface);
    return label;
}

// Renders the glyph in one fixed colour, so a change of colour needs a new icon, which is what
// refreshButtonIcon() makes.
QIcon Theme::icon(int codePoint, const QColor &color, int sizePx)
{
    ensureIconFontLoaded();
    QIcon result;
    // Two renderings, for normal and for double pixel density, let QIcon pick a sharp one; an 18
    // pixel icon also gets a 36 pixel version.
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(materialIcon(codePoint).pixmap(sizePx, color, ratio));
    return result;
}

QLabel *Theme::makeIconLabel(int codePoint, int sizePx, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setIconLabel(label, codePoint, sizePx, color);
    return label;
}

// Shows the glyph as text in the icon font, so here the palette gives the colour and no pixmap is
// made. It can be called again on the same label to swap glyph, size or colour.
void Theme::setIconLabel(QLabel *label, int codePoint, int sizePx, const QColor &color)
{
    label->setFont(glyphFont(sizePx));
    label->setText(glyphText(codePoint));
    label->setAlignment(Qt::AlignCenter);
    // The box is fixed at the glyph's size, so swapping one glyph for another of the same size
    // does not move the layout.
    label->setFixedSize(sizePx, sizePx);
    label->setProperty(kIconProperty, codePoint);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QPushButton *Theme::makeButton(ButtonKind kind, const QString &text, int iconCodePoint, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    // Must be set before styleButton(), which reads it back to draw the icon.
    button->setProperty(kIconProperty, iconCodePoint);
    if (kind == ButtonKind::Icon) {
        // An icon button shows no caption, so the text goes to screen readers and the tooltip
        // instead.
        button->setAccessibleName(text);
        setTooltip(button, text);
        // A side of 32 together with the 16 pixel radius in the style sheet makes the hover
        // background a circle.
        button->setFixedSize(32, 32);
    } else {
        button->setText(text);
        // A minimum and not a fixed height, so a larger caption can still make the button grow.
        button->setMinimumHeight(kButtonHeight);
    }
    button->setFont(font(TextStyle::LabelLarge));
    styleButton(button, kind);
    return button;
}

// The kind is stored first because both following steps read it: the icon refresh through
// buttonKind(), and polishing through the selectors. It also works on a button that is already
// showing.
void Theme::styleButton(QAbstractButton *button, ButtonKind kind)
{
    button->setProperty(kKindProperty, kindName(kind));
    refreshButtonIcon(button);
    repolish(button);
}

// Independent of the kind: either can be changed later without losing the other, since each has
// its own property.
void Theme::setDestructive(QAbstractButton *button, bool destructive)
{
    button->setProperty(kDestructiveProperty, destructive);
    refreshButtonIcon(button);
    repolish(button);
}

// The inverse of kindName(). A button that never went through styleButton() has no such property,
// reads as an empty string and counts as Filled.
ButtonKind Theme::buttonKind(const QAbstractButton *button)
{
    const QString name = button->property(kKindProperty).toString();
    if (name == QLatin1String("outlined"))
        return ButtonKind::Outlined;
    if (name == QLatin1String("text"))
        return ButtonKind::Text;
    if (name == QLatin1String("icon"))
        return ButtonKind::Icon;
    return ButtonKind::Filled;
}

QFrame *Theme::makeDivider(QWidget *parent, qreal opacity)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // Makes the style sheet's background get painted over the widget's whole area.
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(white(opacity))));
    return line;
}

void Theme::setTooltip(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    // A duration of -1 lets Qt derive the time from the length of the text, and undoes a fixed
    // duration set earlier.
    widget->setToolTipDuration(-1);
}

// Each call makes its own strip at the same spot, so a second notice covers the first until its
// own time is up. The returned pointer does not own the strip.
QPointer<QWidget> Theme::showNotice(QWidget *anchor, const QString &text, std::chrono::milliseconds duration)
{
    if (!anchor)
        return {};
    // window() is the top-level widget that holds the anchor, or the anchor itself if it is one.
    auto *notice = new Notice(anchor->window(), text);
    notice->show();
    // Puts the strip above sibling widgets that were created or raised before.
    notice->raise();
    // The notice is the timer's context object: if the window takes it down early, the call is
    // dropped and does not reach a dead object.
    QTimer::singleShot(duration, notice, &QObject::deleteLater);
    return notice;
}

QPalette Theme::palette()
{
    const ThemeColors &c = colors();
    QPalette p;
    // The same colours with and without focus, so the window does not change when another one is
    // activated.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.screenBackground);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surfaceContainer);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerHigh);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainerHigh);
        p.setColor(group, QPalette::ButtonText, c.onSurface);
        p.setColor(group, QPalette::BrightText, c.onError);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.inverseOnSurface);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::Light, c.surfaceContainerHighest);
        p.setColor(group, QPalette::Midlight, c.surfaceContainerHigh);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.surfaceContainerLowest);
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled widgets keep the theme's colours (the default palette's are for light
    // themes), with dimmed text. Fusion etches disabled menu text with a shadow in Light: on
    // this dark theme that made a disabled entry brighter than the enabled ones, so the
    // shadow takes the colour of the menu's background instead.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        // Start from the active colours, then override; the lines after this loop must stay after
        // it or they would be lost.
        p.setColor(QPalette::Disabled, colorRole, p.color(QPalette::Active, colorRole));
    }
    p.setColor(QPalette::Disabled, QPalette::Light, c.surfaceContainer);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Window, c.screenBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceContainer);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

// Builds one string of rules, grouped by button kind. More specific selectors win and ties go to
// the later rule, so the order of the blocks is part of the result.
QString Theme::styleSheet()
{
    const ThemeColors &c = colors();
    QColor disabledFill = c.onSurface;
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    QColor primaryHover = c.primary;
    primaryHover.setAlphaF(0.08f);
    QColor primaryPressed = c.primary;
    primaryPressed.setAlphaF(0.14f);
    QColor redHover = c.redAccent;
    redHover.setAlphaF(0.08f);
    // The filled button is opaque and so moves 8 percent brighter on hover, where the others take
    // a translucent tint.
    const QString filledHover = css(c.primary.lighter(108));
    // Integer half of the button height, which turns the short sides into half circles.
    const QString radius = QString::number(kButtonHeight / 2);

    QString sheet;
    sheet += QStringLiteral(
                 "QToolTip { color: %1; background: %2; border: none; border-radius: 4px; padding: 4px 8px; }\n")
                 .arg(css(c.inverseOnSurface), css(c.inverseSurface));
    // Filled
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"] { color: %1; background: %2; border: none;"
                            " border-radius: %3px; padding: 0 24px; }\n")
                 .arg(css(c.onPrimary), css(c.primary), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:hover { background: %1; }\n").arg(filledHover);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:pressed { background: %1; }\n")
                 .arg(css(c.primary.darker(110)));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:disabled { color: %1; background: %2; }\n")
                 .arg(css(disabledText), css(disabledFill));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"][zentileDestructive=\"true\"] { color: %1;"
                            " background: %2; }\n")
                 .arg(css(c.onError), css(c.redAccent));
    // Outlined
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"] { color: %1; background: transparent;"
                            " border: 1px solid %2; border-radius: %3px; padding: 0 24px; }\n")
                 .arg(css(c.primary), css(c.outline), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:hover { background: %1; }\n")
                 .arg(css(primaryHover));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:pressed { background: %1; }\n")
                 .arg(css(primaryPressed));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:disabled { color: %1; border-color: %2; }\n")
                 .arg(css(disabledText), css(disabledFill));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"][zentileDestructive=\"true\"] { color: %1; }\n")
                 .arg(css(c.redAccent));
    // Has one property more than the plain outlined hover rule and so overrides its tint.
    sheet += QStringLiteral(
                 "QPushButton[zentileButtonKind=\"outlined\"][zentileDestructive=\"true\"]:hover { background: %1; }\n")
                 .arg(css(redHover));
    // Text
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"] { color: %1; background: transparent;"
                            " border: none; border-radius: %2px; padding: 0 12px; }\n")
                 .arg(css(c.primary), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:hover { background: %1; }\n").arg(css(primaryHover));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:pressed { background: %1; }\n")
                 .arg(css(primaryPressed));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:disabled { color: %1; }\n").arg(css(disabledText));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"][zentileDestructive=\"true\"] { color: %1; }\n")
                 .arg(css(c.redAccent));
    // Icon
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"] { background: transparent; border: none;"
                            " border-radius: 16px; padding: 0; }\n");
    // Neutral white tints, since icon buttons draw their glyph in onSurfaceVariant and not in the
    // primary colour.
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"]:hover { background: %1; }\n")
                 .arg(css(white(0.08)));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"]:pressed { background: %1; }\n")
                 .arg(css(white(0.14)));
    // Scroll bars: thin and quiet.
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                            "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }\n"
                            "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                            "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 24px; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(css(white(0.18)));
    // Text fields.
    sheet += QStringLiteral("QLineEdit, QPlainTextEdit, QSpinBox, QComboBox { color: %1; background: %2;"
                            " border: 1px solid %3; border-radius: 4px; padding: 6px 8px; selection-background-color: %4;"
                            " selection-color: %5; }\n"
                            "QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 2px solid %4; }\n")
                 .arg(css(c.onSurface), css(c.surfaceContainerHighest), css(c.outline), css(c.primary),
                      css(c.onPrimary));
    sheet += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    return sheet;
}

// Order counts: fonts are loaded before font() names them, and palette and sheet go on after the
// style so that they are not replaced by its defaults.
void Theme::apply(QApplication &app)
{
    ensureRobotoLoaded();
    ensureIconFontLoaded();
    // Given by name, so the application creates the style and owns it.
    app.setStyle(QStringLiteral("Fusion"));
    app.setPalette(palette());
    app.setFont(font(TextStyle::BodyMedium));
    app.setStyleSheet(styleSheet());
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(Theme::colors().onSurface)
{
    // Can be squeezed or stretched sideways, while the height stays at one line of text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The full text goes to screen readers even when the painted one is cut short.
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    // An unchanged text costs neither a layout pass nor a repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask for it again; setColor() can do
    // without this.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// Recomputed from the current width at each call, so a resize needs no bookkeeping. A text that
// fits comes back unchanged.
QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Asks for the width of the uncut text, with one pixel to spare beyond the whole-number
    // advance.
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for just the ellipsis, so a long text does not keep a window from being made narrow.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 1, fontMetrics().height()};
}

// Draws with the widget's own font, the same one displayedText() measured with, so the cut falls
// where the painted text ends.
void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), int(m_alignment), displayedText());
}

// Sets up the animation without starting it; the timer runs from showEvent() to hideEvent(), so a
// hidden indicator causes no wake-ups.
CircularProgressIndicator::CircularProgressIndicator(int diameterPx, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameterPx)
    , m_color(Theme::colors().primary)
    , m_timer(new QTimer(this))
{
    setAccessibleName(tr("progress"));
    setFixedSize(diameterPx, diameterPx);
    m_timer->setInterval(30);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve degrees every 30 ms make a full turn in 30 ticks, about 0.9 seconds. The
        // remainder keeps the angle below 360: 348 goes back to 0.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

QSize CircularProgressIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void CircularProgressIndicator::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// Draws three quarters of a circle. At angle 0 it starts at the top and runs clockwise to the left
// side; at 12 the start has moved to 78 degrees, which is clockwise too.
void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ninth of the diameter but at least 2 pixels: 36 gives 4, while 12 would give 1.33 and gets
    // 2.
    const qreal stroke = std::max(2.0, m_diameter / 9.0);
    // Half the stroke lies outside the arc's box, so the box shrinks by that much to keep the line
    // from being clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt angles are counter-clockwise in 1/16 degree; spin clockwise.
    painter.drawArc(box, (90 - m_angle) * 16, -270 * 16);
}

void CircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

// Stops the timer but leaves the angle alone, so the arc goes on from the same position when shown
// again.
void CircularProgressIndicator::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace zentile::ui
