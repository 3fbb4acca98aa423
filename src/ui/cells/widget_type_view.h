#pragma once

// How the studio shows each widget type, one row per type: the text of the palette entry
// and the type drop-down, its icon, its spoken name, the painter of its cell and the
// controls of its page in the key editor. What a type is (name, span, parameters) is the
// domain's table (domain/layers/widget_types.h); both tables have one row per type.

#include "domain/layers/widget_types.h"
#include "ui/cells/cell_visual.h"

#include <QString>

#include <span>
#include <string_view>

namespace zentile::ui {

// One control of a type's page in the key editor, for the parameter under `key` (whose
// kind, in the domain's row, decides the control: a key drop-down, a number field or the
// modifier chips). Texts are translated in the context "zentile::ui::WidgetParamEditor".
struct ParamControl
{
    std::string_view key;
    const char *label;
    const char *hint = nullptr;   // shown in an empty number field
    const char *helper = nullptr; // a line under the field
};

struct WidgetTypeView
{
    domain::LayerWidgetType type;
    const char *text;       // palette and type drop-down, context "zentile::ui::WidgetTypeView"
    int icon;               // glyph of the palette entry
    const char *spokenName; // for screen readers, lower case, context "zentile::ui::CellVisual"
    CellVisual::Painter paint;
    // The key editor's page, top to bottom; empty: the type has no page.
    std::span<const ParamControl> editorPage;
};

const WidgetTypeView &widgetTypeView(domain::LayerWidgetType type);
// The translated text and spoken name.
QString widgetTypeText(domain::LayerWidgetType type);
QString widgetTypeSpokenName(domain::LayerWidgetType type);

} // namespace zentile::ui
