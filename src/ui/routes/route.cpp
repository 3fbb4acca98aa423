/*
 * Compares routes by variant index and, for previews, by layer id; a changed revision alone keeps
 * the screen.
 */
#include "ui/routes/route.h"

namespace zentile::ui {

bool keepsScreen(const Route &current, const Route &next)
{
    if (current.index() != next.index())
        return false;
    if (const auto *preview = std::get_if<LayerPreviewRoute>(&current))
        return preview->layer.id == std::get<LayerPreviewRoute>(next).layer.id;
    return true;
}

} // namespace zentile::ui
