#pragma once

// Writing JSON text without a tree: pieces appended to a string in exactly the form that
// Json::dump() gives them (compact, UTF-8 kept as it is, control characters escaped), so
// that a document written piece by piece is byte for byte the dump of its tree.

#include "domain/json.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zentile::domain::text {

// A quoted, escaped string. Text that is no valid UTF-8 throws the same
// nlohmann::json::type_error as dump() does.
void appendString(std::string &out, std::string_view value);

void appendInteger(std::string &out, int64_t value);

// `"name":` for a key that needs no escaping (the model's own keys).
inline void appendKey(std::string &out, std::string_view name)
{
    out += '"';
    out += name;
    out += "\":";
}

} // namespace zentile::domain::text
