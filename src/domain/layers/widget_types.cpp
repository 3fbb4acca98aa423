/*
 * Holds the table of widget types and answers every question about a type from it: name, span,
 * parameters and default params. Lookups by type go through widgetTypeInfo(), which rejects values
 * outside the table, while lookups by name scan the rows. The table is indexed by the enumerator's
 * value, so its order must match the enum, and this is checked when the code is built.
 */
#include "domain/layers/widget_types.h"

#include <stdexcept>

namespace zentile::domain {

namespace {

using enum ParamKind;

// Sliders and D-pads share "up" and "down", jog dials and D-pads "left" and "right".
constexpr WidgetParam kSliderParams[] = {
    {.key = "up", .kind = keyUsage, .fallback = kUpArrowUsage},
    {.key = "down", .kind = keyUsage, .fallback = kDownArrowUsage},
    {.key = "modifiers", .kind = modifiers, .fallback = 0},
    {.key = "stepPx", .kind = integer, .fallback = 24}, // pixels of travel per step
};
constexpr WidgetParam kJogDialParams[] = {
    {.key = "left", .kind = keyUsage, .fallback = kLeftArrowUsage},
    {.key = "right", .kind = keyUsage, .fallback = kRightArrowUsage},
    {.key = "detents", .kind = integer, .fallback = 24}, // per turn
};
constexpr WidgetParam kDpadParams[] = {
    {.key = "up", .kind = keyUsage, .fallback = kUpArrowUsage},
    {.key = "down", .kind = keyUsage, .fallback = kDownArrowUsage},
    {.key = "left", .kind = keyUsage, .fallback = kLeftArrowUsage},
    {.key = "right", .kind = keyUsage, .fallback = kRightArrowUsage},
};
constexpr WidgetParam kTrackpadParams[] = {
    // Desktop pointer pixels per phone pixel dragged; any finite number is taken as typed.
    {.key = "gain", .kind = real, .realFallback = 2.0},
};

// The last column is a span that only points at the parameter arrays above, so those must be
// namespace-scope constants that outlive every use of a row. Types without parameters have an
// empty span.
constexpr std::array<WidgetTypeInfo, kWidgetTypeCount> kRows{{
    {LayerWidgetType::key, "key", {1, 1}, "Key", true, {}},
    {LayerWidgetType::slider, "slider", {1, 2}, "Slider", false, kSliderParams},
    {LayerWidgetType::jogDial, "jogDial", {2, 2}, "Jog", false, kJogDialParams},
    {LayerWidgetType::dpad, "dpad", {2, 2}, "D-Pad", false, kDpadParams},
    {LayerWidgetType::toggle, "toggle", {1, 1}, "Toggle", true, {}},
    {LayerWidgetType::label, "label", {1, 1}, "Label", false, {}},
    {LayerWidgetType::trackpad, "trackpad", {2, 2}, "Trackpad", false, kTrackpadParams},
}};

constexpr bool rowsInTypeOrder()
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Rows left out of the initializer are still there, but zeroed, with an empty name.
        // Swapping slider and jogDial would fail at i = 1, where the type would be 2.
        if (kRows[i].type != LayerWidgetType(i) || kRows[i].name.empty())
            return false;
    }
    return true;
}
static_assert(rowsInTypeOrder(), "one row per widget type, in declaration order");

constexpr std::array<LayerWidgetType, kWidgetTypeCount> allTypes()
{
    std::array<LayerWidgetType, kWidgetTypeCount> types{};
    for (std::size_t i = 0; i < types.size(); ++i)
        types[i] = LayerWidgetType(i);
    return types;
}

} // namespace

const WidgetTypeInfo &widgetTypeInfo(LayerWidgetType type)
{
    // A negative value turns into a very large index here, so the single upper-bound test catches
    // it too.
    const auto index = static_cast<std::size_t>(type);
    if (index >= kRows.size())
        throw std::invalid_argument("not a layer widget type: " + std::to_string(index));
    return kRows[index];
}

const std::array<LayerWidgetType, kWidgetTypeCount> &allWidgetTypes()
{
    static constexpr std::array<LayerWidgetType, kWidgetTypeCount> types = allTypes();
    return types;
}

const std::string &widgetTypeName(LayerWidgetType type)
{
    // The table holds string views, but callers get a reference to a std::string, so the names are
    // copied once into strings that last as long as the program.
    static const std::array<std::string, kWidgetTypeCount> names = [] {
        std::array<std::string, kWidgetTypeCount> all;
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = std::string(kRows[i].name);
        return all;
    }();
    // The row's distance from the start of the table is its index. Going through widgetTypeInfo()
    // makes an invalid type throw before the array is touched.
    return names[&widgetTypeInfo(type) - kRows.data()];
}

std::optional<LayerWidgetType> widgetTypeFromName(std::string_view name)
{
    for (const WidgetTypeInfo &row : kRows) {
        if (row.name == name)
            return row.type;
    }
    return std::nullopt;
}

Span defaultSpan(LayerWidgetType type)
{
    return widgetTypeInfo(type).span;
}

const WidgetParam *widgetParam(LayerWidgetType type, std::string_view key)
{
    for (const WidgetParam &param : widgetTypeInfo(type).params) {
        // The pointer returned leads into the constant table, so it stays valid and the caller
        // must not free it.
        if (param.key == key)
            return &param;
    }
    return nullptr;
}

Json defaultParams(LayerWidgetType type)
{
    Json params = Json::object();
    for (const WidgetParam &param : widgetTypeInfo(type).params) {
        switch (param.kind) {
        case ParamKind::modifiers:
            // No modifiers is expressed by leaving the key out, which paramModifiers() of a key
            // reads as 0. A new slider therefore gets up 82, down 81 and stepPx 24, without
            // "modifiers".
            if (param.fallback != 0)
                params[std::string(param.key)] = param.fallback;
            break;
        case ParamKind::keyUsage:
        case ParamKind::integer:
            params[std::string(param.key)] = param.fallback;
            break;
        case ParamKind::real:
            // Real parameters keep their default in a separate double, so a trackpad's gain is
            // stored as 2.0 and not as an integer.
            params[std::string(param.key)] = param.realFallback;
            break;
        }
    }
    return params;
}

} // namespace zentile::domain
