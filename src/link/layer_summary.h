#pragma once

#include "domain/json.h"

#include <QString>

namespace zentile::link {

// One entry of the phone's layer list, as listLayers returns it; its kind follows
// domain::layerKind.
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

} // namespace zentile::link
