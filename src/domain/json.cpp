#include "domain/json.h"

#include "domain/format_error.h"

#include <algorithm>
#include <string>
#include <utility>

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

// Line and column, from 1, of the byte at `offset`; columns count characters, not the
// continuation bytes of UTF-8 sequences.
std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

} // namespace

Json parseJson(std::string_view text)
{
    if (exceedsDepth(text, kMaxJsonDepth))
        throw FormatError("JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error &e) {
        // The parser's own text carries its exception id and token names; say where in
        // plain words instead. `byte` counts from 1 and points at the character it could
        // not take, or one past the end when the text broke off.
        const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        const auto [line, column] = lineAndColumn(text, offset);
        const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
        if (offset >= text.size())
            throw JsonSyntaxError("invalid JSON: the text ends early, at " + where, line, column);
        throw JsonSyntaxError("invalid JSON: unexpected text at " + where, line, column);
    } catch (const Json::out_of_range &) {
        // The one range error of parsing: a number beyond a double.
        throw FormatError("invalid JSON: a number is too large");
    } catch (const Json::exception &) {
        throw FormatError("invalid JSON");
    }
}

} // namespace zentile::domain
