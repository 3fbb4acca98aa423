/*
 * Turns phone key calls into single native events, with one hold count per modifier key so that
 * several strokes can share it. A press goes through checkKey(), strokeFor() and sendPress(), and
 * its stroke is then kept in m_pressed; a release takes that stroke back out in sendRelease(). The
 * coroutine calls await ready() before their events and, except for pointer motion, delivered()
 * after them, while the Now variants skip both waits.
 */
#include "injector/key_code_injector.h"

#include <exception>
#include <string>

namespace zentile::injector {

namespace {

std::string hex(int value)
{
    return "0x" + QString::number(value, 16).toStdString();
}

void checkUsage(int usage)
{
    // Zero is refused here; in a keyboard report it marks an empty slot, which keyCallsFor()
    // skips.
    if (usage < 1 || usage > 255)
        throw NativeCallError("keyboard usage out of range: " + std::to_string(usage));
}

void checkModifiers(int modifiers)
{
    if (modifiers < 0 || modifiers > 255)
        throw NativeCallError("modifier byte out of range: " + std::to_string(modifiers));
}

keymap::ConsumerKey consumerKeyFor(int usage)
{
    if (usage < 1 || usage > 65535)
        throw NativeCallError("consumer usage out of range: " + std::to_string(usage));
    const auto key = keymap::consumerKey(usage);
    if (!key)
        throw NativeCallError("no media key for consumer usage " + hex(usage));
    return *key;
}

} // namespace

QCoro::Task<> KeyCodeInjector::ready()
{
    co_return;
}

QCoro::Task<> KeyCodeInjector::delivered()
{
    co_return;
}

int KeyCodeInjector::modifierHolds(int bit) const
{
    // The code is dereferenced unchecked, so each of the kModifierCount usages from
    // kFirstModifierUsage on must have one in the keymap.
    return bit >= 0 && bit < keymap::kModifierCount
        ? modifierKeyHolds(*keymap::evdevCodeForUsage(keymap::kFirstModifierUsage + bit))
        : 0;
}

int KeyCodeInjector::modifierKeyHolds(int evdevCode) const
{
    return evdevCode >= 0 && evdevCode < kMaxKeyCode ? m_modifierHolds[std::size_t(evdevCode)] : 0;
}

std::string KeyCodeInjector::layoutLabel() const
{
    // layout() may rebuild its table; the label is that of the table in use.
    const LayoutKeymap *current = const_cast<KeyCodeInjector *>(this)->layout();
    return current ? current->label() : std::string();
}

void KeyCodeInjector::layoutChanged()
{
    if (m_layoutHandler)
        m_layoutHandler();
}

std::optional<KeyStroke> KeyCodeInjector::strokeFor(int usage, int modifiers)
{
    if (usage < 1 || usage > 255)
        return std::nullopt;
    // The layout is asked for only in character mode, since layout() may rebuild its table; a null
    // layout makes keys go by position.
    return injector::strokeFor(usage, modifiers, m_mode, m_mode == KeyMode::Characters ? layout() : nullptr);
}

void KeyCodeInjector::sendCharacter(std::uint32_t keysym, bool down)
{
    static_cast<void>(down);
    throw NativeCallError("the desktop's layout has no key for the character " + hex(int(keysym)));
}

void KeyCodeInjector::holdModifier(int evdevCode)
{
    int &holds = m_modifierHolds[std::size_t(evdevCode)];
    // With two strokes sharing Shift, the first sends the event and takes the count from 0 to 1,
    // the second only raises it to 2. If sendKey() throws, neither count nor list has changed.
    if (holds == 0) {
        sendKey(evdevCode, true);
        m_downModifiers.push_back(evdevCode);
    }
    ++holds; // only once the key is down
}

void KeyCodeInjector::releaseModifier(int evdevCode)
{
    int &holds = m_modifierHolds[std::size_t(evdevCode)];
    if (holds == 0)
        return; // never pressed by us (its keyDown failed): nothing to release
    // Count and list are updated before the event, so they show the key as released even when
    // sendKey() throws. From 2 to 1 nothing is sent.
    if (--holds == 0) {
        std::erase(m_downModifiers, evdevCode);
        sendKey(evdevCode, false);
    }
}

void KeyCodeInjector::pressKey(const KeyStroke &stroke, bool down)
{
    // A modifier sent as a key shares the count with the modifiers of other strokes.
    if (stroke.isModifierKey) {
        if (down)
            holdModifier(stroke.evdevCode);
        else
            releaseModifier(stroke.evdevCode);
    } else if (stroke.evdevCode != 0) {
        // Code 0 means the stroke has no key of its own, so its character goes out by keysym.
        sendKey(stroke.evdevCode, down);
    } else {
        sendCharacter(stroke.keysym, down);
    }
}

void KeyCodeInjector::checkKey(int usage, int modifiers)
{
    checkUsage(usage);
    checkModifiers(modifiers);
    // A usage can be in range and still have no key, so this is checked separately, in character
    // mode too.
    if (!keymap::evdevCodeForUsage(usage))
        throw NativeCallError("no key for keyboard usage " + hex(usage));
}

void KeyCodeInjector::sendPress(const KeyStroke &stroke, ModifierKeys &taken)
{
    for (int i = 0; i < stroke.modifiers.count; ++i) {
        holdModifier(stroke.modifiers.codes[std::size_t(i)]);
        // Added only after holdModifier() returned, so a rollback never lowers a count this press
        // did not raise.
        taken.add(stroke.modifiers.codes[std::size_t(i)]);
    }
    // A character comes out as the layout has it only with its own modifiers: AltGr or
    // Shift held for another character still down goes up around its press.
    ModifierKeys others;
    if (stroke.keysym != 0) {
        for (int code : m_downModifiers) {
            if (!stroke.modifiers.contains(code))
                others.add(code);
        }
    }
    // Sent directly rather than through releaseModifier(): these keys are still held for other
    // strokes, so their counts and list entries must stay.
    for (int i = 0; i < others.count; ++i)
        sendKey(others.codes[std::size_t(i)], false);
    std::exception_ptr keyFailure;
    try {
        pressKey(stroke, true);
    } catch (...) {
        // Kept until the lifted modifiers are down again; leaving at once would have them up while
        // their counts say held.
        keyFailure = std::current_exception();
    }
    for (int i = others.count - 1; i >= 0; --i)
        sendKey(others.codes[std::size_t(i)], true);
    if (keyFailure)
        std::rethrow_exception(keyFailure);
}

void KeyCodeInjector::rollBack(const ModifierKeys &taken)
{
    for (int i = taken.count - 1; i >= 0; --i) {
        try {
            releaseModifier(taken.codes[std::size_t(i)]);
        } catch (...) {
            // The count is down already; the device refuses every event now.
        }
    }
}

void KeyCodeInjector::sendRelease(int usage, int modifiers)
{
    // Released as it was pressed; a key whose press failed is released as it would go down now.
    KeyStroke stroke;
    // The usage stays below 65536, so the sum is unique for each pair: usage 4 with modifiers 2
    // gives 131076.
    if (const auto pressed = m_pressed.find(usage + modifiers * 65536); pressed != m_pressed.end()) {
        stroke = pressed->second;
        // Erased before any event is sent, so a release that fails leaves no stale stroke behind.
        m_pressed.erase(pressed);
    } else {
        stroke = *strokeFor(usage, modifiers);
    }
    // The modifiers go up even when the key itself cannot.
    std::exception_ptr keyFailure;
    try {
        pressKey(stroke, false);
    } catch (...) {
        keyFailure = std::current_exception();
    }
    std::exception_ptr modifierFailure;
    for (int i = stroke.modifiers.count - 1; i >= 0; --i) {
        try {
            releaseModifier(stroke.modifiers.codes[std::size_t(i)]);
        } catch (...) {
            if (!modifierFailure)
                modifierFailure = std::current_exception();
        }
    }
    if (keyFailure)
        std::rethrow_exception(keyFailure);
    if (modifierFailure)
        std::rethrow_exception(modifierFailure);
}

QCoro::Task<> KeyCodeInjector::keyDown(int usage, int modifiers)
{
    checkKey(usage, modifiers);
    co_await ready();
    // Worked out after ready(), so it follows the mode and layout in force once the wait is over.
    const KeyStroke stroke = *strokeFor(usage, modifiers);
    // The modifier keys this press took, released again when the press fails.
    ModifierKeys taken;
    std::exception_ptr failure;
    try {
        sendPress(stroke, taken);
    } catch (...) {
        // A handler cannot contain co_await, so the exception is stored and the clean-up, which
        // waits, happens below.
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            co_await delivered();
            m_pressed[usage + modifiers * 65536] = stroke;
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The releases may sit in the backend's buffer, hence the flush before waiting. The caller
    // gets the first failure, not one from this clean-up.
    rollBack(taken);
    flush();
    try {
        co_await delivered();
    } catch (...) {
        // As above: what the device refuses now, it never took.
    }
    std::rethrow_exception(failure);
}

void KeyCodeInjector::keyDownNow(int usage, int modifiers)
{
    checkKey(usage, modifiers);
    const KeyStroke stroke = *strokeFor(usage, modifiers);
    ModifierKeys taken;
    try {
        sendPress(stroke, taken);
    } catch (...) {
        rollBack(taken);
        flush();
        throw;
    }
    // Success does not flush; that is left to the caller, as applyReportNow() does after its last
    // key.
    m_pressed[usage + modifiers * 65536] = stroke;
}

QCoro::Task<> KeyCodeInjector::keyUp(int usage, int modifiers)
{
    checkKey(usage, modifiers);
    co_await ready();
    std::exception_ptr failure;
    try {
        sendRelease(usage, modifiers);
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited even after a failed release, because other events of the same release may have gone
    // out. The sending failure is reported first.
    std::exception_ptr deliveryFailure;
    try {
        co_await delivered();
    } catch (...) {
        deliveryFailure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (deliveryFailure)
        std::rethrow_exception(deliveryFailure);
}

void KeyCodeInjector::keyUpNow(int usage, int modifiers)
{
    checkKey(usage, modifiers);
    sendRelease(usage, modifiers);
}

QCoro::Task<> KeyCodeInjector::consumerDown(int usage)
{
    // Looked up before the wait, so an unknown usage is refused without waiting for a device.
    const keymap::ConsumerKey key = consumerKeyFor(usage);
    co_await ready();
    sendConsumer(key, true);
    co_await delivered();
}

QCoro::Task<> KeyCodeInjector::consumerUp(int usage)
{
    const keymap::ConsumerKey key = consumerKeyFor(usage);
    co_await ready();
    sendConsumer(key, false);
    co_await delivered();
}

QCoro::Task<> KeyCodeInjector::mouseMove(int dx, int dy)
{
    // The limits are those of a signed 16-bit number, applied to each axis separately.
    if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767)
        throw NativeCallError("pointer motion out of range");
    co_await ready();
    sendMotion(dx, dy);
}

QCoro::Task<> KeyCodeInjector::mouseButton(int button, bool down)
{
    const auto entry = keymap::pointerButton(button);
    if (!entry)
        throw NativeCallError("no pointer button " + std::to_string(button));
    co_await ready();
    sendButton(*entry, down);
    co_await delivered();
}

} // namespace zentile::injector
