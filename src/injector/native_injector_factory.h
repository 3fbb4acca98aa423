#pragma once

#include "injector/input_status.h"
#include "injector/native_injector.h"
#include "injector/portal_injector.h"

#include <functional>
#include <memory>
#include <string>

namespace zentile::injector {

enum class SessionType { X11, Wayland, Unknown };

// What the backend factory asks of this session: the session type, and how to open each
// backend (each opener throws BackendUnavailable with the reason it cannot). The system's
// own is system(); tests put fakes in.
struct InputEnvironment {
    std::function<SessionType()> sessionType;
    std::function<std::unique_ptr<NativeInjector>()> openUinput; // /dev/uinput opens
    std::function<std::unique_ptr<NativeInjector>()> openPortal; // a desktop portal on the session bus
    std::function<std::unique_ptr<NativeInjector>()> openXTest;  // an X display with XTEST

    // This process's session: XDG_SESSION_TYPE, WAYLAND_DISPLAY and DISPLAY; the portal on
    // the session bus, keeping its restore token in `tokens`.
    static InputEnvironment system(PortalTokenStore tokens = {});
};

// A backend and how far it reaches.
struct InputBackendChoice {
    std::unique_ptr<NativeInjector> injector; // never null: "unavailable" at worst
    InputStatus status;
};

// Picks the backend for the session, in this order, and logs the choice and the reason for
// each backend it skipped:
//  - X11 session (or unknown): XTest; else uinput; else unavailable.
//  - Wayland session: uinput; else the desktop portal (unless `withPortal` is false); else
//    XTest into Xwayland, marked partial; else unavailable.
// Never throws.
InputBackendChoice chooseInputBackend(const InputEnvironment &environment, bool withPortal = true);

// The injector for this desktop session (a SessionInjector over InputEnvironment::system()).
std::unique_ptr<NativeInjector> createNativeInjector(PortalTokenStore tokens = {});

} // namespace zentile::injector
