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

#include <qcoro/qcorotask.h>

#include <chrono>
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

struct ReplaceDialogTexts
{
    QString title;
    QString body;
};

class EditorState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMinGrid = 1;
    static constexpr int kMaxGrid = 8;
    static constexpr std::chrono::milliseconds kNoticeDuration{4000};
    static inline const QString kGridFullNotice = QStringLiteral("Grid is full — remove a key first");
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
    // The end of a canvas widget's drag, dropped anywhere or cancelled.
    void endDrag();

    static domain::SmartKeyPtr _newWidget(domain::LayerWidgetType type);
    static bool isFiller(const domain::SmartKey &key);
    // Removes blank fillers from the end until packing places `key`; else asks for the
    // full-grid notice. Part of a caller's change: emits no change itself.
    void _makeRoomFor(const domain::SmartKeyPtr &key);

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

Q_SIGNALS:
    // Any change of what the canvas, title bar or side panel shows.
    void changed();
    void selectionChanged();
    void savingChanged(bool saving);
    void noticeRequested(const QString &text, std::chrono::milliseconds duration);
    // The push succeeded: the screen closes.
    void pushed();
    // The push failed; the edits stay. `message` goes to the debug log only.
    void pushFailed(const QString &message);

private:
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
};

} // namespace zentile::ui
