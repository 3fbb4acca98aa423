// Feeds arbitrary bytes, as one UDP datagram, to the receiver's datagram decoder and checks
// the result against a table of what each datagram must do, written out independently of
// the decoder: the type byte, the type's minimum length, and where each field sits.

#include "injector/datagram.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace zentile::injector;

namespace {

struct Rule {
    std::uint8_t type;
    std::size_t minimum;
};

// Type byte and minimum length; every other type byte is ignored.
constexpr Rule kRules[] = {{1, 9}, {2, 1}, {3, 3}, {4, 5}, {5, 3}};

int littleEndianSigned(const std::uint8_t *bytes)
{
    std::int16_t value = 0;
    const std::uint16_t raw = std::uint16_t(bytes[0] | (bytes[1] << 8));
    std::memcpy(&value, &raw, sizeof value); // two's complement
    return value;
}

datagram::Decoded expected(const std::uint8_t *bytes, std::size_t size)
{
    if (size == 0)
        return datagram::Ignored{};
    const Rule *rule = nullptr;
    for (const Rule &candidate : kRules) {
        if (candidate.type == bytes[0])
            rule = &candidate;
    }
    if (!rule || size < rule->minimum)
        return datagram::Ignored{};
    switch (rule->type) {
    case 1: {
        datagram::KeyboardReport report;
        report.modifiers = bytes[1]; // byte 2 is reserved
        std::memcpy(report.usages.data(), bytes + 3, 6);
        return report;
    }
    case 2:
        return datagram::Ping{};
    case 3:
        return datagram::ConsumerUsage{bytes[1] + 256 * bytes[2]};
    case 4:
        return datagram::PointerMove{littleEndianSigned(bytes + 1), littleEndianSigned(bytes + 3)};
    default:
        return datagram::PointerButton{bytes[1], bytes[2] == 1};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of exactly `size` bytes, so that any read past the datagram is caught.
    auto *bytes = static_cast<std::uint8_t *>(std::malloc(size == 0 ? 1 : size));
    if (size != 0)
        std::memcpy(bytes, data, size);
    const datagram::Decoded decoded = datagram::decode(bytes, size);
    if (!(decoded == expected(bytes, size)))
        std::abort();
    // Bytes past a type's last field change nothing.
    for (const Rule &rule : kRules) {
        if (size > rule.minimum && bytes[0] == rule.type && !(datagram::decode(bytes, rule.minimum) == decoded))
            std::abort();
    }
    std::free(bytes);
    return 0;
}
