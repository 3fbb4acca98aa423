#pragma once

#include "injector/hid_keymap.h"
#include "injector/native_injector.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace zentile::injector {

// Common ground of the backends that press keys by Linux input code (XTest, uinput): checks
// the arguments, turns a phone key into a stroke (strokeFor(): by position, or the character
// it shows found on the backend's layout), and applies the stroke's modifier keys around the
// key. A modifier key is pressed before the first key that needs it and released after the
// last one: one count per modifier key, so two held keys sharing Shift release it only when
// both are up. A key press that fails releases the modifiers it took, so a refused key leaves
// no modifier down. A key is released as it was pressed, whatever the mode or the layout
// became meanwhile. A backend only turns single events into native ones; a call completes
// once its events were delivered (see delivered()), pointer motion excepted. The receiver's thread.
class KeyCodeInjector : public NativeInjector
{
public:
    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> keyUp(int usage, int modifiers) override;
    // True unless the backend waits in ready() or delivered() (see there).
    bool keyCallsAreImmediate() const override { return true; }
    void keyDownNow(int usage, int modifiers) override;
    void keyUpNow(int usage, int modifiers) override;
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> consumerUp(int usage) override;
    QCoro::Task<> mouseMove(int dx, int dy) override;
    QCoro::Task<> mouseButton(int button, bool down) override;

    // Ends a batch of calls: sends the buffered events.
    void flush() override = 0;

    // How many pressed keys currently keep modifier bit `bit` (0..7) down.
    int modifierHolds(int bit) const;
    // How many pressed keys currently keep the modifier key `evdevCode` (AltGr, ...) down.
    int modifierKeyHolds(int evdevCode) const;

    void setKeyMode(KeyMode mode) override { m_mode = mode; }
    KeyMode keyMode() const { return m_mode; }
    std::string layoutLabel() const override;
    void setLayoutHandler(LayoutHandler handler) override { m_layoutHandler = std::move(handler); }
    // What keyDown(usage, modifiers) presses now; nullopt for a usage out of range.
    std::optional<KeyStroke> strokeFor(int usage, int modifiers);

protected:
    KeyCodeInjector() = default;

    // Awaited before the events of every call; a device may have to come up first. A
    // backend that overrides this or delivered() says in keyCallsAreImmediate() when the
    // key calls may skip both.
    virtual QCoro::Task<> ready();
    // Awaited after the events of every call but a pointer motion: a backend whose events
    // are answered later (the desktop portal) completes once the desktop has taken them,
    // and throws NativeCallError when it refused one. The others have nothing to wait for.
    virtual QCoro::Task<> delivered();
    // Single native events; each throws NativeCallError when the system refuses it.
    virtual void sendKey(int evdevCode, bool down) = 0;
    virtual void sendConsumer(const keymap::ConsumerKey &key, bool down) = 0;
    virtual void sendMotion(int dx, int dy) = 0;
    virtual void sendButton(const keymap::PointerButton &button, bool down) = 0;
    // The desktop's layout for character mode; nullptr: keys go by position. Characters it
    // lacks go to sendCharacter().
    virtual const LayoutKeymap *layout() { return nullptr; }
    // Types a character that has no key on layout(): the default refuses it.
    virtual void sendCharacter(std::uint32_t keysym, bool down);
    // For backends: layoutLabel() changed. Tells the layout handler.
    void layoutChanged();

private:
    void holdModifier(int evdevCode);
    void releaseModifier(int evdevCode);
    void pressKey(const KeyStroke &stroke, bool down);
    // The checks every key call makes first; throws NativeCallError.
    static void checkKey(int usage, int modifiers);
    // The events of a key press: its modifier keys (recorded in `taken` as each goes down),
    // then the key, with other modifiers that would change its character lifted around it.
    void sendPress(const KeyStroke &stroke, ModifierKeys &taken);
    // Lets go of the modifier keys a failed press took; never throws.
    void rollBack(const ModifierKeys &taken);
    // The events of a key release, as the key was pressed: the key, then its modifier keys,
    // all of them even when one fails; throws the first failure afterwards.
    void sendRelease(int usage, int modifiers);

    static constexpr int kMaxKeyCode = 0x300;
    std::array<int, kMaxKeyCode> m_modifierHolds{}; // by Linux input code
    std::vector<int> m_downModifiers;               // the modifier keys now down, in press order
    KeyMode m_mode = KeyMode::Characters;
    // What each held phone key (usage + modifiers * 65536) pressed.
    std::unordered_map<int, KeyStroke> m_pressed;
    LayoutHandler m_layoutHandler;
};

} // namespace zentile::injector
