#pragma once

#include "injector/key_code_injector.h"

#include <memory>

namespace zentile::injector {

// Injects through the X server's XTEST extension on a connection of its own. By position, a
// key is Linux input code + 8, the X keycode of the same key (the evdev keycodes every
// current X server uses), checked against the server's keymap. In character mode characters
// are found on the server's XKB keymap (read once, and again when it or the active layout
// changes); a character the layout lacks is lent a keycode with no key on it, which gets its
// emptiness back a moment after the key went up, and at the latest when the injector goes.
// Media keys go through their XF86 keysyms.
// Pointer buttons: 1 left, 2 right, 3 middle, 4 back, 5 forward. Motion is relative, in
// screen pixels. The receiver's thread.
class XTestInjector final : public KeyCodeInjector
{
public:
    // Connects to $DISPLAY (or `displayName`); throws BackendUnavailable when there is no
    // display or it lacks XTEST.
    explicit XTestInjector(const char *displayName = nullptr);
    ~XTestInjector() override;

    std::string_view name() const override { return "xtest"; }
    // Sends the buffered requests; events the server sent meanwhile are read only when its
    // socket is readable.
    void flush() override;

protected:
    void sendKey(int evdevCode, bool down) override;
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override;
    void sendMotion(int dx, int dy) override;
    void sendButton(const keymap::PointerButton &button, bool down) override;
    const LayoutKeymap *layout() override;
    void sendCharacter(std::uint32_t keysym, bool down) override;

private:
    struct Connection; // XCB state, kept out of this header
    std::unique_ptr<Connection> m_x;
};

} // namespace zentile::injector
