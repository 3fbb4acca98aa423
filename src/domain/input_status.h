#pragma once

#include <string>

namespace zentile::domain {

// How far the studio's input reaches on this desktop, as the injector's backend factory found
// it and as it changes later (the desktop closed the portal session, the user refused it).
// A plain value here so that the screens show it without seeing the injector.
struct InputStatus {
    enum class Kind {
        Full,        // uinput, the desktop portal, or XTest in an X11 session
        Partial,     // XTest into Xwayland: X11 programs only
        Unavailable, // nothing reaches the desktop
        Refused,     // the user refused the desktop portal's permission
        Waiting,     // the desktop is asking the user for the portal's permission
        Stopped,     // the desktop stopped the portal's session; the fallback carries input
    };

    Kind kind = Kind::Unavailable;
    // The backend in use: "xtest", "uinput", "portal" or "unavailable".
    std::string backend = "unavailable";
    // Why the better backends were not used, "; "-separated; empty when none was skipped.
    std::string reason;
    // Presses from the phone dropped while the desktop was asking (Waiting only).
    int dropped = 0;
    // The desktop layout characters are typed on ("de", "fr(azerty)"); empty when the backend
    // does not pick keys by layout.
    std::string layout{};

    bool operator==(const InputStatus &) const = default;
};

} // namespace zentile::domain
