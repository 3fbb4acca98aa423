#pragma once

#include <string>
#include <string_view>

namespace zentile::domain {

// What a layer in the phone's list is, told apart by the phone's `custom` flag and the id:
// presets carry the phone's own ids; layers made on the studio get ids "custom_<ms>".
enum class LayerKind { Preset, Custom, ModifiedPreset };

inline constexpr std::string_view kCustomLayerIdPrefix = "custom_";

// Whether the id is one the studio made ("custom_" prefix, case-sensitive).
bool isCustomLayerId(std::string_view id);

// custom false: Preset (whatever the id); custom true: Custom when the id begins with
// "custom_", otherwise ModifiedPreset.
LayerKind layerKind(bool custom, std::string_view id);

// "custom_" followed by the current time in whole milliseconds since the Unix epoch.
std::string newCustomLayerId();

} // namespace zentile::domain
