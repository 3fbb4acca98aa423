/*
 * Holds one table with the text, icon and type of the widget types, and finds a type's entry by
 * using its numeric value as the index.
 */
#include "ui/editor/widget_type_view.h"

#include "ui/theme/ui_icon.h"

#include <QCoreApplication>

namespace zentile::ui {

using domain::LayerWidgetType;

const std::vector<WidgetTypeView> &widgetTypeViews()
{
    // Built on the first call and then kept, so the texts stay in the language active at that
    // moment; translators must be installed before it.
    static const std::vector<WidgetTypeView> views{
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Key"), icons::kCropSquare, LayerWidgetType::key},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Slider"), icons::kLinearScale,
         LayerWidgetType::slider},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Jog dial"), icons::kRadioButtonChecked,
         LayerWidgetType::jogDial},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "D-Pad"), icons::kGamepadOutlined,
         LayerWidgetType::dpad},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Toggle"), icons::kToggleOn,
         LayerWidgetType::toggle},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Label"), icons::kLabelOutline,
         LayerWidgetType::label},
        {QCoreApplication::translate("zentile::ui::WidgetTypeView", "Trackpad"), icons::kMouseOutlined,
         LayerWidgetType::trackpad},
    };
    return views;
}

const WidgetTypeView &widgetTypeView(LayerWidgetType type)
{
    // The table's order must match the enum's values: key has to be 0 and slider 1. A value past
    // the end throws std::out_of_range.
    return widgetTypeViews().at(size_t(type));
}

} // namespace zentile::ui
