/*
 * Turns the theme's colours into the three things Qt draws from: a palette, a style sheet and a
 * proxy over the Fusion style. apply() loads the fonts first, then installs style, palette,
 * default font and style sheet on the application. The button rules in the sheet match dynamic
 * properties on the widgets, so the property names and values here must agree with the code that
 * sets them. Check box and radio outlines are painted by the style, as the sheet has no rules for
 * them.
 */
#include "ui/theme/style_sheet.h"

#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"
#include "ui/theme/widget_factories.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QColor>

namespace zentile::ui {

// Writes the alpha as a fraction with three decimals and a point whatever the locale, since
// QString::number ignores it. Opaque redAccent becomes rgba(255, 82, 82, 1.000), and an alpha of
// 0.38 is written as 0.380.
QString Theme::cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QPalette Theme::palette()
{
    const ThemeColors &c = colors();
    QPalette p;
    // Both groups get the same colours, so a window keeps its look when it loses the focus.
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
        // This copy must run before the Disabled colours below are set, or it would overwrite them
        // with the active ones. Roles not named below, such as Highlight, keep their active colour
        // when disabled.
        p.setColor(QPalette::Disabled, colorRole, p.color(QPalette::Active, colorRole));
    }
    p.setColor(QPalette::Disabled, QPalette::Light, c.surfaceContainer);
    QColor disabledText = c.onSurface;
    // At 38 percent the text blends with whatever lies behind it, so one colour suits the window,
    // input and button backgrounds alike.
    disabledText.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Window, c.screenBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceContainer);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainerHigh);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

// Assembles the sheet rule by rule, filling the numbered placeholders with colours from the theme.
// Order matters: among rules that match the same widget the more specific selector wins,
// properties and pseudo-states both counting, and on a tie the later rule wins. Hence the states
// follow the base rule of their kind. A placeholder that occurs twice, like %4 in the text field
// rules, gets the same value in both places.
QString Theme::styleSheet()
{
    const ThemeColors &c = colors();
    QColor disabledFill = c.onSurface;
    // Translucent onSurface serves as the fill of a disabled filled button and as the border of a
    // disabled outlined one.
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    QColor primaryHover = c.primary;
    // Outlined and text buttons have no fill of their own, so hover and press lay a thin tint of
    // the primary colour over the background: 8 percent, then 14.
    primaryHover.setAlphaF(0.08f);
    QColor primaryPressed = c.primary;
    primaryPressed.setAlphaF(0.14f);
    QColor redHover = c.redAccent;
    redHover.setAlphaF(0.08f);
    // A factor of 108 raises the colour's brightness by 8 percent. The filled button is opaque, so
    // it changes shade instead of taking a tint.
    const QString filledHover = cssColor(c.primary.lighter(108));
    // Half the height rounds the ends of a button completely; a height of 40 would give a radius
    // of 20. The division is an integer one, and a button that grows taller than kButtonHeight
    // keeps this radius.
    const QString radius = QString::number(kButtonHeight / 2);

    QString sheet;
    sheet += QStringLiteral(
                 "QToolTip { color: %1; background: %2; border: none; border-radius: 4px; padding: 4px 8px; }\n")
                 .arg(cssColor(c.inverseOnSurface), cssColor(c.inverseSurface));
    // Filled
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"] { color: %1; background: %2; border: none;"
                            " border-radius: %3px; padding: 0 24px; }\n")
                 .arg(cssColor(c.onPrimary), cssColor(c.primary), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:hover { background: %1; }\n").arg(filledHover);
    // darker(110) divides the brightness by 1.1, so a press goes the opposite way from hover.
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:pressed { background: %1; }\n")
                 .arg(cssColor(c.primary.darker(110)));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"]:disabled { color: %1; background: %2; }\n")
                 .arg(cssColor(disabledText), cssColor(disabledFill));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"filled\"][zentileDestructive=\"true\"] { color: %1;"
                            " background: %2; }\n")
                 .arg(cssColor(c.onError), cssColor(c.redAccent));
    // Outlined
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"] { color: %1; background: transparent;"
                            " border: 1px solid %2; border-radius: %3px; padding: 0 24px; }\n")
                 .arg(cssColor(c.primary), cssColor(c.outline), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:hover { background: %1; }\n")
                 .arg(cssColor(primaryHover));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:pressed { background: %1; }\n")
                 .arg(cssColor(primaryPressed));
    // The border changes colour but keeps its width, so disabling a button does not shift its
    // text.
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"]:disabled { color: %1; border-color: %2; }\n")
                 .arg(cssColor(disabledText), cssColor(disabledFill));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"outlined\"][zentileDestructive=\"true\"] { color: %1; }\n")
                 .arg(cssColor(c.redAccent));
    // With two properties and a state this selector is more specific than the plain outlined hover
    // rule, so the red tint replaces the primary one.
    sheet += QStringLiteral(
                 "QPushButton[zentileButtonKind=\"outlined\"][zentileDestructive=\"true\"]:hover { background: %1; }\n")
                 .arg(cssColor(redHover));
    // A destructive action that waits looks as disabled as the others.
    sheet += QStringLiteral("QPushButton[zentileButtonKind][zentileDestructive=\"true\"]:disabled { color: %1; }\n")
                 .arg(cssColor(disabledText));
    // Text
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"] { color: %1; background: transparent;"
                            " border: none; border-radius: %2px; padding: 0 12px; }\n")
                 .arg(cssColor(c.primary), radius);
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:hover { background: %1; }\n").arg(cssColor(primaryHover));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:pressed { background: %1; }\n")
                 .arg(cssColor(primaryPressed));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"]:disabled { color: %1; }\n").arg(cssColor(disabledText));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"text\"][zentileDestructive=\"true\"] { color: %1; }\n")
                 .arg(cssColor(c.redAccent));
    // Icon
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"] { background: transparent; border: none;"
                            " border-radius: 16px; padding: 0; }\n");
    // White tints rather than primary ones. The glyph itself is not coloured here: the sheet gives
    // icon buttons no text colour.
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"]:hover { background: %1; }\n")
                 .arg(cssColor(white(0.08)));
    sheet += QStringLiteral("QPushButton[zentileButtonKind=\"icon\"]:pressed { background: %1; }\n")
                 .arg(cssColor(white(0.14)));
    // Scroll bars: thin and quiet.
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                            "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }\n"
                            "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }\n"
                            "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 24px; }\n"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(cssColor(white(0.18)));
    // Text fields.
    sheet += QStringLiteral("QLineEdit, QPlainTextEdit, QSpinBox, QComboBox { color: %1; background: %2;"
                            " border: 1px solid %3; border-radius: 4px; padding: 6px 8px; selection-background-color: %4;"
                            " selection-color: %5; }\n"
                            "QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 2px solid %4; }\n")
                 .arg(cssColor(c.onSurface), cssColor(c.surfaceContainerHighest), cssColor(c.outline), cssColor(c.primary),
                      cssColor(c.onPrimary));
    // Lets the screen's background show through the frame of a scrolled view.
    sheet += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    return sheet;
}

namespace {

// Fusion with two corrections for the dark theme: it outlines check boxes and radio
// buttons in a shade of the window colour, which here is all but black, so an unchecked
// box could not be seen; and dialog buttons carry the desktop's stock icons, which are
// not the studio's glyphs.
class ThemeStyle : public QProxyStyle
{
public:
    // The proxy style takes ownership of the Fusion instance created here.
    ThemeStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {}

    // Lets Fusion paint the indicator first, fill and mark included, and then strokes a visible
    // outline over it. Other elements go through unchanged.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The outline needs the rectangle and state from the option, so without an option there is
        // nothing to add.
        if (!option || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton))
            return;
        const bool enabled = option->state.testFlag(State_Enabled);
        // The painter belongs to the caller, which may go on drawing with it; the pen, brush and
        // antialiasing set here must not leak out.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(enabled ? Theme::colors().onSurfaceVariant : Theme::white(0.3), 1.5));
        painter->setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pixel pen, so the stroke stays inside the rectangle: an 18
        // pixel wide rectangle gives a 16.5 pixel box whose outer stroke edge is again 18 wide.
        const QRectF box = QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(box);
        else
            painter->drawRoundedRect(box, 2, 2);
        painter->restore();
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Answered here for this single hint; the rest go to Fusion.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The caller owns the new style until it passes it on; QApplication::setStyle takes ownership.
QStyle *Theme::createStyle()
{
    return new ThemeStyle;
}

void Theme::apply(QApplication &app)
{
    // Fonts are loaded before font() is asked for the default one below, so that the families it
    // names can be found.
    loadTextFont();
    ensureIconFontLoaded();
    // The palette is set after the style so that the theme's colours, not the style's standard
    // ones, are what widgets end up with.
    app.setStyle(createStyle());
    app.setPalette(palette());
    app.setFont(font(TextStyle::BodyMedium));
    // Parses the whole sheet and restyles the widgets that already exist, so a repeated call costs
    // more as the application grows.
    app.setStyleSheet(styleSheet());
}

} // namespace zentile::ui
