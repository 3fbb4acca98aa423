#pragma once

// The layer editor's state, apart from any widget, in three parts: the document (name, grid
// size, widgets, undo), the interaction (selection, drag and hover, clipboard) and the push
// (confirmation, notices, the push itself). Owned by EditorScreen; GUI thread.

#include "domain/layers/layer_definition.h"
#include "ui/editor/editor_document.h"
#include "ui/editor/editor_interaction.h"
#include "ui/editor/editor_push.h"

#include <optional>

namespace zentile::state {
class LayersController;
}

namespace zentile::ui {

class EditorState
{
public:
    // With a layer: replace mode; without: create mode. `layers` must outlive this state.
    EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer);

    EditorState(const EditorState &) = delete;
    EditorState &operator=(const EditorState &) = delete;

    EditorDocument &document() { return m_document; }
    const EditorDocument &document() const { return m_document; }
    EditorInteraction &interaction() { return m_interaction; }
    const EditorInteraction &interaction() const { return m_interaction; }
    EditorPush &push() { return m_push; }
    const EditorPush &push() const { return m_push; }

private:
    // In this order: each part is made after, and goes before, the parts it holds.
    EditorDocument m_document;
    EditorInteraction m_interaction;
    EditorPush m_push;
};

} // namespace zentile::ui
