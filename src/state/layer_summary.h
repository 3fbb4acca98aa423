#pragma once

#include "domain/layers/layer_kind.h"

#include <QString>

namespace zentile::state {

// One entry of the phone's layer list as the screens show it.
struct LayerSummary
{
    QString id;
    QString displayName;
    bool custom = false; // the phone says the content is the user's
    bool hidden = false;

    bool operator==(const LayerSummary &) const = default;
};

using domain::LayerKind;

LayerKind layerKind(const LayerSummary &summary);
LayerKind layerKind(bool custom, const QString &id);

// Whether the id is one the studio made ("custom_" prefix).
bool isCustomLayerId(const QString &id);

// "custom_" followed by the current time in whole milliseconds since the Unix epoch.
QString newCustomLayerId();

// The badge of a layer's kind in the user's language: "Preset", "Custom" or "Modified preset".
QString layerKindLabel(LayerKind kind);

} // namespace zentile::state
