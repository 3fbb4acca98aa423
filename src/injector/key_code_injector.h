#pragma once

#include "injector/hid_keymap.h"
#include "injector/native_injector.h"

#include <array>

namespace zentile::injector {

// Common ground of the backends that press keys by Linux input code (XTest, uinput): checks
// the arguments, maps usages through the keymap, and applies the modifier byte around a key.
// A modifier key is pressed before the first key that needs it and released after the last
// one: one count per modifier, so two held keys sharing Shift release it only when both are
// up. A key press that fails releases the modifiers it took, so a refused key leaves no
// modifier down. A backend only turns single events into native ones; a call completes once
// its events were delivered (see delivered()), pointer motion excepted. GUI thread.
class KeyCodeInjector : public NativeInjector
{
public:
    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> keyUp(int usage, int modifiers) override;
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> consumerUp(int usage) override;
    QCoro::Task<> mouseMove(int dx, int dy) override;
    QCoro::Task<> mouseButton(int button, bool down) override;

    // Ends a batch of calls: sends the buffered events.
    void flush() override = 0;

    // How many pressed keys currently keep modifier bit `bit` (0..7) down.
    int modifierHolds(int bit) const;

protected:
    KeyCodeInjector() = default;

    // Awaited before the events of every call; a device may have to come up first.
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

private:
    void holdModifier(int bit);
    void releaseModifier(int bit);

    std::array<int, keymap::kModifierCount> m_modifierHolds{};
};

} // namespace zentile::injector
