#pragma once

// The widget types of a layer described in one place: wire name, default span, the label
// and params a new widget gets, whether it carries an action and which parameter page the
// key editor shows for it. Plain C++; the studio's view of a type (text, icon) lives in ui.

#include "domain/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentile::domain {

// The kinds of widget on a layer, in their fixed order. The JSON name is the enumerator's name.
enum class LayerWidgetType { key, slider, jogDial, dpad, toggle, label, trackpad };

// All seven types in declaration order (for palettes and drop-downs).
const std::array<LayerWidgetType, 7> &allWidgetTypes();

// "key", "slider", "jogDial", "dpad", "toggle", "label" or "trackpad".
const std::string &widgetTypeName(LayerWidgetType type);

// The type with exactly this name (case-sensitive), or nothing.
std::optional<LayerWidgetType> widgetTypeFromName(std::string_view name);

// A span in grid cells: columns first, rows second.
struct Span
{
    int columns = 1;
    int rows = 1;
};

// The span a new widget of the type gets, and the smallest the key editor offers.
Span defaultSpan(LayerWidgetType type);

// HID usages of the four arrow keys, the defaults of sliders, jog dials and D-pads.
inline constexpr int64_t kRightArrowUsage = 79;
inline constexpr int64_t kLeftArrowUsage = 80;
inline constexpr int64_t kDownArrowUsage = 81;
inline constexpr int64_t kUpArrowUsage = 82;

inline constexpr int64_t kDefaultStepPx = 24;
inline constexpr int64_t kDefaultDetents = 24;
inline constexpr double kDefaultGain = 2.0;

// The parameter page of a type in the key editor.
enum class ParamPage { none, slider, jogDial, dpad, trackpad };

struct WidgetTypeInfo
{
    LayerWidgetType type;
    std::string name;          // the wire name
    Span span;                 // default span, also the smallest the key editor offers
    std::string defaultLabel;  // label of a new widget
    bool hasAction;            // keys and toggles carry an action the key editor edits
    ParamPage paramPage;
};

const WidgetTypeInfo &widgetTypeInfo(LayerWidgetType type);

// The params a new widget of the type gets, keys in their fixed order; an empty object for
// key, toggle and label.
Json defaultParams(LayerWidgetType type);

} // namespace zentile::domain
