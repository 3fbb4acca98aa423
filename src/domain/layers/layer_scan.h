#pragma once

// Layer documents read straight from text (see domain/json_scan.h for the contract: true
// only for what the tree readers read the same way, false for everything else).

#include "domain/json_scan.h"
#include "domain/layers/layer_definition.h"

namespace zentile::domain::scan {

// One layer document object at the given depth of its text.
bool layer(Value &value, Depth depth, LayerDefinition &out);

} // namespace zentile::domain::scan
