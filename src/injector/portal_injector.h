#pragma once

#include "injector/key_code_injector.h"

#include <QDBusConnection>
#include <QString>

#include <functional>

namespace zentile::injector {

// Where the desktop portal's restore token is kept between runs, so that the user consents
// once rather than at every start; the state container wires it to the settings. Either
// callable may be empty.
struct PortalTokenStore {
    std::function<QString()> load;
    std::function<void(const QString &token)> store;
};

// Injects through the desktop's remote-input portal (org.freedesktop.portal.RemoteDesktop
// on the session bus), the way into a Wayland desktop without /dev/uinput: one remote
// desktop session with a keyboard and a pointer, which the desktop starts only once the
// user allowed it. In character mode a character key goes in as the keysym of what it shows
// (NotifyKeyboardKeysym), which the desktop types on its own layout; other keys, and every
// key in key-position mode, go in as Linux input codes. The session is asked for by prepare() (a phone linked), not on
// construction, and kept for the injector's life. Keys go in as Linux input codes, so the
// desktop's layout applies; motion is relative, in the desktop's pointer units; buttons are
// BTN_LEFT, BTN_RIGHT, ... .
//
// The portal forwards calls in the order it answers them, not in the order they came: so
// one Notify call is in flight at a time, the next one going out when the previous one was
// answered. Calls wait in an ordered outbox; a pointer motion queued behind another one
// that has not gone out yet is merged into it (dx and dy summed), keys and buttons never
// are. A call completes once the desktop answered its events; one it refused fails (and
// the key press that needed it rolls back). Until the session has started every call
// fails, counted as dropped while the desktop asks. When the portal version allows it, the
// session asks to be kept (persist_mode 2) and the restore token goes to the token store.
// The receiver's thread.
class PortalInjector final : public KeyCodeInjector
{
public:
    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *kInterface = "org.freedesktop.portal.RemoteDesktop";

    // Throws BackendUnavailable when `bus` is not connected or has no portal service (running
    // or activatable). Asks nothing yet: see prepare().
    explicit PortalInjector(QDBusConnection bus, PortalTokenStore tokens = {});
    ~PortalInjector() override;

    std::string_view name() const override { return "portal"; }
    // Whether the desktop has started the session (the user allowed it).
    bool isStarted() const;
    void flush() override {}
    void setLossHandler(LossHandler handler) override;
    Permission permission() const override;
    // Creates the session (the desktop may ask the user); later calls do nothing.
    void prepare() override;
    int droppedWhileAsking() const override;
    void setChangeHandler(ChangeHandler handler) override;

    QCoro::Task<> keyDown(int usage, int modifiers) override;
    QCoro::Task<> consumerDown(int usage) override;
    QCoro::Task<> mouseButton(int button, bool down) override;

    // Turns the wheel by whole steps: axis 0 vertical, 1 horizontal; through the same
    // ordered outbox, completing once the desktop answered.
    QCoro::Task<> scroll(int axis, int steps);
    // Notify calls sent or waiting that the desktop has not answered yet.
    int unanswered() const;
    // Every call waits for the desktop's answer.
    bool keyCallsAreImmediate() const override { return false; }

protected:
    QCoro::Task<> ready() override;
    QCoro::Task<> delivered() override;
    void sendKey(int evdevCode, bool down) override;
    void sendConsumer(const keymap::ConsumerKey &key, bool down) override;
    void sendMotion(int dx, int dy) override;
    void sendButton(const keymap::PointerButton &button, bool down) override;
    // Characters go to the desktop as keysyms: it applies its own layout.
    const LayoutKeymap *layout() override { return &m_keysymsOnly; }
    void sendCharacter(std::uint32_t keysym, bool down) override;

private:
    // Counts a press that arrives while the desktop is still asking (it will fail in ready()).
    void countIfAsking();

    class Session; // the D-Bus conversation, a QObject kept out of this header
    Session *m_session; // deleted later: a portal signal may be what ends this injector
    LayoutKeymap m_keysymsOnly{std::string()}; // no character has a key: all go as keysyms
};

} // namespace zentile::injector
