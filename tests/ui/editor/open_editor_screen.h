#pragma once

// Opens an editor screen on `layer` (none: a new layer) at 1200×800 and waits until its
// window is shown; null when it never is. `atOrigin` places it at the screen's top left, for
// tests that move the real pointer.

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_screen.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <optional>

namespace zentile::testing {

inline std::unique_ptr<ui::EditorScreen> openEditorScreen(state::LayersController &layers,
                                                          std::optional<domain::LayerDefinition> layer,
                                                          bool atOrigin = false)
{
    auto screen = std::make_unique<ui::EditorScreen>(layers, std::move(layer));
    if (atOrigin)
        screen->move(0, 0);
    screen->resize(1200, 800);
    screen->show();
    if (!QTest::qWaitForWindowExposed(screen.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return screen;
}

} // namespace zentile::testing
