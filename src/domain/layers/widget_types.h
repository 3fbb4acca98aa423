#pragma once

// The widget types of a layer, one table row each: wire name, default span, the label a new
// widget gets, whether it carries an action, and its typed parameters. Plain C++; how the
// studio shows a type (text, icon, painter, editor page) is the ui's own table, sized by the
// same count.

#include "domain/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zentile::domain {

// The kinds of widget on a layer, in their fixed order. The JSON name is the enumerator's name.
enum class LayerWidgetType { key, slider, jogDial, dpad, toggle, label, trackpad };
// Every table of the types is an array of this many rows, so a type without its row fails
// to build. A new type goes last and raises this count.
inline constexpr std::size_t kWidgetTypeCount = 7;

// A span in grid cells: columns first, rows second.
struct Span
{
    int columns = 1;
    int rows = 1;
};

// HID usages of the four arrow keys, the defaults of sliders, jog dials and D-pads.
inline constexpr int64_t kRightArrowUsage = 79;
inline constexpr int64_t kLeftArrowUsage = 80;
inline constexpr int64_t kDownArrowUsage = 81;
inline constexpr int64_t kUpArrowUsage = 82;

// What a parameter holds: this decides how it is read from params, edited and written.
enum class ParamKind {
    keyUsage,  // a keyboard usage, chosen by key name
    modifiers, // a modifier byte; written only when not 0
    integer,   // a whole number, typed as text
    real,      // a decimal number, typed as text, always written as a real
};

// One entry of a widget's params.
struct WidgetParam
{
    std::string_view key; // in the widget's params
    ParamKind kind;
    // What an absent or unreadable value becomes: the usage, byte or number (integer kinds),
    // or realFallback (real).
    int64_t fallback = 0;
    double realFallback = 0;
    // The values a number may take; text outside reads as unreadable.
    double min = std::numeric_limits<double>::lowest();
    double max = std::numeric_limits<double>::max();
};

struct WidgetTypeInfo
{
    LayerWidgetType type;
    std::string_view name;          // the wire name
    Span span;                      // default span, also the smallest the key editor offers
    std::string_view defaultLabel;  // label of a new widget
    bool hasAction;                 // keys and toggles carry an action the key editor edits
    std::span<const WidgetParam> params; // in the order they are written
};

// The row of a type; throws std::invalid_argument for a value that is none of the types.
const WidgetTypeInfo &widgetTypeInfo(LayerWidgetType type);

// All types in declaration order (for palettes and drop-downs).
const std::array<LayerWidgetType, kWidgetTypeCount> &allWidgetTypes();

// "key", "slider", "jogDial", "dpad", "toggle", "label" or "trackpad".
const std::string &widgetTypeName(LayerWidgetType type);

// The type with exactly this name (case-sensitive), or nothing.
std::optional<LayerWidgetType> widgetTypeFromName(std::string_view name);

// The span a new widget of the type gets, and the smallest the key editor offers.
Span defaultSpan(LayerWidgetType type);

// The parameter of the type with this key, or nullptr.
const WidgetParam *widgetParam(LayerWidgetType type, std::string_view key);

// The params a new widget of the type gets, keys in their fixed order; an empty object for
// key, toggle and label.
Json defaultParams(LayerWidgetType type);

} // namespace zentile::domain
