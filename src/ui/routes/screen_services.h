#pragma once

// What the shell hands the screens it hosts: the services they may use, references into the
// state container (which outlives every screen), and the shell's own moves. A screen's
// registration gives the screen the few of them it uses.

#include <QCoroTask>
#include <QString>

#include <functional>

namespace zentile::state {
class AccessibilityState;
class InputController;
class InputStatusState;
class LayersController;
class LinkController;
class PairingAddressState;
class StateContainer;
} // namespace zentile::state

namespace zentile::ui {

// In the order of creation: of() makes each service that is not there yet.
struct ScreenServices
{
    state::InputStatusState &inputStatus;
    state::LinkController &link; // creating it starts the link server
    state::LayersController &layers;
    state::AccessibilityState &accessibility;
    state::PairingAddressState &pairingAddress;
    // The report receiver as the screens see it; null until the studio's start-up made it
    // (a screen never creates it).
    std::function<state::InputController *()> receiver;
    // "Allow again": asks the desktop again to let the studio inject input.
    std::function<QCoro::Task<>()> requestInputAccess;

    static ScreenServices of(state::StateContainer &state);
};

// The shell's moves a screen may make. Each is safe to call after the shell has gone (it
// then does nothing).
struct ShellMoves
{
    // Fetches the layer and opens the editor on it; completes once the editor is open and
    // fails as the fetch fails.
    std::function<QCoro::Task<>(QString layerId)> edit;
    std::function<void()> refresh;        // reloads the list (and with it the preview)
    std::function<void()> clearSelection; // the selected layer is gone
    std::function<void()> back;           // from the pairing view to the layers
};

// What one screen is made with.
struct ScreenContext
{
    const ScreenServices &services;
    const ShellMoves &moves;
    // For a page: leaves it (the shell then removes it). Empty for the content area.
    std::function<void()> close;
};

} // namespace zentile::ui
