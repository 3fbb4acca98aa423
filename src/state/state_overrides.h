#pragma once

// What tests and tools change in the state container; the studio itself sets only the
// receiver's options (where it listens, and its own thread).
// Apart from providers.h because it names the receiver's and the link server's options,
// which the screens never see.

#include "injector/key_injector.h"
#include "injector/native_injector_factory.h"
#include "link/link_server.h"
#include "link/pairing.h"
#include "state/providers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zentile::state {

struct StateOverrides
{
    std::optional<injector::KeyInjectorService::Options> injectorOptions;
    // Builds the native injection backend, taken as reaching everything; empty: the session's
    // own choice (XTest, uinput, the desktop portal, ...) over `inputEnvironment`.
    std::function<std::unique_ptr<injector::NativeInjector>()> nativeInjectorFactory;
    // The session the backend choice probes; empty: this process's own.
    std::optional<injector::InputEnvironment> inputEnvironment;
    std::optional<link::LinkServer::Options> linkServerOptions;
    // Pins the accessibility state to this value; empty: it follows the input status.
    std::optional<bool> accessibilityTrusted;
    // The settings file; empty: AppSettings::defaultFilePath().
    std::optional<QString> settingsFilePath;
    // Lists the network interfaces for the pairing address; empty: the machine's own.
    link::pairing::InterfaceLister interfaceLister;
};

} // namespace zentile::state
