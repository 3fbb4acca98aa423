#include "domain/json_text.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cstring>

namespace zentile::domain::text {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] (a byte of 0x80 or above),
// or 0 when it is not one: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
        if (byte == 0xE0)
            low = 0xA0;
        else if (byte == 0xED)
            high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
        if (byte == 0xF0)
            low = 0x90;
        else if (byte == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Whether any byte of the word is zero, or below 0x20 (both exact as "any" tests: a false
// hit can only follow a true one in the same word).
constexpr bool hasZeroByte(std::uint64_t word)
{
    return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}
constexpr bool hasControlByte(std::uint64_t word)
{
    return ((word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL) != 0;
}

// The end of the run from `from` on that dump() writes as it stands (no quote, backslash or
// control character), looked at eight bytes at a time; stops at the word that holds one.
std::size_t plainRunEnd(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    while (text.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (hasControlByte(word) || hasZeroByte(word ^ 0x2222222222222222ULL) || hasZeroByte(word ^ 0x5C5C5C5C5C5C5C5CULL))
            break;
        i += 8;
    }
    return i;
}

} // namespace

void appendString(std::string &out, std::string_view value)
{
    const std::size_t start = out.size();
    out += '"';
    // Text that is well-formed UTF-8 as a whole (the usual case) is checked in one pass, and
    // then only the bytes that need escaping are looked for.
    const bool valid = simdjson::validate_utf8(value.data(), value.size());
    std::size_t runStart = 0; // value[runStart, i) is copied as it is
    std::size_t i = 0;
    while (i < value.size()) {
        if (valid) {
            i = plainRunEnd(value, i);
            if (i == value.size())
                break;
        }
        const auto byte = static_cast<unsigned char>(value[i]);
        if (valid && byte >= 0x80) {
            ++i; // part of a sequence already checked
            continue;
        }
        if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(value, i);
            if (length == 0) {
                // dump() reports the byte, with its place, exactly: let it write (or refuse)
                // the whole string.
                out.resize(start);
                out += Json(std::string(value)).dump();
                return;
            }
            i += length;
            continue;
        }
        out.append(value.data() + runStart, i - runStart);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            const std::array<char, 6> escaped{'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
            out.append(escaped.data(), escaped.size());
            break;
        }
        }
        ++i;
        runStart = i;
    }
    out.append(value.data() + runStart, value.size() - runStart);
    out += '"';
}

void appendInteger(std::string &out, int64_t value)
{
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

} // namespace zentile::domain::text
