#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace zentile::injector {

// The typed UDP datagrams the phone sends to port 47820. Byte 0 is the type; multi-byte
// fields are little-endian; bytes past a type's last field are ignored; a datagram shorter
// than its type's minimum length, empty, or of an unknown type decodes to Ignored.
// Plain C++ so that the fuzz target can build it on its own.
namespace datagram {

enum Type : std::uint8_t {
    kKeyboardReport = 1, // 9 bytes: modifier byte, reserved byte, six usages
    kPing = 2,           // 1 byte
    kConsumerUsage = 3,  // 3 bytes: 16-bit usage, 0 = release
    kPointerMove = 4,    // 5 bytes: signed 16-bit dx, dy
    kPointerButton = 5,  // 3 bytes: button number, state (exactly 1 = pressed)
};

// Minimum length of each known type; 0 for an unknown type.
constexpr std::size_t minimumLength(std::uint8_t type)
{
    switch (type) {
    case kKeyboardReport:
        return 9;
    case kPing:
        return 1;
    case kConsumerUsage:
        return 3;
    case kPointerMove:
        return 5;
    case kPointerButton:
        return 3;
    default:
        return 0;
    }
}

struct Ignored {
    bool operator==(const Ignored &) const = default;
};
struct KeyboardReport {
    int modifiers = 0;
    std::array<std::uint8_t, 6> usages{};
    bool operator==(const KeyboardReport &) const = default;
};
struct Ping {
    bool operator==(const Ping &) const = default;
};
struct ConsumerUsage {
    int usage = 0;
    bool operator==(const ConsumerUsage &) const = default;
};
struct PointerMove {
    int dx = 0;
    int dy = 0;
    bool operator==(const PointerMove &) const = default;
};
struct PointerButton {
    int button = 0;
    bool down = false;
    bool operator==(const PointerButton &) const = default;
};

using Decoded = std::variant<Ignored, KeyboardReport, Ping, ConsumerUsage, PointerMove, PointerButton>;

Decoded decode(const std::uint8_t *bytes, std::size_t size);

} // namespace datagram

} // namespace zentile::injector
