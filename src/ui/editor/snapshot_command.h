#pragma once

#include "ui/editor/editor_document.h"

#include <QUndoCommand>

namespace zentile::ui {

// One step of the undo stack: the layer before and after a change. The change has been
// made when the step is pushed, so its first redo does nothing.
class SnapshotCommand : public QUndoCommand
{
public:
    SnapshotCommand(EditorDocument &document, EditorSnapshot before, EditorSnapshot after, const QString &text, int id)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_id(id)
    {
    }

    int id() const override { return m_id; }
    bool mergeWith(const QUndoCommand *other) override
    {
        if (other->id() != m_id)
            return false;
        m_after = static_cast<const SnapshotCommand *>(other)->m_after;
        return true;
    }
    void undo() override { m_document.restore(m_before); }
    void redo() override
    {
        if (std::exchange(m_first, false))
            return;
        m_document.restore(m_after);
    }

private:
    EditorDocument &m_document;
    EditorSnapshot m_before;
    EditorSnapshot m_after;
    int m_id;
    bool m_first = true;
};

} // namespace zentile::ui
