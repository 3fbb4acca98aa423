#pragma once

// How the studio shows each widget type: its display text and icon, read by the palette
// and the key editor panel. The rest of a type's description (label, params, action, page)
// is domain::widgetTypeInfo.

#include "domain/layers/widget_types.h"

#include <QString>

#include <vector>

namespace zentile::ui {

struct WidgetTypeView
{
    QString text;
    int icon;
    domain::LayerWidgetType type;
};

// Every type in domain::allWidgetTypes() order.
const std::vector<WidgetTypeView> &widgetTypeViews();
const WidgetTypeView &widgetTypeView(domain::LayerWidgetType type);

} // namespace zentile::ui
