/*
 * Turns members of an already parsed JSON object into integers and strings, or throws a
 * FormatError whose message carries the key. The required and optional readers both look the key
 * up with member(), so an explicit null counts as absent: {"col": null} reads like {}. The
 * optional readers forgive absence only; a present value of the wrong type throws from them too.
 */
#include "domain/json_reading.h"

#include "domain/format_error.h"

#include <limits>

namespace zentile::domain::detail {

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

const Json *member(const Json &object, std::string_view key)
{
    // find() gives end() for a value that is no object, so that also ends in nullptr;
    // requireObject() is what reports it.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireObject(const Json &json, const std::string &what)
{
    if (!json.is_object())
        throw FormatError(what + " must be an object");
}

int64_t toInteger(const Json &value, std::string_view key)
{
    // Must come first: is_number_integer() is true for unsigned numbers too, and
    // 18446744073709551615 read as int64_t would come out as -1.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw FormatError(quoted(key) + " is out of the 64-bit integer range");
        return static_cast<int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    throw FormatError(quoted(key) + " must be an integer");
}

int64_t requiredInteger(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    if (!value)
        throw FormatError(quoted(key) + " is required");
    return toInteger(*value, key);
}

std::optional<int64_t> optionalInteger(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return toInteger(*value, key);
}

std::string requiredString(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    if (!value)
        throw FormatError(quoted(key) + " is required");
    if (!value->is_string())
        throw FormatError(quoted(key) + " must be a string");
    return value->get<std::string>();
}

std::optional<std::string> optionalString(const Json &object, std::string_view key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw FormatError(quoted(key) + " must be a string");
    return value->get<std::string>();
}

} // namespace zentile::domain::detail
