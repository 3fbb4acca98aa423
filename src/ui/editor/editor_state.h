#pragma once

// The layer editor's state and rules, apart from any widget: name, grid size, the ordered
// widget list, selection, the drag outline, the making of new widgets and of room on a full
// grid, and the push to the phone. Owned by EditorScreen; GUI thread. Tests drive it with
// positions and drag data, without pixels.

#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/smart_key.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUndoStack>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace zentile::state {
class LayersController;
}

namespace zentile::ui {

// What a drag carries: the index of a canvas widget in the key list, a widget type from the
// palette, or anything else (foreign data, which the canvas accepts and ignores).
using DragData = std::variant<std::monostate, int, domain::LayerWidgetType>;

// A grid position: column and row, from 0.
struct GridCell
{
    int column = 0;
    int row = 0;
    friend bool operator==(const GridCell &, const GridCell &) = default;
};

// The outline drawn under a drag: anchor cell and the spans as the drag data gives them
// (not limited to the grid; drawing limits them).
struct HoverTarget
{
    int column = 0;
    int row = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    friend bool operator==(const HoverTarget &, const HoverTarget &) = default;
};

// Where, in cells from the widget's own top-left cell, a moved widget was grabbed.
struct GrabOffset
{
    int columns = 0;
    int rows = 0;
    friend bool operator==(const GrabOffset &, const GrabOffset &) = default;
};

// What undo and redo restore: everything of the layer a push sends.
struct EditorSnapshot
{
    QString name;
    int cols = 0;
    int rows = 0;
    std::vector<domain::SmartKeyPtr> keys;
    friend bool operator==(const EditorSnapshot &, const EditorSnapshot &) = default;
};

struct ReplaceDialogTexts
{
    QString title;
    QString body;
};

class EditorState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinGrid = domain::kMinGridSize;
    static constexpr int kMaxGrid = domain::kMaxGridSize;
    static constexpr std::chrono::milliseconds kNoticeDuration{4000};
    static constexpr const char *kGridFullNotice = QT_TR_NOOP("Grid is full — remove a key first");
    static inline const QString kFillerLabel = QStringLiteral("\u00B7");

    // The canvas's rectangle in window coordinates (logical pixels), or nothing while it has
    // not been laid out.
    using CanvasHandle = std::function<std::optional<QRectF>()>;
    // Asks the user whether to replace the opened layer on the phone; true only for "Replace".
    using ReplaceConfirmer = std::function<QCoro::Task<bool>(ReplaceDialogTexts texts)>;

    // With a layer: replace mode, starting from its name, size and keys. Without: create mode,
    // "My Layer" on an empty 4 x 4 grid. `layers` must outlive this state.
    EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer,
                QObject *parent = nullptr);

    ~EditorState() override;

    bool isReplaceMode() const { return m_opened.has_value(); }
    const std::optional<domain::LayerDefinition> &openedLayer() const { return m_opened; }

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    const std::vector<domain::SmartKeyPtr> &keys() const { return m_keys; }
    std::optional<int> selection() const { return m_selection; }
    // The selected key, or null when there is no selection or it points past the list.
    domain::SmartKeyPtr selectedKey() const;
    // True when `key` is (identically) the element at the selected index.
    bool isSelected(const domain::SmartKeyPtr &key) const;
    // Raised each time the selection comes to rest on another widget; the key editor panel
    // is made anew whenever it changes.
    quint64 selectionSerial() const { return m_selectionSerial; }
    std::optional<HoverTarget> hoverTarget() const { return m_hover; }
    std::optional<GrabOffset> grabOffset() const { return m_grab; }
    bool isSaving() const { return m_saving; }

    // Every change of the layer is one step here; clean while nothing differs from what
    // was opened or last pushed.
    QUndoStack &undoStack() { return m_undo; }
    bool hasUnpushedChanges() const { return !m_undo.isClean(); }
    EditorSnapshot snapshot() const;
    // Shows `snapshot` (undo and redo); the selection follows its widget when it is still
    // there and is cleared otherwise.
    void restore(const EditorSnapshot &snapshot);
    // Runs before anything that changes the selection, pushes or undoes: the screen hands
    // over edits still pending in the key editor panel.
    void setPendingEditsHook(std::function<void()> hook) { m_pendingEdits = std::move(hook); }
    void commitPendingEdits();

    // Shows `layer` as a new layer (a push creates it and replaces nothing), as one step.
    void importLayer(domain::LayerDefinition layer);

    // Widgets that packing cannot place on the grid (they are still pushed).
    std::vector<int> unplacedIndexes() const;
    void selectIndex(int index);
    // Removes the widgets at these indexes as one step.
    void deleteIndexes(std::vector<int> indexes);

    // The selected widget as the text of its JSON object, or nothing without a selection.
    std::optional<QString> selectedWidgetJson() const;
    // Adds the widget of a JSON object text at the first free place that fits, and selects
    // it. Returns an error text (nothing changed) when the text is no widget or there is no
    // room.
    std::optional<QString> pasteWidgetJson(const QString &text);
    void duplicateSelection();
    // Moves the selected widget by whole cells, within the grid.
    void moveSelectionBy(int columns, int rows);
    // Selects the widget in the neighbouring cell in that direction, or the first one.
    void selectNeighbour(int columns, int rows);

    void setCanvasHandle(CanvasHandle handle) { m_canvas = std::move(handle); }
    void setReplaceConfirmer(ReplaceConfirmer confirmer) { m_confirmer = std::move(confirmer); }

    // The widgets as the canvas draws them now.
    std::vector<domain::PlacedWidget> placed() const;

    // The grid corner nearest to `position` (window coordinates), or nothing when the
    // position lies off the canvas or the canvas is not laid out.
    std::optional<GridCell> _cellAt(QPointF position) const;
    domain::Span _spanOf(const DragData &data) const;
    GridCell _anchorFor(GridCell cell, domain::Span span) const;
    void _updateHover(const DragData &data, QPointF position);
    void _clearHover();
    void _handleDrop(const DragData &data, QPointF position);
    // The start of a canvas widget's drag: the grab offset is taken where the widget's drag
    // image had its corner when the button went down (`corner`, window coordinates), not
    // where the pointer crossed the drag threshold.
    void beginDrag(int index, QPointF corner);
    // The end of a canvas widget's drag, dropped anywhere or cancelled.
    void endDrag();

    static domain::SmartKeyPtr _newWidget(domain::LayerWidgetType type);
    static bool isFiller(const domain::SmartKey &key);
    // Removes blank fillers from the end until packing places `key`; else asks for the
    // full-grid notice. Part of a caller's change: emits no change itself.
    // When even removing every filler leaves `key` without a place, nothing is removed and
    // the notice is asked for; returns whether `key` has a place now.
    bool _makeRoomFor(const domain::SmartKeyPtr &key);

    void _selectPlaced(const domain::PlacedWidget &placed);
    void clearSelection();
    // The key editor panel's three actions.
    void applyToSelection(domain::SmartKeyPtr key);
    void deleteSelection();

    void _addWidget(domain::LayerWidgetType type);
    void _resize(int rows, int cols);

    // The document a push sends, with the given id and display name.
    domain::LayerDefinition definitionFor(const std::string &id, const QString &displayName) const;
    ReplaceDialogTexts replaceDialogTexts() const;
    // Pushes the layer and makes it active; emits pushed() on success. Never throws.
    QCoro::Task<> _save();
    QCoro::Task<bool> _confirmReplace();
    // The notice for a failed push, in plain words from the failure's code.
    static QString pushFailureNotice(std::exception_ptr failure);

Q_SIGNALS:
    // Any change of what the canvas, title bar or side panel shows.
    void changed();
    void selectionChanged();
    void savingChanged(bool saving);
    void noticeRequested(const QString &text, std::chrono::milliseconds duration);
    // The push succeeded: the screen closes.
    void pushed();
    // The push failed; the edits stay. `message` goes to the debug log; the notice shows
    // the failure in plain words.
    void pushFailed(const QString &message);
    void unpushedChangesChanged(bool unpushed);

private:
    void record(const EditorSnapshot &before, const QString &text, int mergeId = -1);
    void setSelection(std::optional<int> index, bool sameWidget);
    void setSaving(bool saving);
    std::optional<int> indexOf(const domain::SmartKeyPtr &key) const;

    state::LayersController &m_layers;
    std::optional<domain::LayerDefinition> m_opened;
    CanvasHandle m_canvas;
    ReplaceConfirmer m_confirmer;

    QString m_name;
    int m_cols;
    int m_rows;
    std::vector<domain::SmartKeyPtr> m_keys;
    std::optional<int> m_selection;
    quint64 m_selectionSerial = 0;
    std::optional<HoverTarget> m_hover;
    std::optional<GrabOffset> m_grab;
    bool m_saving = false;
    QUndoStack m_undo;
    std::function<void()> m_pendingEdits;
    bool m_committing = false;
};

} // namespace zentile::ui
