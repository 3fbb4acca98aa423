#include "link/layer_summary.h"

#include "domain/format_error.h"
#include "domain/link_protocol.h"

namespace zentile::link {
namespace {

namespace key = domain::protocol::key;

const domain::Json *member(const domain::Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString requiredString(const domain::Json &object, const char *key)
{
    const domain::Json *value = member(object, key);
    if (!value || !value->is_string())
        throw domain::FormatError(std::string("layer entry: \"") + key + "\" must be a string");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

} // namespace

LayerSummary LayerSummary::fromJson(const domain::Json &json)
{
    if (!json.is_object())
        throw domain::FormatError("layer entry must be a JSON object");
    LayerSummary summary;
    summary.id = requiredString(json, key::kId);
    summary.displayName = requiredString(json, key::kDisplayName);
    const domain::Json *custom = member(json, key::kCustom);
    if (!custom || !custom->is_boolean())
        throw domain::FormatError(std::string("layer entry: \"") + key::kCustom + "\" must be a boolean");
    summary.custom = custom->get<bool>();
    const domain::Json *hidden = member(json, key::kHidden);
    if (hidden && !hidden->is_null()) {
        if (!hidden->is_boolean())
            throw domain::FormatError(std::string("layer entry: \"") + key::kHidden + "\" must be a boolean");
        summary.hidden = hidden->get<bool>();
    }
    return summary;
}

} // namespace zentile::link
