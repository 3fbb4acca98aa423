#pragma once

// The look the application installs once: Fusion style, the dark palette, the default font
// and the style sheet for buttons, tooltips, scroll bars and inputs. Part of the theme (see
// palette.h).

#include <QPalette>
#include <QString>

class QApplication;
class QColor;
class QStyle;

namespace zentile::ui::Theme {

// Installs the look on the application. Call once after the QApplication exists; safe to
// call again.
void apply(QApplication &app);
// The application's style: Fusion, with check boxes and radio buttons outlined so that an
// unchecked one shows on the dark background, and no stock icons on dialog buttons.
QStyle *createStyle();
QString styleSheet();
QPalette palette();

// `color` as a style sheet value: rgba(r, g, b, alpha).
QString cssColor(const QColor &color);

} // namespace zentile::ui::Theme
