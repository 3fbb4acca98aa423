#pragma once

// The studio's text styles: Roboto at the sizes and weights of the Material Design 3 type
// scale. Part of the theme (see palette.h).

#include <QColor>
#include <QFont>

class QWidget;

namespace zentile::ui {

// Text styles of the Material Design 3 type scale, in logical pixels.
enum class TextStyle {
    DisplaySmall,  // 36
    HeadlineSmall, // 24
    TitleLarge,    // 22
    TitleMedium,   // 16, medium weight
    TitleSmall,    // 14, medium weight
    BodyLarge,     // 16
    BodyMedium,    // 14
    BodySmall,     // 12
    LabelLarge,    // 14, medium weight
    LabelMedium,   // 12, medium weight
    LabelSmall,    // 11, medium weight
};

namespace Theme {

// Roboto at the style's size and weight, with the system sans-serif as fallback.
QFont font(TextStyle style);
// Sets the font of `widget` and, when valid, its text colour.
void setTextStyle(QWidget *widget, TextStyle style, const QColor &color = QColor());
// Loads Debian's Roboto files when fontconfig does not already list the family; font()
// does so on first use.
void loadTextFont();

} // namespace Theme

} // namespace zentile::ui
