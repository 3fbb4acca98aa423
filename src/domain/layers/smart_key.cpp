#include "domain/layers/smart_key.h"

#include "domain/format_error.h"
#include "domain/json_reading.h"

#include <stdexcept>

namespace zentile::domain {

SmartKey::SmartKey(Fields fields)
    : m_fields(std::move(fields))
{
    if (!m_fields.action)
        throw std::invalid_argument("a smart key needs an action");
    if (!m_fields.params)
        m_fields.params = emptyParams();
    else if (!m_fields.params->is_object())
        throw std::invalid_argument("smart key params must be a JSON object");
}

SmartKeyPtr SmartKey::create(Fields fields)
{
    return std::make_shared<const SmartKey>(std::move(fields));
}

const std::shared_ptr<const Json> &SmartKey::emptyParams()
{
    static const std::shared_ptr<const Json> empty = std::make_shared<const Json>(Json::object());
    return empty;
}

SmartKeyPtr SmartKey::withPosition(int64_t col, int64_t row) const
{
    Fields moved = m_fields;
    moved.col = col;
    moved.row = row;
    return create(std::move(moved));
}

std::optional<int64_t> SmartKey::paramInteger(const char *name) const
{
    const Json *value = detail::member(*m_fields.params, name);
    if (!value)
        return std::nullopt;
    try {
        return detail::toInteger(*value, name);
    } catch (const FormatError &e) {
        throw FormatError(std::string("params: ") + e.what());
    }
}

std::optional<int64_t> SmartKey::paramUp() const
{
    return paramInteger("up");
}

std::optional<int64_t> SmartKey::paramDown() const
{
    return paramInteger("down");
}

std::optional<int64_t> SmartKey::paramLeft() const
{
    return paramInteger("left");
}

std::optional<int64_t> SmartKey::paramRight() const
{
    return paramInteger("right");
}

int64_t SmartKey::paramModifiers() const
{
    return paramInteger("modifiers").value_or(0);
}

SmartKeyPtr SmartKey::fromJson(const Json &json)
{
    using detail::optionalInteger;
    detail::requireObject(json, "widget");

    Fields fields;
    fields.label = detail::requiredString(json, "label");
    fields.subLabel = detail::optionalString(json, "subLabel");

    const Json *action = detail::member(json, "action");
    if (!action)
        throw FormatError("\"action\" is required");
    fields.action = SmartKeyAction::fromJson(*action);

    fields.backgroundColorValue = optionalInteger(json, "backgroundColorValue");
    fields.labelColorValue = optionalInteger(json, "labelColorValue");
    fields.icon = optionalInteger(json, "icon");
    fields.col = optionalInteger(json, "col");
    fields.row = optionalInteger(json, "row");

    // Unknown type names are no error: older and newer phones share the document, and a
    // widget the studio does not know is shown as a plain key.
    if (const auto typeName = detail::optionalString(json, "type"))
        fields.type = widgetTypeFromName(*typeName).value_or(LayerWidgetType::key);

    // "flex" is the older name of the column span; "colSpan" wins when both are there.
    auto colSpan = optionalInteger(json, "colSpan");
    if (!colSpan)
        colSpan = optionalInteger(json, "flex");
    fields.colSpan = colSpan.value_or(1);
    fields.rowSpan = optionalInteger(json, "rowSpan").value_or(1);

    if (const Json *params = detail::member(json, "params")) {
        if (!params->is_object())
            throw FormatError("\"params\" must be an object");
        if (!params->empty())
            fields.params = std::make_shared<const Json>(*params);
    }
    return create(std::move(fields));
}

Json SmartKey::toJson() const
{
    const auto optionalValue = [](const auto &value) -> Json {
        if (value)
            return Json(*value);
        return Json(nullptr);
    };

    Json json = Json::object();
    json["type"] = widgetTypeName(m_fields.type);
    json["colSpan"] = m_fields.colSpan;
    json["rowSpan"] = m_fields.rowSpan;
    json["label"] = m_fields.label;
    json["subLabel"] = optionalValue(m_fields.subLabel);
    json["action"] = m_fields.action->toJson();
    json["backgroundColorValue"] = optionalValue(m_fields.backgroundColorValue);
    json["labelColorValue"] = optionalValue(m_fields.labelColorValue);
    json["icon"] = optionalValue(m_fields.icon);
    if (m_fields.col)
        json["col"] = *m_fields.col;
    if (m_fields.row)
        json["row"] = *m_fields.row;
    if (!m_fields.params->empty())
        json["params"] = *m_fields.params;
    return json;
}

} // namespace zentile::domain
