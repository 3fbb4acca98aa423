/*
 * Turns a phone key report into the desktop key and modifiers that type the same character on the
 * desktop's layout. Building a table takes two passes over a compiled keymap: the first finds
 * which key sets which modifier, and the second uses that to record where characters can be typed.
 * fromNames compiles a keymap from layout names, has the constructor read it and then lets it go,
 * as the finished table holds plain codes. strokeFor reads the report as a US keyboard, looks the
 * character up in the table and otherwise falls back to the key's position.
 */
#include "injector/layout_keymap.h"

#include "injector/hid_keymap.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <tuple>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace zentile::injector {

namespace keymap {

namespace {

// Usages 4..56 and what a US keyboard types with them.
constexpr std::array<UsCharacter, 49> kUsCharacters{{
    {0x04, 'a', 'A'}, {0x05, 'b', 'B'}, {0x06, 'c', 'C'}, {0x07, 'd', 'D'}, {0x08, 'e', 'E'},
    {0x09, 'f', 'F'}, {0x0A, 'g', 'G'}, {0x0B, 'h', 'H'}, {0x0C, 'i', 'I'}, {0x0D, 'j', 'J'},
    {0x0E, 'k', 'K'}, {0x0F, 'l', 'L'}, {0x10, 'm', 'M'}, {0x11, 'n', 'N'}, {0x12, 'o', 'O'},
    {0x13, 'p', 'P'}, {0x14, 'q', 'Q'}, {0x15, 'r', 'R'}, {0x16, 's', 'S'}, {0x17, 't', 'T'},
    {0x18, 'u', 'U'}, {0x19, 'v', 'V'}, {0x1A, 'w', 'W'}, {0x1B, 'x', 'X'}, {0x1C, 'y', 'Y'},
    {0x1D, 'z', 'Z'},
    {0x1E, '1', '!'}, {0x1F, '2', '@'}, {0x20, '3', '#'}, {0x21, '4', '$'}, {0x22, '5', '%'},
    {0x23, '6', '^'}, {0x24, '7', '&'}, {0x25, '8', '*'}, {0x26, '9', '('}, {0x27, '0', ')'},
    {0x2C, ' ', ' '},
    {0x2D, '-', '_'}, {0x2E, '=', '+'}, {0x2F, '[', '{'}, {0x30, ']', '}'}, {0x31, '\\', '|'},
    {0x32, '\\', '|'}, {0x33, ';', ':'}, {0x34, '\'', '"'}, {0x35, '`', '~'}, {0x36, ',', '<'},
    {0x37, '.', '>'}, {0x38, '/', '?'},
}};

} // namespace

// Scans the table for the usage and gives nullopt for keys that type no character, such as Enter
// (0x28). Usages 0x31 and 0x32 both give the backslash pair.
std::optional<UsCharacter> usCharacter(int usage)
{
    for (const UsCharacter &character : kUsCharacters) {
        if (character.usage == usage)
            return character;
    }
    return std::nullopt;
}

} // namespace keymap

namespace {

// X keycodes of the evdev keymaps are Linux input codes + 8.
constexpr int kEvdevToXKeycode = 8;

// Keys that select a level, best first: the left-hand keys, the ones every keyboard has.
constexpr std::array<xkb_keysym_t, 8> kLevelKeys{
    XKB_KEY_Shift_L, XKB_KEY_Shift_R, XKB_KEY_ISO_Level3_Shift, XKB_KEY_Mode_switch,
    XKB_KEY_ISO_Level5_Shift, XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L,
};

// libxkbcommon objects are reference counted; these deleters drop the reference that the matching
// _new call handed out.
struct ContextDeleter {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state *state) const { xkb_state_unref(state); }
};

// Keys may define fewer layouts than the keymap has. With layout 1 requested, a key that has a
// single layout is read at layout 0 instead of being lost.
unsigned layoutOfKey(xkb_keymap *keymap, xkb_keycode_t key, unsigned layout)
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    return layout < layouts ? layout : 0;
}

} // namespace

// Ignores a code already held, and any code once the array is full, so count stays within codes
// and the order of adding remains the press order.
void ModifierKeys::add(int code)
{
    if (contains(code) || count >= int(codes.size()))
        return;
    codes[std::size_t(count++)] = std::uint16_t(code);
}

bool ModifierKeys::contains(int code) const
{
    return std::find(codes.begin(), codes.begin() + count, std::uint16_t(code)) != codes.begin() + count;
}

// Compares the used entries in order, so the same keys added in another order are not equal.
bool ModifierKeys::operator==(const ModifierKeys &other) const
{
    return count == other.count && std::equal(codes.begin(), codes.begin() + count, other.codes.begin());
}

std::string LayoutNames::label() const
{
    return variant.empty() ? layout : layout + "(" + variant + ")";
}

// The keymap is borrowed for the duration of the constructor. A null one leaves the table empty
// but keeps the label.
LayoutKeymap::LayoutKeymap(xkb_keymap *keymap, unsigned layoutIndex, std::string label, const KeyFilter &usable)
    : m_label(std::move(label))
{
    if (!keymap)
        return;
    const auto usableKey = [&](xkb_keycode_t key) {
        // X keycode 38 gives Linux code 30. Keycodes of 8 or less have no Linux code and are
        // dropped before the filter is asked.
        const int code = int(key) - kEvdevToXKeycode;
        return code > 0 && (!usable || usable(code));
    };
    const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);

    // The key that sets each real modifier, found by pressing each level key on a state.
    std::array<int, 32> modifierKey{}; // by modifier index: Linux input code, 0 for none
    std::array<int, 32> modifierRank{};
    const std::unique_ptr<xkb_state, StateDeleter> state(xkb_state_new(keymap));
    // Without a state this pass finds no modifier keys, and the next one then keeps just the
    // characters that need none.
    for (xkb_keycode_t key = first; state && key <= last; ++key) {
        if (!usableKey(key))
            continue;
        const xkb_keysym_t *syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, layoutOfKey(keymap, key, layoutIndex), 0, &syms) != 1)
            continue;
        const auto rank = std::find(kLevelKeys.begin(), kLevelKeys.end(), syms[0]);
        if (rank == kLevelKeys.end())
            continue;
        // A fresh state per key keeps modifiers from earlier presses out of the mask read below.
        const std::unique_ptr<xkb_state, StateDeleter> pressed(xkb_state_new(keymap));
        xkb_state_update_key(pressed.get(), key, XKB_KEY_DOWN);
        const xkb_mod_mask_t mask = xkb_state_serialize_mods(pressed.get(), XKB_STATE_MODS_DEPRESSED);
        // A key that sets no modifier, or several at once, cannot stand for a single modifier bit.
        if (std::popcount(mask) != 1)
            continue;
        const auto index = std::size_t(std::countr_zero(mask));
        // A key every keyboard has beats a key only the keymap knows (<LVL3>, code 84).
        const bool onKeyboards = std::any_of(keymap::kKeyboard.begin(), keymap::kKeyboard.end(),
                                             [&](const keymap::KeyboardKey &k) { return k.evdevCode == int(key) - kEvdevToXKeycode; });
        // The position in kLevelKeys weighs more than being in kKeyboard: Shift_L scores 1 or 2,
        // Shift_R 3 or 4, ISO_Level3_Shift 5 or 6. The lowest score wins, and on a tie the lower
        // keycode, met first, stays.
        const int order = int(rank - kLevelKeys.begin()) * 2 + (onKeyboards ? 1 : 2);
        if (index < modifierKey.size() && (modifierKey[index] == 0 || order < modifierRank[index])) {
            modifierKey[index] = int(key) - kEvdevToXKeycode;
            modifierRank[index] = order;
        }
    }

    // Each character at its cheapest place: fewest modifiers, then lowest level, then the
    // lowest keycode.
    struct Cost {
        int modifiers;
        unsigned level;
        xkb_keycode_t key;
        bool operator<(const Cost &other) const
        {
            return std::tie(modifiers, level, key) < std::tie(other.modifiers, other.level, other.key);
        }
    };
    // Needed during construction only; its entries change together with m_positions, so a cost
    // describes the position stored.
    std::unordered_map<std::uint32_t, Cost> costs;
    for (xkb_keycode_t key = first; key <= last; ++key) {
        if (!usableKey(key))
            continue;
        const unsigned layout = layoutOfKey(keymap, key, layoutIndex);
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t *syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms) != 1 || syms[0] == XKB_KEY_NoSymbol)
                continue;
            const xkb_keysym_t sym = syms[0];
            if (std::find(kLevelKeys.begin(), kLevelKeys.end(), sym) != kLevelKeys.end())
                continue; // a modifier key types no character
            std::array<xkb_mod_mask_t, 16> masks{};
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap, key, layout, level, masks.data(), masks.size());
            // The mask with the fewest modifiers whose every modifier has a key.
            std::optional<xkb_mod_mask_t> best;
            // A capital letter's level may be reached by Shift or by Lock. Caps Lock is not in
            // kLevelKeys, so a mask whose modifier has no key found above is passed over and Shift
            // is taken. An empty mask is reachable with no keys held.
            for (std::size_t i = 0; i < count; ++i) {
                bool reachable = true;
                for (xkb_mod_mask_t rest = masks[i]; rest != 0; rest &= rest - 1) {
                    const auto index = std::size_t(std::countr_zero(rest));
                    if (index >= modifierKey.size() || modifierKey[index] == 0)
                        reachable = false;
                }
                if (reachable && (!best || std::popcount(masks[i]) < std::popcount(*best)))
                    best = masks[i];
            }
            if (!best)
                continue;
            const Cost cost{std::popcount(*best), level, key};
            const auto known = costs.find(sym);
            // A character first found with Shift at level 1 costs (1, 1, key) and gives way to a
            // later key that types it plain at (0, 0, key).
            if (known != costs.end() && !(cost < known->second))
                continue;
            costs[sym] = cost;
            Position position;
            position.evdevCode = int(key) - kEvdevToXKeycode;
            // Modifiers are added from the lowest bit up, so a mask of Shift and Mod5 presses the
            // Shift key first.
            for (xkb_mod_mask_t rest = *best; rest != 0; rest &= rest - 1)
                position.levelModifiers.add(modifierKey[std::size_t(std::countr_zero(rest))]);
            m_positions[sym] = position;
        }
    }
}

// With an empty table find() returns nullptr, so strokeFor gives character keys their keysym and
// evdevCode 0.
LayoutKeymap::LayoutKeymap(std::string label)
    : m_label(std::move(label))
{
}

std::shared_ptr<const LayoutKeymap> LayoutKeymap::fromNames(const LayoutNames &names, const KeyFilter &usable)
{
    const std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return nullptr;
    // Null asks libxkbcommon for its default. The pointers refer into names, which must outlive
    // the compile call.
    const auto orNull = [](const std::string &text) { return text.empty() ? nullptr : text.c_str(); };
    xkb_rule_names rules{};
    rules.model = orNull(names.model);
    rules.layout = orNull(names.layout);
    // A variant belongs to a particular layout, so it is not passed on when the layout is left to
    // the default.
    rules.variant = names.layout.empty() ? nullptr : orNull(names.variant);
    rules.options = orNull(names.options);
    const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return nullptr;
    std::string label = names.label();
    if (label.empty()) {
        const char *fallback = std::getenv("XKB_DEFAULT_LAYOUT");
        label = fallback && *fallback ? fallback : "us";
    }
    // Reads layout 0, so of a list such as "de,us" the table covers the first.
    return std::make_shared<const LayoutKeymap>(keymap.get(), 0, std::move(label), usable);
}

// The pointer refers into the table and is valid as long as this LayoutKeymap lives.
const LayoutKeymap::Position *LayoutKeymap::find(std::uint32_t keysym) const
{
    const auto found = m_positions.find(keysym);
    return found == m_positions.end() ? nullptr : &found->second;
}

// On a German layout, Shift with usage 0x1F means "@", which becomes the Q key (16) with AltGr
// (100) and no Shift.
std::optional<KeyStroke> strokeFor(int usage, int modifiers, KeyMode mode, const LayoutKeymap *layout)
{
    const std::optional<int> code = keymap::evdevCodeForUsage(usage);
    if (!code)
        return std::nullopt;
    KeyStroke stroke;
    const auto addPhoneModifiers = [&](int bits) {
        for (int bit = 0; bit < keymap::kModifierCount; ++bit) {
            // Bit n of the modifier byte is usage kFirstModifierUsage + n, so 0x02 adds Left
            // Shift. The dereference relies on all eight modifier usages having a code.
            if (bits & (1 << bit))
                stroke.modifiers.add(*keymap::evdevCodeForUsage(keymap::kFirstModifierUsage + bit));
        }
    };
    // A null layout takes the position path below even in character mode; keysym stays 0 there.
    const std::optional<keymap::UsCharacter> character =
        mode == KeyMode::Characters && layout ? keymap::usCharacter(usage) : std::nullopt;
    if (!character) {
        addPhoneModifiers(modifiers);
        stroke.evdevCode = *code;
        stroke.isModifierKey = keymap::isModifierUsage(usage);
        return stroke;
    }
    const bool shortcut = (modifiers & keymap::kCtrlAltSuperBits) != 0;
    if (shortcut) {
        // Shortcuts keep their meaning: Ctrl+Z is Ctrl with the key that types "z".
        stroke.keysym = character->plain;
        addPhoneModifiers(modifiers);
    } else {
        stroke.keysym = (modifiers & keymap::kShiftBits) ? character->shifted : character->plain;
    }
    // The layout cannot be null here, since a character was found. If the lookup fails, evdevCode
    // stays 0 and keysym tells what was wanted. For shortcuts the level modifiers join the
    // phone's, and add() drops duplicates.
    if (const LayoutKeymap::Position *position = layout->find(stroke.keysym)) {
        for (int i = 0; i < position->levelModifiers.count; ++i)
            stroke.modifiers.add(position->levelModifiers.codes[std::size_t(i)]);
        stroke.evdevCode = position->evdevCode;
    }
    return stroke;
}

} // namespace zentile::injector
