/*
 * Classifies layers by the phone's flag and the id prefix, and makes new ids that carry that
 * prefix.
 */
#include "domain/layers/layer_kind.h"

#include <chrono>

namespace zentile::domain {

bool isCustomLayerId(std::string_view id)
{
    return id.starts_with(kCustomLayerIdPrefix);
}

LayerKind layerKind(bool custom, std::string_view id)
{
    if (!custom)
        return LayerKind::Preset;
    // With custom true, "custom_17" gives Custom and "numpad" gives ModifiedPreset.
    return isCustomLayerId(id) ? LayerKind::Custom : LayerKind::ModifiedPreset;
}

std::string newCustomLayerId()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::string(kCustomLayerIdPrefix) + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace zentile::domain
