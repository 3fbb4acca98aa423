#pragma once

#include "domain/format_error.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace zentile::domain {

// Key order matters when documents are written, so the model uses the insertion-ordered
// flavour throughout.
using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused by parseJson: copying, comparing and writing JSON
// values recurse, so an absurdly deep document from outside must not reach them.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Text that is no JSON, with where it goes wrong: line and column from 1, the column
// counted in characters (UTF-8 sequences count once).
class JsonSyntaxError : public FormatError
{
public:
    JsonSyntaxError(const std::string &message, std::size_t line, std::size_t column)
        : FormatError(message)
        , m_line(line)
        , m_column(column)
    {
    }
    std::size_t line() const { return m_line; }
    std::size_t column() const { return m_column; }

private:
    std::size_t m_line;
    std::size_t m_column;
};

// Parses JSON text that came from outside (a line from the phone, a file). Fails with
// FormatError when the text is no JSON (a JsonSyntaxError naming line and column), nests deeper than kMaxJsonDepth or holds a number
// too large for a double (it could not be written back). Never throws anything else
// except std::bad_alloc.
Json parseJson(std::string_view text);

} // namespace zentile::domain
