#pragma once

#include "injector/native_injector.h"

#include <memory>

namespace zentile::injector {

// Picks the injection backend for this session and logs the choice:
// X11 (XTest) when a display is reachable, else uinput when /dev/uinput is writable,
// else a backend whose every call fails, with one log line saying how to enable injection.
// In a Wayland session uinput is tried before X11, since XTest there reaches X clients only.
// Never throws.
std::unique_ptr<NativeInjector> createNativeInjector();

} // namespace zentile::injector
