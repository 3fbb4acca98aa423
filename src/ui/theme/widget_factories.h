#pragma once

// Widgets in the studio's look: labels, icon glyphs, buttons of the four kinds, dividers
// and tooltips, with the shapes they share. Part of the theme (see palette.h).

#include "ui/theme/fonts.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace zentile::ui {

// Filled: the one main action of a place; Outlined: secondary actions; Text: low-emphasis
// actions; Icon: a small round icon-only button.
enum class ButtonKind { Filled, Outlined, Text, Icon };

namespace Theme {

// Shapes (corner radii in logical pixels).
inline constexpr int kRadiusSmall = 8;
inline constexpr int kRadiusMedium = 12;
inline constexpr int kRadiusLarge = 16;
inline constexpr int kButtonHeight = 40;

QLabel *makeLabel(const QString &text, TextStyle style, const QColor &color = QColor(), QWidget *parent = nullptr);

// The glyph of a Material icon code point, as a QIcon in `color`.
QIcon icon(int codePoint, const QColor &color, int sizePx = 18);
// A label that shows one Material icon glyph.
QLabel *makeIconLabel(int codePoint, int sizePx, const QColor &color, QWidget *parent = nullptr);
void setIconLabel(QLabel *label, int codePoint, int sizePx, const QColor &color);

// A push button of the given kind; `iconCodePoint` 0 means no icon. Icon buttons use
// `text` as their tooltip and show only the glyph.
QPushButton *makeButton(ButtonKind kind, const QString &text, int iconCodePoint = 0, QWidget *parent = nullptr);
// Gives an existing button the look of `kind` (property "zentileButtonKind").
void styleButton(QAbstractButton *button, ButtonKind kind);
// Buttons drawn in the warning red (destructive actions).
void setDestructive(QAbstractButton *button, bool destructive);
ButtonKind buttonKind(const QAbstractButton *button);

// A 1-unit horizontal line in white at the given opacity.
QFrame *makeDivider(QWidget *parent = nullptr, qreal opacity = 0.08);

void setTooltip(QWidget *widget, const QString &text);

} // namespace Theme

} // namespace zentile::ui
