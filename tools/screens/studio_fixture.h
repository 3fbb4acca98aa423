#pragma once

// Helpers for scenes that show the studio with its real services: a state container on
// loopback with an ephemeral link port, no native injection, the secret in the scene's
// scratch folder, and a simulated phone linked with the payload's port and secret.

#include "scene_registry.h"

#include "state/state_overrides.h"
#include "phone_sim/phone_simulator.h"
#include "state/providers.h"
#include "ui/shell/zentile_studio_app.h"

#include <QSize>

#include <optional>
#include <vector>

namespace zentile::state {
class LayersController;
}

namespace zentile::screens {

// The container for one scene, kept by the context. `accessibilityTrusted` false shows the
// notice; `interfaces` replaces the machine's network interfaces for the pairing address;
// the options pin the link's and the receiver's ports (default: any free one on loopback).
state::StateContainer &makeSceneState(SceneContext &context, bool accessibilityTrusted = true,
                                      link::pairing::InterfaceLister interfaces = {},
                                      std::optional<link::LinkServer::Options> linkOptions = {},
                                      std::optional<injector::KeyInjectorService::Options> receiverOptions = {});

// Presets of the simulated phone plus a custom layer and a modified preset; "Function keys" hidden.
std::vector<tools::PhoneSimulator::Layer> sampleLayers();

// Waits for the link server to listen, then links a simulated phone (kept by the context)
// holding `layers`. Returns nullptr when the phone could not link.
tools::PhoneSimulator *linkScenePhone(SceneContext &context, state::StateContainer &state,
                                      std::vector<tools::PhoneSimulator::Layer> layers = sampleLayers(),
                                      const QString &deviceName = QStringLiteral("Pixel 8"));

// The main window's default and minimum sizes, at which scenes are drawn.
inline constexpr QSize kWindowSize(1280, 820);
inline constexpr QSize kMinimumWindowSize(880, 600);

// The whole main window on a scene state, with a simulated phone linked that holds `layers`;
// both empty when the phone could not link. Returns once the sidebar lists the layers.
struct LinkedWindow
{
    std::unique_ptr<ui::ZentileStudioApp> window;
    tools::PhoneSimulator *phone = nullptr;
};
LinkedWindow linkedWindow(SceneContext &context, std::vector<tools::PhoneSimulator::Layer> layers = sampleLayers(),
                          std::optional<link::LinkServer::Options> linkOptions = {});
// The shell of a window linkedWindow() made.
ui::AppShell &shellOf(QWidget &window);

// A layers controller on a link server that nobody links to, kept by the context: what an
// editor screen needs when no phone takes part.
state::LayersController &idleLayers(SceneContext &context);

} // namespace zentile::screens
