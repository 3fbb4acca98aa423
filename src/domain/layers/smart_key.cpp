/*
 * Builds immutable widgets and reads integers out of their params. The constructor is where the
 * rules are enforced: an action is present and params is a non-null JSON object, which the
 * accessors then rely on without checking again. A changed widget is a new object built through
 * create(), so it passes the same checks.
 */
#include "domain/layers/smart_key.h"

#include "domain/format_error.h"
#include "domain/json_reading.h"
#include "domain/record_tree.h"

#include <stdexcept>

namespace zentile::domain {

SmartKey::SmartKey(Fields fields)
    : m_fields(std::move(fields))
{
    if (!m_fields.action)
        throw std::invalid_argument("a smart key needs an action");
    // A null pointer is replaced first, so paramInteger() can dereference params freely.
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
    // The copy duplicates the pointers to action and params, not what they point to; sharing them
    // is fine because params is const.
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
        // The prefix tells the reader of the message that the bad key lies inside params, not in
        // the widget itself.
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
    return record::readRecord<SmartKey>(json);
}

Json SmartKey::toJson() const
{
    return record::writeRecord(*this);
}

} // namespace zentile::domain
