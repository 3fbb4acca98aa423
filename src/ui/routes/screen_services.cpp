/*
 * Collects a screen's services from the state container; the two callbacks capture the container
 * by reference and consult it when called, not here.
 */
#include "ui/routes/screen_services.h"

#include "state/providers.h"

namespace zentile::ui {

ScreenServices ScreenServices::of(state::StateContainer &state)
{
    return ScreenServices{
        state.inputStatusProvider(),
        state.connectionProvider(),
        state.layersProvider(),
        state.accessibilityTrustedProvider(),
        state.pairingAddressProvider(),
        [&state]() -> state::InputController * { return state.hasInjector() ? &state.inputProvider() : nullptr; },
        [&state] { return state.requestAccessibilityAccess(); },
    };
}

} // namespace zentile::ui
