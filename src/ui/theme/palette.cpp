/*
 * Builds the studio's set of colours once, on first use, and hands it out by constant reference.
 * The scheme's packed numbers and the fixed ones pass through the same conversion into QColor, so
 * callers read finished colours. White at a chosen opacity is computed afresh on each call.
 */
#include "ui/theme/palette.h"

#include "ui/theme/material_scheme.h"

#include <algorithm>
#include <cstdint>

namespace zentile::ui {

namespace {

// Reads the value as 0xAARRGGBB and keeps the alpha byte: 0xFF121218 gives alpha 255, red 18,
// green 18, blue 24. A constant without the leading FF would come out transparent.
QColor argb(std::uint32_t value)
{
    return QColor::fromRgba(value);
}

ThemeColors makeColors()
{
    namespace m = material_scheme; // seed 0xFF00E5FF, dark tonal spot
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
    c.screenBackground = argb(0xFF121218u);  // every screen
    c.sidebarBackground = argb(0xFF0B0B12u); // the layer sidebar
    c.accentCyan = argb(0xFF00E5FFu);        // the seed
    c.greenAccent = argb(0xFF69F0AEu);       // Material green A200
    c.redAccent = argb(0xFFFF5252u);         // Material red A200
    return c;
}

} // namespace

const ThemeColors &Theme::colors()
{
    // Initialised on the first call, once even if threads race for it; the returned reference then
    // stays valid until static objects are destroyed at exit.
    static const ThemeColors colors = makeColors();
    return colors;
}

QColor Theme::white(qreal opacity)
{
    QColor color(Qt::white);
    // Opacity outside the range is pulled to the nearest bound: 1.4 gives opaque white.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace zentile::ui
