#include "domain/json_text.h"

#include <simdjson.h>

#include <array>
#include <bit>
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

// The bytes of the word that are below 0x20, a quote or a backslash, each marked by its
// high bit. Only the first marked byte (in memory order) is sure to be one: a false mark
// can only follow a true one.
constexpr std::uint64_t specialBytes(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    return (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash))
           & (kOnes * 0x80);
}

// Where the run from `from` on that dump() writes as it stands ends: at the first quote,
// backslash or control character, looked for eight bytes at a time; the last few bytes
// of the text are left to the caller.
std::size_t plainRunEnd(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    while (text.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (const std::uint64_t marked = specialBytes(word); marked != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(marked) : std::countl_zero(marked);
            return i + std::size_t(bit / 8);
        }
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
