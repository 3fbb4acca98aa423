#include "domain/layers/layer_definition.h"

#include "domain/format_error.h"
#include "domain/json_reading.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zentile::domain {

namespace {

constexpr int64_t kMinGridSize = 1;
constexpr int64_t kMaxGridSize = 8;

} // namespace

LayerDefinition LayerDefinition::fromJson(const Json &json)
{
    detail::requireObject(json, "layer document");

    LayerDefinition layer;
    // The version decides whether anything else can be understood, so it comes first.
    layer.schemaVersion = detail::optionalInteger(json, "schemaVersion").value_or(1);
    if (layer.schemaVersion > kCurrentSchemaVersion)
        throw FormatError("Layer schema v" + std::to_string(layer.schemaVersion) + " not supported");

    layer.id = detail::requiredString(json, "id");
    layer.displayName = detail::requiredString(json, "displayName");
    layer.columns = std::clamp(detail::requiredInteger(json, "columns"), kMinGridSize, kMaxGridSize);
    layer.rows = std::clamp(detail::requiredInteger(json, "rows"), kMinGridSize, kMaxGridSize);

    const Json *keys = detail::member(json, "keys");
    if (!keys)
        throw FormatError("\"keys\" is required");
    if (!keys->is_array())
        throw FormatError("\"keys\" must be a list");
    layer.keys.reserve(keys->size());
    for (std::size_t index = 0; index < keys->size(); ++index) {
        const std::string where = "key " + std::to_string(index);
        const Json &element = (*keys)[index];
        if (!element.is_object())
            throw FormatError(where + " must be an object");
        try {
            layer.keys.push_back(SmartKey::fromJson(element));
        } catch (const FormatError &e) {
            throw FormatError(where + ": " + e.what());
        }
    }
    return layer;
}

Json LayerDefinition::toJson() const
{
    Json keysJson = Json::array();
    for (const SmartKeyPtr &key : keys) {
        if (!key)
            throw std::invalid_argument("layer " + id + " holds a null key");
        keysJson.push_back(key->toJson());
    }

    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["id"] = id;
    json["displayName"] = displayName;
    json["columns"] = columns;
    json["rows"] = rows;
    json["keys"] = std::move(keysJson);
    return json;
}

} // namespace zentile::domain
