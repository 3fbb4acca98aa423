#pragma once

// Small layers for the editor tests: keystroke keys at fixed places, and a layer around them.

#include "domain/actions/smart_key_action.h"
#include "domain/layers/layer_definition.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zentile::testing {

// A key that types A, fixed at (col, row).
inline domain::SmartKeyPtr fixedKey(const std::string &label, int col, int row)
{
    domain::SmartKey::Fields fields;
    fields.label = label;
    fields.action = std::make_shared<const domain::KeystrokeAction>(4, 0);
    fields.col = col;
    fields.row = row;
    return domain::SmartKey::create(std::move(fields));
}

inline domain::LayerDefinition layerOf(int cols, int rows, std::vector<domain::SmartKeyPtr> keys,
                                       std::string id = "custom_5", std::string name = "Opened")
{
    domain::LayerDefinition layer;
    layer.id = std::move(id);
    layer.displayName = std::move(name);
    layer.columns = cols;
    layer.rows = rows;
    layer.keys = std::move(keys);
    return layer;
}

} // namespace zentile::testing
