/*
 * Turns one raw datagram into a typed value, holding no state between calls. The length check up
 * front covers the fixed offsets read in every case below it.
 */
#include "injector/datagram.h"

namespace zentile::injector::datagram {

namespace {

// Two's complement by hand: bytes FE FF make 65534, which is at least 32768, so the result is
// 65534 - 65536 = -2.
int signed16(std::uint8_t low, std::uint8_t high)
{
    const int v = low | (high << 8);
    return v >= 32768 ? v - 65536 : v;
}

} // namespace

Decoded decode(const std::uint8_t *bytes, std::size_t size)
{
    if (size == 0)
        return Ignored{};
    const std::uint8_t type = bytes[0];
    const std::size_t minimum = minimumLength(type);
    if (minimum == 0 || size < minimum)
        return Ignored{};
    switch (type) {
    case kKeyboardReport: {
        KeyboardReport report;
        report.modifiers = bytes[1];
        // Byte 2 is reserved and skipped; the usages fill bytes 3 to 8, the last of the 9
        // guaranteed.
        for (std::size_t i = 0; i < report.usages.size(); ++i)
            report.usages[i] = bytes[3 + i];
        return report;
    }
    case kPing:
        return Ping{};
    case kConsumerUsage:
        return ConsumerUsage{bytes[1] | (bytes[2] << 8)};
    case kPointerMove:
        return PointerMove{signed16(bytes[1], bytes[2]), signed16(bytes[3], bytes[4])};
    case kPointerButton:
        return PointerButton{bytes[1], bytes[2] == 1};
    default:
        return Ignored{};
    }
}

} // namespace zentile::injector::datagram
