#pragma once

// The property that the line framer's fuzz target and its unit test check: LineFramer, fed
// the bytes in any chunks, yields exactly what a naive reference yields when it splits the
// same bytes in one go. The reference shares no code or tables with the framer: it decides
// UTF-8 validity from the decoded code point's value (no overlong form, no surrogate,
// nothing above U+10FFFF) and finds the byte where the text stops being valid by trying
// the completions of a broken sequence.

#include "link/line_framer.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentile::link::model {

struct Framed
{
    std::vector<std::string> lines;
    LineFramer::Status status = LineFramer::Status::Ok;
    bool operator==(const Framed &) const = default;
};

// The length of the UTF-8 sequence a lead byte announces, 0 when it is no lead byte.
inline int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Whether `bytes` (a whole sequence) encode one allowed code point, judged by its value.
inline bool validSequence(const std::string &bytes)
{
    const int n = sequenceLength(static_cast<unsigned char>(bytes[0]));
    if (n == 0 || int(bytes.size()) != n)
        return false;
    std::uint32_t value = n == 1 ? static_cast<unsigned char>(bytes[0])
                                 : static_cast<unsigned char>(bytes[0]) & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[size_t(i)]);
        if ((byte & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (byte & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return value >= kSmallest[n] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// Whether `prefix` (the start of one sequence) can still be completed to a valid one, by
// trying every completion. Prefixes of one and two bytes are remembered: there are few of
// them, and trying all completions of a lone lead byte takes 64^3 steps.
inline bool completable(const std::string &prefix)
{
    const int n = sequenceLength(static_cast<unsigned char>(prefix[0]));
    if (n == 0)
        return false;
    if (int(prefix.size()) == n)
        return validSequence(prefix);
    static std::vector<signed char> known(256 + 65536, -1);
    signed char *memo = nullptr;
    if (prefix.size() == 1)
        memo = &known[static_cast<unsigned char>(prefix[0])];
    else if (prefix.size() == 2)
        memo = &known[256 + static_cast<unsigned char>(prefix[0]) * 256 + static_cast<unsigned char>(prefix[1])];
    if (memo && *memo >= 0)
        return *memo == 1;
    bool found = false;
    for (int byte = 0x80; byte <= 0xBF && !found; ++byte)
        found = completable(prefix + char(byte));
    if (memo)
        *memo = found ? 1 : 0;
    return found;
}

// Where the bytes stop being valid UTF-8: the index of the first byte after which no
// completion exists, bytes.size() for text that ends inside a sequence, nullopt for
// valid text.
inline std::optional<size_t> firstUtf8Error(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const int n = sequenceLength(static_cast<unsigned char>(bytes[i]));
        const size_t available = std::min(bytes.size() - i, size_t(std::max(n, 1)));
        const std::string sequence(bytes.substr(i, available));
        if (n != 0 && int(available) == n && validSequence(sequence)) {
            i += size_t(n);
            continue;
        }
        for (size_t k = 1; k <= available; ++k) {
            if (!completable(sequence.substr(0, k)))
                return i + k - 1;
        }
        return bytes.size(); // a sequence cut off by the end
    }
    return std::nullopt;
}

// The reference: one pass over all bytes, lines ending at LF, CR LF or a lone CR.
inline Framed referenceFrame(std::string_view bytes, size_t maxLineBytes)
{
    Framed out;
    const std::optional<size_t> error = firstUtf8Error(bytes);
    std::string line;
    bool afterCr = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (error && *error == i) {
            out.status = LineFramer::Status::InvalidUtf8;
            return out;
        }
        const char c = bytes[i];
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        if (c == '\n' || c == '\r') {
            out.lines.push_back(std::exchange(line, std::string()));
            continue;
        }
        line.push_back(c);
        if (line.size() > maxLineBytes) {
            out.status = LineFramer::Status::LineTooLong;
            return out;
        }
    }
    if (error) {
        out.status = LineFramer::Status::InvalidUtf8;
        return out;
    }
    if (!line.empty())
        out.lines.push_back(line);
    return out;
}

// The framer, fed `bytes` cut at `cuts` (ascending offsets), then finished. After an
// error it must yield nothing more and keep the error.
inline std::optional<Framed> framerFrame(std::string_view bytes, const std::vector<size_t> &cuts, size_t maxLineBytes)
{
    LineFramer framer{qsizetype(maxLineBytes)};
    Framed out;
    std::vector<QByteArray> lines;
    size_t start = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (const size_t end : ends) {
        const size_t stop = std::clamp(end, start, bytes.size());
        out.status = framer.feed(QByteArrayView(bytes.data() + start, qsizetype(stop - start)), lines);
        start = stop;
        if (out.status != LineFramer::Status::Ok)
            break;
    }
    if (out.status == LineFramer::Status::Ok)
        out.status = framer.finish(lines);
    for (const QByteArray &line : lines)
        out.lines.emplace_back(line.constData(), size_t(line.size()));
    if (out.status != LineFramer::Status::Ok) {
        std::vector<QByteArray> after;
        if (framer.feed(QByteArrayView("x\n", 2), after) != out.status || !after.empty()
            || framer.finish(after) != out.status || !after.empty())
            return std::nullopt; // an error that did not last
    }
    return out;
}

// Reads the test case from raw bytes: the first picks the line limit, the second how the
// rest is cut into chunks.
struct Case
{
    size_t maxLineBytes = 0;
    std::vector<size_t> cuts;
    std::string_view bytes;
};

inline Case caseFrom(const std::uint8_t *data, size_t size)
{
    Case c;
    if (size < 2) {
        c.maxLineBytes = 16;
        c.bytes = std::string_view(reinterpret_cast<const char *>(data), size);
        return c;
    }
    c.maxLineBytes = data[0] >= 0xF0 ? 1 << 20 : 1 + data[0] % 48;
    c.bytes = std::string_view(reinterpret_cast<const char *>(data + 2), size - 2);
    std::uint32_t seed = data[1];
    for (size_t at = 0; at < c.bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        at += 1 + (seed >> 16) % 9; // chunks of 1 to 9 bytes
        c.cuts.push_back(at);
    }
    return c;
}

} // namespace zentile::link::model
