#pragma once

#include "domain/json.h"

#include <QString>

namespace zentile::link {

// One entry of the phone's layer list, as listLayers returns it.
struct LayerSummary
{
    QString id;
    QString displayName;
    bool custom = false; // the phone says the content is the user's
    bool hidden = false;

    // Strict reading: id and displayName must be strings, custom a boolean; hidden may be
    // absent or null (false) but otherwise must be a boolean. Throws domain::FormatError.
    static LayerSummary fromJson(const domain::Json &json);
};

// Presets carry the phone's own ids; layers made on the studio get ids "custom_<ms>".
enum class LayerKind { Preset, Custom, ModifiedPreset };

inline constexpr char kCustomLayerIdPrefix[] = "custom_";

// custom false: Preset (whatever the id); custom true: Custom when the id begins with
// "custom_", otherwise ModifiedPreset.
LayerKind layerKind(bool custom, const QString &id);
LayerKind layerKind(const LayerSummary &summary);

// "Preset", "Custom" or "Modified preset".
QString layerKindLabel(LayerKind kind);

// Whether the id is one the studio made ("custom_" prefix).
bool isCustomLayerId(const QString &id);

// "custom_" followed by the current time in whole milliseconds since the Unix epoch.
QString newCustomLayerId();

} // namespace zentile::link
