#include "ui/editor/editor_state.h"

#include <utility>

namespace zentile::ui {

EditorState::EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer)
    : m_document(std::move(layer))
    , m_interaction(m_document)
    , m_push(m_document, layers)
{
    // Every notice reaches the user the same way.
    QObject::connect(&m_interaction, &EditorInteraction::noticeRequested, &m_push, &EditorPush::showNotice);
}

} // namespace zentile::ui
