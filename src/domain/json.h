#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace zentile::domain {

// Key order matters when documents are written, so the model uses the insertion-ordered
// flavour throughout.
using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused by parseJson: copying, comparing and writing JSON
// values recurse, so an absurdly deep document from outside must not reach them.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text that came from outside (a line from the phone, a file). Fails with
// FormatError when the text is no JSON, nests deeper than kMaxJsonDepth or holds a number
// too large for a double (it could not be written back). Never throws anything else
// except std::bad_alloc.
Json parseJson(std::string_view text);

} // namespace zentile::domain
