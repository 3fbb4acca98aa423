#include "domain/layers/widget_types.h"

#include <stdexcept>

namespace zentile::domain {

namespace {

const std::array<WidgetTypeInfo, 7> &widgetTypeTable()
{
    static const std::array<WidgetTypeInfo, 7> table{{
        {LayerWidgetType::key, "key", {1, 1}, "Key", true, ParamPage::none},
        {LayerWidgetType::slider, "slider", {1, 2}, "Slider", false, ParamPage::slider},
        {LayerWidgetType::jogDial, "jogDial", {2, 2}, "Jog", false, ParamPage::jogDial},
        {LayerWidgetType::dpad, "dpad", {2, 2}, "D-Pad", false, ParamPage::dpad},
        {LayerWidgetType::toggle, "toggle", {1, 1}, "Toggle", true, ParamPage::none},
        {LayerWidgetType::label, "label", {1, 1}, "Label", false, ParamPage::none},
        {LayerWidgetType::trackpad, "trackpad", {2, 2}, "Trackpad", false, ParamPage::trackpad},
    }};
    return table;
}

} // namespace

const WidgetTypeInfo &widgetTypeInfo(LayerWidgetType type)
{
    const auto index = static_cast<std::size_t>(type);
    if (index >= widgetTypeTable().size())
        throw std::invalid_argument("not a layer widget type: " + std::to_string(index));
    return widgetTypeTable()[index];
}

const std::array<LayerWidgetType, 7> &allWidgetTypes()
{
    static const std::array<LayerWidgetType, 7> types{
        LayerWidgetType::key,    LayerWidgetType::slider, LayerWidgetType::jogDial,  LayerWidgetType::dpad,
        LayerWidgetType::toggle, LayerWidgetType::label,  LayerWidgetType::trackpad,
    };
    return types;
}

const std::string &widgetTypeName(LayerWidgetType type)
{
    return widgetTypeInfo(type).name;
}

std::optional<LayerWidgetType> widgetTypeFromName(std::string_view name)
{
    for (const WidgetTypeInfo &info : widgetTypeTable()) {
        if (info.name == name)
            return info.type;
    }
    return std::nullopt;
}

Span defaultSpan(LayerWidgetType type)
{
    return widgetTypeInfo(type).span;
}

Json defaultParams(LayerWidgetType type)
{
    Json params = Json::object();
    switch (widgetTypeInfo(type).paramPage) {
    case ParamPage::slider:
        params["up"] = kUpArrowUsage;
        params["down"] = kDownArrowUsage;
        params["stepPx"] = kDefaultStepPx;
        break;
    case ParamPage::jogDial:
        params["left"] = kLeftArrowUsage;
        params["right"] = kRightArrowUsage;
        params["detents"] = kDefaultDetents;
        break;
    case ParamPage::dpad:
        params["up"] = kUpArrowUsage;
        params["down"] = kDownArrowUsage;
        params["left"] = kLeftArrowUsage;
        params["right"] = kRightArrowUsage;
        break;
    case ParamPage::trackpad:
        params["gain"] = kDefaultGain;
        break;
    case ParamPage::none:
        break;
    }
    return params;
}

} // namespace zentile::domain
