#pragma once

// Where HID usages land on this desktop. A phone key is a key *position*, exactly like a key
// of a USB keyboard: usage -> Linux input code (the code the kernel's HID driver gives the
// same physical key), and the desktop's own layout decides the character. Plain data, so it
// is checked without a display; the backends add the native step (X keycode, uinput event).

#include <array>
#include <cstdint>
#include <optional>

namespace zentile::injector::keymap {

struct KeyboardKey {
    std::uint8_t usage;     // USB HID keyboard page
    std::uint16_t evdevCode; // linux/input-event-codes.h KEY_*
};

// Keyboard page: letters, digits, editing and navigation keys, F1..F24, punctuation,
// keypad, the international and language keys, and the eight modifiers (224..231).
inline constexpr std::array<KeyboardKey, 148> kKeyboard{{
    // Letters a..z (usages 4..29)
    {0x04, 30}, {0x05, 48}, {0x06, 46}, {0x07, 32}, {0x08, 18}, {0x09, 33}, {0x0A, 34},
    {0x0B, 35}, {0x0C, 23}, {0x0D, 36}, {0x0E, 37}, {0x0F, 38}, {0x10, 50}, {0x11, 49},
    {0x12, 24}, {0x13, 25}, {0x14, 16}, {0x15, 19}, {0x16, 31}, {0x17, 20}, {0x18, 22},
    {0x19, 47}, {0x1A, 17}, {0x1B, 45}, {0x1C, 21}, {0x1D, 44},
    // Digits 1..9, 0 (usages 30..39)
    {0x1E, 2}, {0x1F, 3}, {0x20, 4}, {0x21, 5}, {0x22, 6}, {0x23, 7}, {0x24, 8}, {0x25, 9},
    {0x26, 10}, {0x27, 11},
    // Enter, Esc, Backspace, Tab, Space
    {0x28, 28}, {0x29, 1}, {0x2A, 14}, {0x2B, 15}, {0x2C, 57},
    // - = [ ] \  non-US #  ; ' ` , . /
    {0x2D, 12}, {0x2E, 13}, {0x2F, 26}, {0x30, 27}, {0x31, 43}, {0x32, 43}, {0x33, 39},
    {0x34, 40}, {0x35, 41}, {0x36, 51}, {0x37, 52}, {0x38, 53},
    // Caps Lock, F1..F12
    {0x39, 58}, {0x3A, 59}, {0x3B, 60}, {0x3C, 61}, {0x3D, 62}, {0x3E, 63}, {0x3F, 64},
    {0x40, 65}, {0x41, 66}, {0x42, 67}, {0x43, 68}, {0x44, 87}, {0x45, 88},
    // Print Screen, Scroll Lock, Pause, Insert, Home, Page Up, Delete, End, Page Down
    {0x46, 99}, {0x47, 70}, {0x48, 119}, {0x49, 110}, {0x4A, 102}, {0x4B, 104}, {0x4C, 111},
    {0x4D, 107}, {0x4E, 109},
    // Right, Left, Down, Up
    {0x4F, 106}, {0x50, 105}, {0x51, 108}, {0x52, 103},
    // Num Lock, keypad / * - + Enter
    {0x53, 69}, {0x54, 98}, {0x55, 55}, {0x56, 74}, {0x57, 78}, {0x58, 96},
    // Keypad 1..9, 0, .
    {0x59, 79}, {0x5A, 80}, {0x5B, 81}, {0x5C, 75}, {0x5D, 76}, {0x5E, 77}, {0x5F, 71},
    {0x60, 72}, {0x61, 73}, {0x62, 82}, {0x63, 83},
    // Non-US \ (102nd key), Application (menu), Power, keypad =
    {0x64, 86}, {0x65, 127}, {0x66, 116}, {0x67, 117},
    // F13..F24
    {0x68, 183}, {0x69, 184}, {0x6A, 185}, {0x6B, 186}, {0x6C, 187}, {0x6D, 188},
    {0x6E, 189}, {0x6F, 190}, {0x70, 191}, {0x71, 192}, {0x72, 193}, {0x73, 194},
    // Execute, Help, Menu, Select, Stop, Again, Undo, Cut, Copy, Paste, Find
    {0x74, 134}, {0x75, 138}, {0x76, 130}, {0x77, 132}, {0x78, 128}, {0x79, 129},
    {0x7A, 131}, {0x7B, 137}, {0x7C, 133}, {0x7D, 135}, {0x7E, 136},
    // Mute, Volume Up, Volume Down
    {0x7F, 113}, {0x80, 115}, {0x81, 114},
    // Keypad comma; International 1..6 (Ro, Katakana/Hiragana, Yen, Henkan, Muhenkan, KP JP comma)
    {0x85, 121}, {0x87, 89}, {0x88, 93}, {0x89, 124}, {0x8A, 92}, {0x8B, 94}, {0x8C, 95},
    // Lang 1..5 (Hangeul, Hanja, Katakana, Hiragana, Zenkaku/Hankaku)
    {0x90, 122}, {0x91, 123}, {0x92, 90}, {0x93, 91}, {0x94, 85},
    // Keypad ( )
    {0xB6, 179}, {0xB7, 180},
    // Left Ctrl, Shift, Alt, GUI; Right Ctrl, Shift, Alt, GUI (usages 224..231)
    {0xE0, 29}, {0xE1, 42}, {0xE2, 56}, {0xE3, 125}, {0xE4, 97}, {0xE5, 54}, {0xE6, 100},
    {0xE7, 126},
}};

inline constexpr int kFirstModifierUsage = 0xE0; // bit n of the modifier byte is usage 0xE0 + n
inline constexpr int kModifierCount = 8;

constexpr bool isModifierUsage(int usage)
{
    return usage >= kFirstModifierUsage && usage < kFirstModifierUsage + kModifierCount;
}

// Linux input code of a keyboard-page usage, or nothing when the usage has no key.
constexpr std::optional<int> evdevCodeForUsage(int usage)
{
    for (const KeyboardKey &key : kKeyboard) {
        if (key.usage == usage)
            return key.evdevCode;
    }
    return std::nullopt;
}

struct ConsumerKey {
    std::uint16_t usage;      // USB HID consumer page
    std::uint16_t evdevCode;  // linux/input-event-codes.h KEY_*
    std::uint32_t keysym;     // XF86keysym.h XF86XK_*
};

// Consumer page: transport and volume first, then display and launcher keys.
inline constexpr std::array<ConsumerKey, 28> kConsumer{{
    {0x00CD, 164, 0x1008FF14}, // Play/Pause        KEY_PLAYPAUSE      XF86AudioPlay
    {0x00B0, 207, 0x1008FF14}, // Play              KEY_PLAY           XF86AudioPlay
    {0x00B1, 201, 0x1008FF31}, // Pause             KEY_PAUSECD        XF86AudioPause
    {0x00B5, 163, 0x1008FF17}, // Next track        KEY_NEXTSONG       XF86AudioNext
    {0x00B6, 165, 0x1008FF16}, // Previous track    KEY_PREVIOUSSONG   XF86AudioPrev
    {0x00B7, 166, 0x1008FF15}, // Stop              KEY_STOPCD         XF86AudioStop
    {0x00B3, 208, 0x1008FF97}, // Fast forward      KEY_FASTFORWARD    XF86AudioForward
    {0x00B4, 168, 0x1008FF3E}, // Rewind            KEY_REWIND         XF86AudioRewind
    {0x00B2, 167, 0x1008FF1C}, // Record            KEY_RECORD         XF86AudioRecord
    {0x00B8, 161, 0x1008FF2C}, // Eject             KEY_EJECTCD        XF86Eject
    {0x00E2, 113, 0x1008FF12}, // Mute              KEY_MUTE           XF86AudioMute
    {0x00E9, 115, 0x1008FF13}, // Volume up         KEY_VOLUMEUP       XF86AudioRaiseVolume
    {0x00EA, 114, 0x1008FF11}, // Volume down       KEY_VOLUMEDOWN     XF86AudioLowerVolume
    {0x006F, 225, 0x1008FF02}, // Brightness up     KEY_BRIGHTNESSUP   XF86MonBrightnessUp
    {0x0070, 224, 0x1008FF03}, // Brightness down   KEY_BRIGHTNESSDOWN XF86MonBrightnessDown
    {0x0032, 142, 0x1008FF2F}, // Sleep             KEY_SLEEP          XF86Sleep
    {0x0183, 226, 0x1008FF32}, // AL media select   KEY_MEDIA          XF86AudioMedia
    {0x018A, 155, 0x1008FF19}, // AL email          KEY_MAIL           XF86Mail
    {0x0192, 140, 0x1008FF1D}, // AL calculator     KEY_CALC           XF86Calculator
    {0x0194, 157, 0x1008FF33}, // AL file browser   KEY_COMPUTER       XF86MyComputer
    {0x0196, 150, 0x1008FF2E}, // AL web browser    KEY_WWW            XF86WWW
    {0x0221, 217, 0x1008FF1B}, // AC search         KEY_SEARCH         XF86Search
    {0x0223, 172, 0x1008FF18}, // AC home           KEY_HOMEPAGE       XF86HomePage
    {0x0224, 158, 0x1008FF26}, // AC back           KEY_BACK           XF86Back
    {0x0225, 159, 0x1008FF27}, // AC forward        KEY_FORWARD        XF86Forward
    {0x0226, 128, 0x1008FF28}, // AC stop           KEY_STOP           XF86Stop
    {0x0227, 173, 0x1008FF29}, // AC refresh        KEY_REFRESH        XF86Refresh
    {0x022A, 156, 0x1008FF30}, // AC bookmarks      KEY_BOOKMARKS      XF86Favorites
}};

constexpr std::optional<ConsumerKey> consumerKey(int usage)
{
    for (const ConsumerKey &key : kConsumer) {
        if (key.usage == usage)
            return key;
    }
    return std::nullopt;
}

struct PointerButton {
    std::uint8_t button;     // number in a pointer-button datagram
    std::uint8_t x11Button;  // X core pointer button
    std::uint16_t evdevCode; // linux/input-event-codes.h BTN_*
};

// 1 left, 2 right, 3 middle, 4 back, 5 forward. X numbers its middle button 2 and its
// right button 3; 4..7 are wheel steps there, so back/forward are X buttons 8 and 9.
inline constexpr std::array<PointerButton, 5> kPointerButtons{{
    {1, 1, 0x110}, // BTN_LEFT
    {2, 3, 0x111}, // BTN_RIGHT
    {3, 2, 0x112}, // BTN_MIDDLE
    {4, 8, 0x113}, // BTN_SIDE
    {5, 9, 0x114}, // BTN_EXTRA
}};

constexpr std::optional<PointerButton> pointerButton(int button)
{
    for (const PointerButton &entry : kPointerButtons) {
        if (entry.button == button)
            return entry;
    }
    return std::nullopt;
}

} // namespace zentile::injector::keymap
