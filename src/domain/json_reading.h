#pragma once

// Strict readers for the keys of model objects, shared by actions and widgets. Each names
// the key in its FormatError. Internal to the domain library.

#include "domain/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentile::domain::detail {

// The member named key, or nullptr when it is absent or null.
const Json *member(const Json &object, std::string_view key);

// Throws FormatError unless json is an object; what names the value in the message.
void requireObject(const Json &json, const std::string &what);

// A JSON number without fraction or exponent that fits 64 bits; anything else throws.
int64_t toInteger(const Json &value, std::string_view key);

int64_t requiredInteger(const Json &object, std::string_view key);
std::optional<int64_t> optionalInteger(const Json &object, std::string_view key);
std::string requiredString(const Json &object, std::string_view key);
std::optional<std::string> optionalString(const Json &object, std::string_view key);

// "\"key\"" as it appears in messages.
std::string quoted(std::string_view key);

} // namespace zentile::domain::detail
