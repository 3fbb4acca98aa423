/*
 * Builds one ordered table of key names and keyboard usages, and answers lookups in both
 * directions by scanning it. Both lookups go through allKeys(), so a name shown for a catalogued
 * usage can be turned back into that usage. Usages outside the table still get a readable name in
 * hexadecimal, but usageForKeyName() does not parse that form back.
 */
#include "domain/layers/key_catalog.h"

#include <cstdio>

namespace zentile::domain {

namespace {

std::vector<std::pair<std::string, int>> buildCatalog()
{
    std::vector<std::pair<std::string, int>> keys = {
        {"Enter", int(kEnterUsage)},
        {"Esc", 41},
        {"Backspace", 42},
        {"Tab", 43},
        {"Space", 44},
        {"Delete", 76},
        {"\u2192 Arrow", 79},
        {"\u2190 Arrow", 80},
        {"\u2193 Arrow", 81},
        {"\u2191 Arrow", 82},
        {"Home", 74},
        {"End", 77},
        {"Page Up", 75},
        {"Page Down", 78},
    };
    // F1 to F12 take the consecutive usages 58 to 69, as 57 + 1 = 58 and 57 + 12 = 69.
    for (int n = 1; n <= 12; ++n) {
        std::string name = "F";
        name += std::to_string(n);
        keys.emplace_back(std::move(name), 57 + n);
    }
    // A is 4 and Z is 4 + 25 = 29, just below the digit 1 at 30.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        keys.emplace_back(std::string(1, letter), 4 + (letter - 'A'));
    // 0 is added by itself because its usage follows 9 (29 + 9 = 38) instead of preceding 1.
    keys.emplace_back("0", 39);
    for (int digit = 1; digit <= 9; ++digit)
        keys.emplace_back(std::to_string(digit), 29 + digit);
    const std::pair<const char *, int> punctuation[] = {
        {"-", 45}, {"=", 46}, {"[", 47}, {"]", 48}, {"\\", 49},
        {";", 51}, {"'", 52}, {"`", 53}, {",", 54}, {".", 55}, {"/", 56},
    };
    for (const auto &[name, usage] : punctuation)
        keys.emplace_back(name, usage);

    // The numeric keypad comes behind the main keys.
    const std::pair<const char *, int> keypadOperators[] = {
        {"Num /", 84}, {"Num *", 85}, {"Num -", 86}, {"Num +", 87}, {"Num Enter", 88},
    };
    for (const auto &[name, usage] : keypadOperators)
        keys.emplace_back(name, usage);
    // Num 1 is 89 and Num 9 is 97; as in the main row, 0 comes after 9.
    for (int digit = 1; digit <= 9; ++digit) {
        std::string name = "Num ";
        name += std::to_string(digit);
        keys.emplace_back(std::move(name), 88 + digit);
    }
    keys.emplace_back("Num 0", 98);
    keys.emplace_back("Num .", 99);
    return keys;
}

std::string lowerHex(uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string digits;
    // Digits come out lowest first, so each goes in front: 100 gives "4", then "64". Testing after
    // the body makes zero yield "0" instead of an empty string.
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

} // namespace

const std::vector<std::pair<std::string, int>> &allKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::pair<std::string, int>> catalog = buildCatalog();
    return catalog;
}

std::optional<int> usageForKeyName(std::string_view name)
{
    for (const auto &[keyName, usage] : allKeys()) {
        // The match is exact and case-sensitive: "Esc" gives 41, "esc" gives nothing.
        if (keyName == name)
            return usage;
    }
    return std::nullopt;
}

std::string keyNameForUsage(std::optional<int64_t> usage, std::string_view fallback)
{
    if (!usage)
        return std::string(fallback);
    for (const auto &[keyName, keyUsage] : allKeys()) {
        if (keyUsage == *usage)
            return keyName;
    }
    // Stored usages are not range-checked; a negative one is named by sign and magnitude.
    const bool negative = *usage < 0;
    // Subtracting in unsigned arithmetic avoids the overflow that negating the smallest int64_t
    // would cause. A usage of -1 becomes "Key 0x-1".
    const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(*usage) : static_cast<uint64_t>(*usage);
    return std::string("Key 0x") + (negative ? "-" : "") + lowerHex(magnitude);
}

} // namespace zentile::domain
