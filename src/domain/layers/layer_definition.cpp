/*
 * Converts a layer to and from a JSON tree through the shared record functions, checking its keys
 * before anything is written.
 */
#include "domain/layers/layer_definition.h"

#include "domain/record_tree.h"

#include <stdexcept>
#include <string>

namespace zentile::domain {

LayerDefinition LayerDefinition::fromJson(const Json &json)
{
    return record::readRecord<LayerDefinition>(json);
}

Json LayerDefinition::toJson() const
{
    record::checkWritable(*this);
    return record::writeRecord(*this);
}

namespace record {

void checkWritable(const LayerDefinition &layer)
{
    for (const SmartKeyPtr &key : layer.keys) {
        // This test must come before the type lookup, which dereferences the key.
        if (!key)
            throw std::invalid_argument("layer " + layer.id + " holds a null key");
        widgetTypeName(key->type()); // throws for a value that is no type
    }
}

} // namespace record

} // namespace zentile::domain
