/*
 * Builds labels, icon labels, buttons and dividers in the studio's look, and restyles buttons that
 * already exist. A button's look is kept in dynamic properties on the button itself, so there is
 * no side table to keep in step. Styling writes a property, redraws the icon from the stored
 * values, then makes the style evaluate the button again. Widgets made here belong to the given
 * parent, or to the caller when it is null.
 */
#include "ui/theme/widget_factories.h"

#include "ui/theme/palette.h"
#include "ui/theme/style_sheet.h"
#include "ui/theme/ui_icon.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

namespace zentile::ui {

namespace {

constexpr auto kKindProperty = "zentileButtonKind";
constexpr auto kIconProperty = "zentileIconCodePoint";
constexpr auto kDestructiveProperty = "zentileDestructive";

// The destructive state wins over the kind: a filled button takes onError, the other kinds
// redAccent.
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
    return c.primary;
}

// These strings are read back by buttonKind(), so a new or renamed kind must be changed in both
// places.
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

void refreshButtonIcon(QAbstractButton *button)
{
    // An unset property reads as 0, so a button that was never given a code point keeps whatever
    // icon it has.
    const int codePoint = button->property(kIconProperty).toInt();
    if (codePoint == 0)
        return;
    const ButtonKind kind = Theme::buttonKind(button);
    const int size = kind == ButtonKind::Icon ? 20 : 18;
    button->setIcon(Theme::icon(codePoint, iconColorFor(kind, button->property(kDestructiveProperty).toBool()), size));
    button->setIconSize(QSize(size, size));
}

// Qt does not re-evaluate property selectors of a style sheet when a dynamic property changes;
// without this the button would keep its old look.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

QLabel *Theme::makeLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // An invalid colour, the default argument, becomes onSurface here, whereas setTextStyle()
    // alone would leave the text colour untouched.
    setTextStyle(label, style, color.isValid() ? color : colors().onSurface);
    return label;
}

QIcon Theme::icon(int codePoint, const QColor &color, int sizePx)
{
    ensureIconFontLoaded();
    QIcon result;
    // One pixmap for each of two device pixel ratios: size 18 gives 18 and 36 pixels a side, so
    // the glyph stays sharp on a 2x screen.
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

void Theme::setIconLabel(QLabel *label, int codePoint, int sizePx, const QColor &color)
{
    ensureIconFontLoaded();
    label->setFont(materialIconFont(sizePx));
    label->setText(materialIconText(codePoint));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(sizePx, sizePx);
    label->setProperty(kIconProperty, codePoint);
    QPalette palette = label->palette();
    // Without a colour group, this sets the colour for the active, inactive and disabled states
    // alike.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QPushButton *Theme::makeButton(ButtonKind kind, const QString &text, int iconCodePoint, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    // Must be set before styleButton() below, which reads it to draw the icon.
    button->setProperty(kIconProperty, iconCodePoint);
    if (kind == ButtonKind::Icon) {
        // The button shows no text, so the name goes to screen readers and the tooltip instead.
        button->setAccessibleName(text);
        setTooltip(button, text);
        button->setFixedSize(32, 32);
    } else {
        button->setText(text);
        button->setMinimumHeight(kButtonHeight);
    }
    button->setFont(font(TextStyle::LabelLarge));
    styleButton(button, kind);
    return button;
}

void Theme::styleButton(QAbstractButton *button, ButtonKind kind)
{
    button->setProperty(kKindProperty, kindName(kind));
    refreshButtonIcon(button);
    repolish(button);
}

void Theme::setDestructive(QAbstractButton *button, bool destructive)
{
    button->setProperty(kDestructiveProperty, destructive);
    refreshButtonIcon(button);
    repolish(button);
}

ButtonKind Theme::buttonKind(const QAbstractButton *button)
{
    const QString name = button->property(kKindProperty).toString();
    if (name == QLatin1String("outlined"))
        return ButtonKind::Outlined;
    if (name == QLatin1String("text"))
        return ButtonKind::Text;
    if (name == QLatin1String("icon"))
        return ButtonKind::Icon;
    // A button that was never styled has no kind and counts as filled, also when setDestructive()
    // picks its icon colour.
    return ButtonKind::Filled;
}

QFrame *Theme::makeDivider(QWidget *parent, qreal opacity)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(white(opacity))));
    return line;
}

void Theme::setTooltip(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    // With -1 Qt derives the display time from the length of the text.
    widget->setToolTipDuration(-1);
}

} // namespace zentile::ui
