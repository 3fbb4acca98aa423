#include "domain/json.h"

#include "domain/format_error.h"

#include <string>

namespace zentile::domain {

namespace {

// Deepest bracket nesting of the text, stopping early once the limit is passed. Brackets
// inside strings do not count. On text that is no JSON the figure may be off from the
// first error on, but the parser refuses such text at that point anyway.
bool exceedsDepth(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

Json parseJson(std::string_view text)
{
    if (exceedsDepth(text, kMaxJsonDepth))
        throw FormatError("JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &e) {
        // parse_error for text that is no JSON, out_of_range for numbers beyond a double.
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }
}

} // namespace zentile::domain
