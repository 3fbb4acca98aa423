#pragma once

// The studio's colours: the roles of the generated Material Design 3 dark scheme and the
// studio's own fixed colours. Only the names are here; the values are in palette.cpp (and
// material_scheme.h), so a colour change recompiles one file.
//
// The theme is a namespace spread over several headers (palette, fonts, style sheet, widget
// factories, notices) so that each view includes only the part it uses.

#include <QColor>

namespace zentile::ui {

// All colours of the studio. The Material roles come from material_scheme.h; the rest are
// the studio's own.
struct ThemeColors
{
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant, inverseSurface, inverseOnSurface, inversePrimary;

    QColor screenBackground;  // the background of every screen
    QColor sidebarBackground; // the main window's layer sidebar
    QColor accentCyan;        // the seed, used as a highlight accent
    QColor greenAccent;       // linked
    QColor redAccent;         // not linked, warnings, destructive actions
};

namespace Theme {

const ThemeColors &colors();
// White at the given opacity (0..1), the usual way dim texts and lines are drawn.
QColor white(qreal opacity);

} // namespace Theme

} // namespace zentile::ui
