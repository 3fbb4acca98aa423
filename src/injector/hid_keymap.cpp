/*
 * Checks the key tables at compile time and produces nothing to call at run time. Small constexpr
 * helpers run the same lookups that other code uses, and static_asserts compare the results with
 * the kernel's constants. Two loops add rules about the keyboard table as a whole: F13 to F24 run
 * without gaps, and usages strictly ascend. When a table entry changes, the matching assert has to
 * change with it.
 */
#include "injector/hid_keymap.h"

#include <linux/input-event-codes.h>

// The tables carry plain numbers so that they compile everywhere; pin them to the kernel's
// names here, where a wrong number fails the build.
namespace zentile::injector::keymap {
namespace {

// Folds a missing usage into -1, which no KEY_* constant equals, so a deleted entry fails its
// assert just as a wrong code does.
constexpr int code(int usage)
{
    return evdevCodeForUsage(usage).value_or(-1);
}

// Usages follow the alphabet but input codes follow key positions, so letters cannot be computed
// from an offset: A is 30, B is 48, C is 46. Each one is therefore pinned separately.
static_assert(code(0x04) == KEY_A && code(0x05) == KEY_B && code(0x06) == KEY_C && code(0x07) == KEY_D);
static_assert(code(0x08) == KEY_E && code(0x09) == KEY_F && code(0x0A) == KEY_G && code(0x0B) == KEY_H);
static_assert(code(0x0C) == KEY_I && code(0x0D) == KEY_J && code(0x0E) == KEY_K && code(0x0F) == KEY_L);
static_assert(code(0x10) == KEY_M && code(0x11) == KEY_N && code(0x12) == KEY_O && code(0x13) == KEY_P);
static_assert(code(0x14) == KEY_Q && code(0x15) == KEY_R && code(0x16) == KEY_S && code(0x17) == KEY_T);
static_assert(code(0x18) == KEY_U && code(0x19) == KEY_V && code(0x1A) == KEY_W && code(0x1B) == KEY_X);
static_assert(code(0x1C) == KEY_Y && code(0x1D) == KEY_Z);
// Digits do run in step, with 0 after 9 on both sides: usage 30 gives code 2 and usage 39 gives
// 11.
static_assert(code(0x1E) == KEY_1 && code(0x1F) == KEY_2 && code(0x20) == KEY_3 && code(0x21) == KEY_4);
static_assert(code(0x22) == KEY_5 && code(0x23) == KEY_6 && code(0x24) == KEY_7 && code(0x25) == KEY_8);
static_assert(code(0x26) == KEY_9 && code(0x27) == KEY_0);
static_assert(code(0x28) == KEY_ENTER && code(0x29) == KEY_ESC && code(0x2A) == KEY_BACKSPACE);
static_assert(code(0x2B) == KEY_TAB && code(0x2C) == KEY_SPACE && code(0x2D) == KEY_MINUS);
static_assert(code(0x2E) == KEY_EQUAL && code(0x2F) == KEY_LEFTBRACE && code(0x30) == KEY_RIGHTBRACE);
// Usages 0x31 and 0x32 share code 43, so a code cannot be mapped back to a single usage.
static_assert(code(0x31) == KEY_BACKSLASH && code(0x32) == KEY_BACKSLASH && code(0x33) == KEY_SEMICOLON);
static_assert(code(0x34) == KEY_APOSTROPHE && code(0x35) == KEY_GRAVE && code(0x36) == KEY_COMMA);
static_assert(code(0x37) == KEY_DOT && code(0x38) == KEY_SLASH && code(0x39) == KEY_CAPSLOCK);
// F1 to F10 are codes 59 to 68, but F11 jumps to 87, so the row cannot be treated as one range.
static_assert(code(0x3A) == KEY_F1 && code(0x3B) == KEY_F2 && code(0x3C) == KEY_F3 && code(0x3D) == KEY_F4);
static_assert(code(0x3E) == KEY_F5 && code(0x3F) == KEY_F6 && code(0x40) == KEY_F7 && code(0x41) == KEY_F8);
static_assert(code(0x42) == KEY_F9 && code(0x43) == KEY_F10 && code(0x44) == KEY_F11 && code(0x45) == KEY_F12);
static_assert(code(0x46) == KEY_SYSRQ && code(0x47) == KEY_SCROLLLOCK && code(0x48) == KEY_PAUSE);
static_assert(code(0x49) == KEY_INSERT && code(0x4A) == KEY_HOME && code(0x4B) == KEY_PAGEUP);
static_assert(code(0x4C) == KEY_DELETE && code(0x4D) == KEY_END && code(0x4E) == KEY_PAGEDOWN);
static_assert(code(0x4F) == KEY_RIGHT && code(0x50) == KEY_LEFT && code(0x51) == KEY_DOWN && code(0x52) == KEY_UP);
static_assert(code(0x53) == KEY_NUMLOCK && code(0x54) == KEY_KPSLASH && code(0x55) == KEY_KPASTERISK);
static_assert(code(0x56) == KEY_KPMINUS && code(0x57) == KEY_KPPLUS && code(0x58) == KEY_KPENTER);
// Keypad codes go by rows from the top: 7 starts at 71, 4 at 75 and 1 at 79, while the usages
// simply count up from 1.
static_assert(code(0x59) == KEY_KP1 && code(0x5A) == KEY_KP2 && code(0x5B) == KEY_KP3 && code(0x5C) == KEY_KP4);
static_assert(code(0x5D) == KEY_KP5 && code(0x5E) == KEY_KP6 && code(0x5F) == KEY_KP7 && code(0x60) == KEY_KP8);
static_assert(code(0x61) == KEY_KP9 && code(0x62) == KEY_KP0 && code(0x63) == KEY_KPDOT);
static_assert(code(0x64) == KEY_102ND && code(0x65) == KEY_COMPOSE && code(0x66) == KEY_POWER);
// Only the two ends of F13 to F24 are named here; f13ToF24Consecutive() covers those between.
static_assert(code(0x67) == KEY_KPEQUAL && code(0x68) == KEY_F13 && code(0x73) == KEY_F24);
static_assert(code(0x74) == KEY_OPEN && code(0x75) == KEY_HELP && code(0x76) == KEY_PROPS);
static_assert(code(0x77) == KEY_FRONT && code(0x78) == KEY_STOP && code(0x79) == KEY_AGAIN);
static_assert(code(0x7A) == KEY_UNDO && code(0x7B) == KEY_CUT && code(0x7C) == KEY_COPY);
// Mute and the volume keys also exist on the consumer page, where they yield the same codes 113,
// 115 and 114.
static_assert(code(0x7D) == KEY_PASTE && code(0x7E) == KEY_FIND && code(0x7F) == KEY_MUTE);
static_assert(code(0x80) == KEY_VOLUMEUP && code(0x81) == KEY_VOLUMEDOWN && code(0x85) == KEY_KPCOMMA);
static_assert(code(0x87) == KEY_RO && code(0x88) == KEY_KATAKANAHIRAGANA && code(0x89) == KEY_YEN);
static_assert(code(0x8A) == KEY_HENKAN && code(0x8B) == KEY_MUHENKAN && code(0x8C) == KEY_KPJPCOMMA);
static_assert(code(0x90) == KEY_HANGEUL && code(0x91) == KEY_HANJA && code(0x92) == KEY_KATAKANA);
static_assert(code(0x93) == KEY_HIRAGANA && code(0x94) == KEY_ZENKAKUHANKAKU);
static_assert(code(0xB6) == KEY_KPLEFTPAREN && code(0xB7) == KEY_KPRIGHTPAREN);
// The order matters beyond the codes: bit n of the modifier byte stands for usage 0xE0 + n, so bit
// 1 is 0xE1, left Shift.
static_assert(code(0xE0) == KEY_LEFTCTRL && code(0xE1) == KEY_LEFTSHIFT && code(0xE2) == KEY_LEFTALT);
static_assert(code(0xE3) == KEY_LEFTMETA && code(0xE4) == KEY_RIGHTCTRL && code(0xE5) == KEY_RIGHTSHIFT);
static_assert(code(0xE6) == KEY_RIGHTALT && code(0xE7) == KEY_RIGHTMETA);

// Compares each step with KEY_F13 + i; the last one, i = 11, is usage 0x73 and code 183 + 11 =
// 194.
constexpr bool f13ToF24Consecutive()
{
    for (int i = 0; i < 12; ++i) {
        if (code(0x68 + i) != KEY_F13 + i)
            return false;
    }
    return true;
}
static_assert(f13ToF24Consecutive());

constexpr bool usagesAscendAndAreUnique()
{
    for (std::size_t i = 1; i < kKeyboard.size(); ++i) {
        // Comparing neighbours is enough, since ascending order carries along the table. Equality
        // fails too, because the lookup returns the first match and a second entry would never be
        // reached. It also catches an array size larger than the list: the zero-filled entry after
        // 0xE7 would break the order.
        if (kKeyboard[i - 1].usage >= kKeyboard[i].usage)
            return false;
    }
    return true;
}
static_assert(usagesAscendAndAreUnique());

// Same -1 convention as code(), but for the consumer table, which is grouped by purpose and has no
// order to check.
constexpr int consumerCode(int usage)
{
    const auto key = consumerKey(usage);
    return key ? key->evdevCode : -1;
}
// These asserts pin the input codes alone, not the keysyms. Play/Pause and Play share a keysym yet
// keep separate codes, 164 and 207.
static_assert(consumerCode(0xCD) == KEY_PLAYPAUSE && consumerCode(0xB0) == KEY_PLAY);
static_assert(consumerCode(0xB1) == KEY_PAUSECD && consumerCode(0xB5) == KEY_NEXTSONG);
static_assert(consumerCode(0xB6) == KEY_PREVIOUSSONG && consumerCode(0xB7) == KEY_STOPCD);
static_assert(consumerCode(0xB3) == KEY_FASTFORWARD && consumerCode(0xB4) == KEY_REWIND);
static_assert(consumerCode(0xB2) == KEY_RECORD && consumerCode(0xB8) == KEY_EJECTCD);
static_assert(consumerCode(0xE2) == KEY_MUTE && consumerCode(0xE9) == KEY_VOLUMEUP);
static_assert(consumerCode(0xEA) == KEY_VOLUMEDOWN && consumerCode(0x6F) == KEY_BRIGHTNESSUP);
static_assert(consumerCode(0x70) == KEY_BRIGHTNESSDOWN && consumerCode(0x32) == KEY_SLEEP);
static_assert(consumerCode(0x183) == KEY_MEDIA && consumerCode(0x18A) == KEY_MAIL);
static_assert(consumerCode(0x192) == KEY_CALC && consumerCode(0x194) == KEY_COMPUTER);
static_assert(consumerCode(0x196) == KEY_WWW && consumerCode(0x221) == KEY_SEARCH);
static_assert(consumerCode(0x223) == KEY_HOMEPAGE && consumerCode(0x224) == KEY_BACK);
static_assert(consumerCode(0x225) == KEY_FORWARD && consumerCode(0x226) == KEY_STOP);
static_assert(consumerCode(0x227) == KEY_REFRESH && consumerCode(0x22A) == KEY_BOOKMARKS);

// Dereferencing an empty optional is not a constant expression, so removing a button stops the
// build as well. The X button numbers are not compared here; for button 2 the check sees 0x111,
// not X button 3.
static_assert(pointerButton(1)->evdevCode == BTN_LEFT && pointerButton(2)->evdevCode == BTN_RIGHT);
static_assert(pointerButton(3)->evdevCode == BTN_MIDDLE && pointerButton(4)->evdevCode == BTN_SIDE);
static_assert(pointerButton(5)->evdevCode == BTN_EXTRA);

} // namespace
} // namespace zentile::injector::keymap
