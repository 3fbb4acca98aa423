#pragma once

// The layer being edited, apart from any widget and any pointer: its name, grid size and
// ordered widget list, the layer as it was opened, and the undo history of every change.
// The rules that only look at the layer live here too: the making of new widgets, the
// making of room on a full grid, and the document a push sends. Part of EditorState; GUI
// thread.

#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/smart_key.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentile::ui {

// What undo and redo restore: everything of the layer a push sends.
struct EditorSnapshot
{
    QString name;
    int cols = 0;
    int rows = 0;
    std::vector<domain::SmartKeyPtr> keys;
    // The file the content was last imported from (its name only), shown in the header;
    // empty while the content is the layer's own.
    QString importedFrom;
    friend bool operator==(const EditorSnapshot &, const EditorSnapshot &) = default;
};

// What reading a layer file gave: its layers (several for a file of a phone's layers), or
// the reason it was refused.
struct LayerFileRead
{
    std::vector<domain::LayerDefinition> layers;
    QString refusal; // set when the file is refused; `layers` is then empty
};

class EditorDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinGrid = domain::kMinGridSize;
    static constexpr int kMaxGrid = domain::kMaxGridSize;
    static inline const QString kFillerLabel = QStringLiteral("\u00B7");

    // With a layer: replace mode, starting from its name, size and keys. Without: create mode,
    // "My Layer" on an empty 4 x 4 grid.
    explicit EditorDocument(std::optional<domain::LayerDefinition> layer, QObject *parent = nullptr);
    ~EditorDocument() override;

    bool isReplaceMode() const { return m_opened.has_value(); }
    const std::optional<domain::LayerDefinition> &openedLayer() const { return m_opened; }

    const QString &name() const { return m_name; }
    // One step; typing on merges with the rename before.
    void setName(const QString &name);
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    // One step setting both counts (each kept to 1..8). No widget moves, floats or goes:
    // packing places them anew, and those without room stay in the list unplaced.
    void resize(int rows, int cols);
    const std::vector<domain::SmartKeyPtr> &keys() const { return m_keys; }
    // The file name the content came from by the last import, or empty.
    const QString &importedFrom() const { return m_importedFrom; }
    // The index of `key` itself (identity) in the list.
    std::optional<int> indexOf(const domain::SmartKeyPtr &key) const;

    // The widgets as the canvas draws them now.
    std::vector<domain::PlacedWidget> placed() const;
    // Widgets that packing cannot place on the grid (they are still pushed).
    std::vector<int> unplacedIndexes() const;

    static domain::SmartKeyPtr newWidget(domain::LayerWidgetType type);
    static bool isFiller(const domain::SmartKey &key);
    // `keys` with blank fillers removed from the end until packing on this grid places
    // `key`; nothing when even removing every filler leaves `key` without a place.
    std::optional<std::vector<domain::SmartKeyPtr>> withRoomFor(std::vector<domain::SmartKeyPtr> keys,
                                                                const domain::SmartKeyPtr &key) const;

    // A phone takes no layer document larger than this.
    static constexpr qint64 kMaxLayerFileBytes = 1024 * 1024;
    // Reads the layer file at `path`: one layer document, or a list of them (an array, or an
    // object with a "layers" array, as the phone simulator keeps them). Refused, with the
    // reason in plain words: a special file, a file over kMaxLayerFileBytes (before it is
    // read), text that is no JSON (by line and column) or no layer, a grid outside 1 to 8,
    // or more widgets than cells.
    static LayerFileRead readLayerFile(const QString &path);

    // The document a push sends, with the given id and display name.
    domain::LayerDefinition definitionFor(const std::string &id, const QString &displayName) const;

    // Every change of the layer is one step here; clean while nothing differs from what
    // was opened or last pushed.
    QUndoStack &undoStack() { return m_undo; }
    bool hasUnpushedChanges() const { return !m_undo.isClean(); }
    // What the phone holds now is this layer.
    void markPushed() { m_undo.setClean(); }
    EditorSnapshot snapshot() const;
    // Shows `snapshot` (undo and redo): emits restored(), then changed().
    void restore(const EditorSnapshot &snapshot);
    // Runs before anything that changes the selection, pushes or undoes: the screen hands
    // over edits still pending in the key editor panel.
    void setPendingEditsHook(std::function<void()> hook) { m_pendingEdits = std::move(hook); }
    void commitPendingEdits();

    // A change that another part makes together with what depends on the list (the
    // selection): take snapshot(), change the layer with setKeys() or load(), which tell
    // nobody, settle the rest, then commit(), which records the change since `before` as one
    // step (steps of the same nonnegative `mergeId` in a row merge) and emits changed().
    void setKeys(std::vector<domain::SmartKeyPtr> keys) { m_keys = std::move(keys); }
    // Name, grid and widgets of `layer` from the file `fileName` as the content being edited.
    // The push target stays: the opened layer is replaced, and only without one is a new
    // layer made.
    void importContent(const domain::LayerDefinition &layer, const QString &fileName);
    void commit(const EditorSnapshot &before, const QString &text, int mergeId = -1);

Q_SIGNALS:
    // Any change of the layer.
    void changed();
    // Undo or redo put a snapshot back; indexes into the list may name other widgets now.
    // Emitted before changed().
    void restored();
    void unpushedChangesChanged(bool unpushed);

private:
    std::optional<domain::LayerDefinition> m_opened;
    QString m_name;
    int m_cols;
    int m_rows;
    std::vector<domain::SmartKeyPtr> m_keys;
    QString m_importedFrom;
    QUndoStack m_undo;
    std::function<void()> m_pendingEdits;
    bool m_committing = false;
};

} // namespace zentile::ui
