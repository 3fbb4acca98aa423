#pragma once

#include "injector/injector_logging.h"
#include "injector/layout_keymap.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zentile::injector {

// A native call that could not be carried out: unknown method, bad argument, unmapped
// usage, device error. The receiver swallows it; a backend raises it freely.
class NativeCallError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised by a backend constructor that cannot reach its device (no X display, no XTEST,
// /dev/uinput not writable). The factory catches it and tries the next backend.
class BackendUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Makes this desktop see synthetic keystrokes, media keys, pointer motion and clicks.
// Owned by the KeyInjectorService and used on the thread where it receives (the GUI's, or
// one of its own). Every call may fail by throwing (at once or on completion); the caller
// makes the next call only after the previous one completed.
// A backend may buffer the events of its calls until flush(): the receiver flushes once per
// datagram.
class NativeInjector
{
public:
    virtual ~NativeInjector() = default;

    // "xtest", "uinput", "unavailable", ...: shown in logs.
    virtual std::string_view name() const = 0;

    // `usage`: USB HID keyboard-page usage 1..255; `modifiers`: boot-keyboard modifier byte
    // (Ctrl 1, Shift 2, Alt 4, Win 8; right-hand keys in bits 4..7), held around the key.
    virtual QCoro::Task<> keyDown(int usage, int modifiers) = 0;
    // Same arguments as the matching keyDown.
    virtual QCoro::Task<> keyUp(int usage, int modifiers) = 0;
    // `usage`: USB HID consumer-page usage 1..65535 (media and system keys).
    virtual QCoro::Task<> consumerDown(int usage) = 0;
    virtual QCoro::Task<> consumerUp(int usage) = 0;
    // Relative pointer motion, -32768..32767 on each axis, in the backend's pointer units.
    virtual QCoro::Task<> mouseMove(int dx, int dy) = 0;
    // `button`: 1 left, 2 right, 3 middle, 4 back, 5 forward; other numbers fail.
    virtual QCoro::Task<> mouseButton(int button, bool down) = 0;

    // Sends what the calls since the last flush buffered. Never throws.
    virtual void flush() {}

    // Whether key calls may, as things stand, be taken at once: a backend with nothing to
    // wait for before its events or for their delivery (XTest, an open uinput device) says
    // true, and then keyDownNow()/keyUpNow() do what keyDown()/keyUp() do, done (or thrown)
    // when they return, with no task made. The busiest path uses them. Others refuse them.
    virtual bool keyCallsAreImmediate() const { return false; }
    virtual void keyDownNow(int usage, int modifiers);
    virtual void keyUpNow(int usage, int modifiers);

    // How keys are read from now on (Characters by default). Keys already down are released
    // as they were pressed.
    virtual void setKeyMode(KeyMode mode) { static_cast<void>(mode); }
    // The desktop layout keys are typed on, as the status line names it ("de"); empty when
    // the backend does not know it (the desktop applies its own).
    virtual std::string layoutLabel() const { return {}; }
    // Called, from the event loop, after layoutLabel() changed.
    using LayoutHandler = std::function<void()>;
    virtual void setLayoutHandler(LayoutHandler handler) { static_cast<void>(handler); }

    // How a backend stops working for good after it was opened.
    enum class Loss {
        Closed,  // the system ended it, or it could not be set up
        Refused, // the user refused permission
        Stopped, // the desktop stopped a session that was running (the user pressed stop)
    };
    using LossHandler = std::function<void(Loss loss, const std::string &reason)>;
    // Called, from the event loop and never from within a call, when this backend stops
    // working for good; the handler may destroy the backend. Backends that cannot be lost
    // ignore it.
    virtual void setLossHandler(LossHandler handler) { static_cast<void>(handler); }

    // Where a backend that needs the desktop's permission stands.
    enum class Permission {
        NotNeeded, // X server, uinput: nothing to ask
        NotAsked,  // nobody needed it yet
        Asking,    // the desktop is asking the user
        Granted,   // input reaches the desktop
    };
    virtual Permission permission() const { return Permission::NotNeeded; }
    // Gets ready to inject: a backend that needs the desktop's permission asks for it now
    // (a phone linked, or the user chose to allow again), once per backend. Others ignore it.
    virtual void prepare() {}
    // Presses (keys, media keys, buttons) dropped because the desktop was still asking.
    virtual int droppedWhileAsking() const { return 0; }
    // Called from the event loop after permission() or droppedWhileAsking() changed.
    using ChangeHandler = std::function<void()>;
    virtual void setChangeHandler(ChangeHandler handler) { static_cast<void>(handler); }

protected:
    NativeInjector() = default;
    NativeInjector(const NativeInjector &) = delete;
    NativeInjector &operator=(const NativeInjector &) = delete;
};

} // namespace zentile::injector
