#pragma once

// Where the main window is: what its content area shows, or the page pushed above it. The
// shell works out one Route from its state and hosts the screen registered for it.

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"

#include <QString>

#include <optional>
#include <variant>

namespace zentile::ui {

// "Select a layer from the sidebar": nothing is selected.
struct HintRoute
{};

// The pairing view; "Back to layers" only while a phone is linked.
struct PairingRoute
{
    bool canGoBack = false;
};

// The preview pane of the selected layer; a new revision (every refresh of the shell) fetches
// the layer again.
struct LayerPreviewRoute
{
    state::LayerSummary layer;
    int revision = 0;
};

// The editor, a page of its own above the window, on a fetched layer or on a new one.
struct EditorRoute
{
    std::optional<domain::LayerDefinition> layer;
};

using Route = std::variant<HintRoute, PairingRoute, LayerPreviewRoute, EditorRoute>;

// Whether `next` keeps the screen made for `current` (which then takes the new route) rather
// than replacing it: the same kind of route and, for a layer preview, the same layer.
bool keepsScreen(const Route &current, const Route &next);

} // namespace zentile::ui
