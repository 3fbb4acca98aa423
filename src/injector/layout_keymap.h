#pragma once

// Typing what the phone's keys show on whatever layout the desktop uses. The phone names its
// keys as a US keyboard does ("Z", "-", Shift+2 is "@"), so in character mode a report is
// read as a US keyboard and each character is looked up on the desktop's layout, which says
// which key and which level modifiers (Shift, AltGr) type it there. The lookup table is built
// once per keymap from a keymap compiled by libxkbcommon; looking up a key makes no call.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct xkb_keymap;

namespace zentile::injector {

// How the phone's keys reach the desktop.
enum class KeyMode {
    Characters, // type the character the key shows on a US keyboard, on any layout
    Positions,  // press the same key position, like a USB keyboard (for games)
};

namespace keymap {

// The character keys of a US keyboard: keysyms without and with Shift (Latin-1 keysyms equal
// their code points). Other usages (Enter, F-keys, keypad, ...) are not characters.
struct UsCharacter {
    std::uint8_t usage;
    std::uint32_t plain;
    std::uint32_t shifted;
};

std::optional<UsCharacter> usCharacter(int usage);

// Modifier bits of the boot-keyboard modifier byte.
inline constexpr int kShiftBits = 0x02 | 0x20;
inline constexpr int kCtrlAltSuperBits = 0x01 | 0x04 | 0x08 | 0x10 | 0x40 | 0x80;

} // namespace keymap

// Modifier keys a stroke holds, as Linux input codes: pressed in order, released in reverse.
struct ModifierKeys {
    std::array<std::uint16_t, 10> codes{};
    int count = 0;

    void add(int code); // once per code
    bool contains(int code) const;
    bool operator==(const ModifierKeys &other) const;
};

// One phone key as it reaches the desktop: the modifier keys, then the key itself.
struct KeyStroke {
    ModifierKeys modifiers;
    // Linux input code of the key; 0 when the desktop's layout has no key for `keysym`.
    int evdevCode = 0;
    // The character typed (its keysym), 0 for a key pressed by position.
    std::uint32_t keysym = 0;
    // The key is itself one of the eight modifiers (usages 224..231).
    bool isModifierKey = false;

    bool operator==(const KeyStroke &) const = default;
};

// The names a layout was chosen by (the XKB rule names), "de" / "nodeadkeys".
struct LayoutNames {
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    // "de", "de(nodeadkeys)": how the status line names it.
    std::string label() const;
    bool operator==(const LayoutNames &) const = default;
};

// Where each character sits on one layout of a keymap. Immutable once built; shared by
// strokes in flight.
class LayoutKeymap
{
public:
    struct Position {
        int evdevCode = 0;
        ModifierKeys levelModifiers; // Shift, AltGr, ... that select the character's level
    };

    // Decides whether a key (by Linux input code) may be used: a device that has only some
    // keys, keycodes borrowed for the moment. Empty: every key with an X keycode.
    using KeyFilter = std::function<bool(int evdevCode)>;

    // The table of layout `layoutIndex` of `keymap`.
    LayoutKeymap(xkb_keymap *keymap, unsigned layoutIndex, std::string label, const KeyFilter &usable = {});

    // A layout without characters: every character is typed as its keysym.
    explicit LayoutKeymap(std::string label);

    // Compiles a keymap from rule names with libxkbcommon (empty names take its defaults:
    // the XKB_DEFAULT_* variables, then "us"); nullptr when it cannot be compiled.
    static std::shared_ptr<const LayoutKeymap> fromNames(const LayoutNames &names, const KeyFilter &usable = {});

    const std::string &label() const { return m_label; }
    // Where `keysym` is typed, or nullptr when the layout lacks it.
    const Position *find(std::uint32_t keysym) const;
    std::size_t size() const { return m_positions.size(); }

private:
    std::string m_label;
    std::unordered_map<std::uint32_t, Position> m_positions;
};

// What the phone's `usage` with `modifiers` becomes. Positions (or no layout): the key at the
// same position with the phone's modifiers. Characters: a non-character key likewise; a
// character key with no modifier or Shift alone types the US character (Shift+2 is "@")
// wherever the layout has it, with the level modifiers it needs there and without the
// phone's Shift; with Ctrl, Alt or Super the unshifted character's key is pressed with all
// the phone's modifiers, Shift included. A character the layout lacks has evdevCode 0.
// `layout` may be null: characters then go as keysyms (evdevCode 0) to a backend that types
// keysyms itself. nullopt for a usage that has no key.
std::optional<KeyStroke> strokeFor(int usage, int modifiers, KeyMode mode, const LayoutKeymap *layout);

} // namespace zentile::injector
