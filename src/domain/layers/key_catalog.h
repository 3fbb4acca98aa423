#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentile::domain {

// The usage of Enter: the first catalog entry, and the key a keystroke or macro step gets
// when none is chosen.
inline constexpr int64_t kEnterUsage = 40;

// The ordered catalog of key names and their keyboard-page usages (89 entries, main keys
// then the numeric keypad). Key drop-downs list exactly these names in this order.
// Every usage occurs once.
const std::vector<std::pair<std::string, int>> &allKeys();

// The usage stored under the name, or nothing when the name is not in the catalog.
std::optional<int> usageForKeyName(std::string_view name);

// The display name of a usage: fallback when there is no usage, the catalog name when
// there is one, else "Key 0x" and the usage in lower-case hex ("Key 0x64" for 100).
std::string keyNameForUsage(std::optional<int64_t> usage, std::string_view fallback);

} // namespace zentile::domain
