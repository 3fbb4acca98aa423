#pragma once

// What the user points at and holds in the editor: the selection, the drag with its outline,
// and the clipboard's widget text; and the changes of the layer that the selection follows
// (adding, dropping, moving, pasting and deleting widgets). Acts on an EditorDocument;
// part of EditorState; GUI thread. Tests drive it with positions and drag data, without
// pixels.

#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "domain/layers/smart_key.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace zentile::ui {

class EditorDocument;
struct EditorSnapshot;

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

class EditorInteraction : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kGridFullNotice = QT_TR_NOOP("Grid is full — remove a key first");

    // The canvas's rectangle in window coordinates (logical pixels), or nothing while it has
    // not been laid out.
    using CanvasHandle = std::function<std::optional<QRectF>()>;

    // Asks the user whether `widgets` widgets may leave the grid (they stay in the layer,
    // unplaced); true only for yes.
    using OffGridConfirmer = std::function<QCoro::Task<bool>(int widgets)>;

    // `document` must outlive this part.
    explicit EditorInteraction(EditorDocument &document, QObject *parent = nullptr);

    void setCanvasHandle(CanvasHandle handle) { m_canvas = std::move(handle); }
    // Without one, a drop or move that would push widgets off the grid changes nothing.
    void setOffGridConfirmer(OffGridConfirmer confirmer) { m_offGridConfirmer = std::move(confirmer); }

    std::optional<int> selection() const { return m_selection; }
    // The selected key, or null when there is no selection or it points past the list.
    domain::SmartKeyPtr selectedKey() const;
    // True when `key` is (identically) the element at the selected index.
    bool isSelected(const domain::SmartKeyPtr &key) const;
    // Raised each time the selection comes to rest on another widget; the key editor panel
    // is made anew whenever it changes.
    quint64 selectionSerial() const { return m_selectionSerial; }
    std::optional<HoverTarget> hoverTarget() const { return m_hover; }
    // The selected widget with the label, icon and colours the key editor panel holds but
    // has not applied, or null while there are none. The canvas draws it in the selected
    // cell, marked as not yet applied. Set by the screen whenever the panel's draft changes;
    // gone with the selection, and after any change of the layer until set again.
    const domain::SmartKeyPtr &selectionPreview() const { return m_preview; }
    void setSelectionPreview(domain::SmartKeyPtr preview);
    std::optional<GrabOffset> grabOffset() const { return m_grab; }

    // Selection.
    void selectIndex(int index);
    // Selects the key of a placed cell (a tap on it).
    void selectPlaced(const domain::PlacedWidget &placed);
    void clearSelection();
    // Selects the widget in the neighbouring cell in that direction, or the first one.
    void selectNeighbour(int columns, int rows);

    // Changes of the layer, each one step, that the selection follows.
    // A new widget of `type` at the first free place, selected; on a full grid blank fillers
    // make room, and without them the grid stays as it was and the full-grid notice shows.
    void addWidget(domain::LayerWidgetType type);
    // The key editor panel's "Apply" and "Delete".
    void applyToSelection(domain::SmartKeyPtr key);
    void deleteSelection();
    void deleteIndexes(std::vector<int> indexes);
    // Moves the selected widget by whole cells, within the grid, by the rules of a drop.
    void moveSelectionBy(int columns, int rows);
    // Shows `layer`, read from the file `fileName`, as the content of the layer being edited
    // (EditorDocument::importContent); one step.
    void importLayer(const domain::LayerDefinition &layer, const QString &fileName);

    // Clipboard. The selected widget as the text of its JSON object, or nothing without a
    // selection.
    std::optional<QString> selectedWidgetJson() const;
    // Adds the widget of a JSON object text at the first free place that fits, and selects
    // it. Returns an error text (nothing changed) when the text is no widget or there is no
    // room.
    std::optional<QString> pasteWidgetJson(const QString &text);
    void duplicateSelection();

    // Drag and drop; positions are the drag image's top-left corner in window coordinates.
    // A move of a drag over the canvas: the outline follows the grid corner nearest to the
    // corner.
    void updateHover(const DragData &data, QPointF position);
    // The drag left the canvas without a drop.
    void clearHover();
    // A drop on the canvas: the widget lands at the outline's place and is selected. Dropped
    // exactly onto a widget of its size, the two change places; otherwise the widgets in the
    // way move to the free places nearest to them (blank fillers make room, a filler with
    // none goes), and every other widget stays where it is shown. When some widget would
    // find no place, the off-grid confirmer asks first. One step. A corner off the canvas or
    // foreign data changes nothing.
    void drop(const DragData &data, QPointF position);
    // The start of a canvas widget's drag: the grab offset is taken where the widget's drag
    // image had its corner when the button went down (`corner`), not where the pointer
    // crossed the drag threshold.
    void beginDrag(int index, QPointF corner);
    // The end of a canvas widget's drag, dropped anywhere or cancelled.
    void endDrag();

Q_SIGNALS:
    // The selection or the drag outline changed: what the canvas and side panel show.
    void changed();
    void selectionChanged();
    void noticeRequested(const QString &text);

private:
    // The grid corner nearest to `position`, or nothing when the position lies off the
    // canvas or the canvas is not laid out.
    std::optional<GridCell> cellAt(QPointF position) const;
    domain::Span spanOf(const DragData &data) const;
    GridCell anchorFor(GridCell cell, domain::Span span) const;
    // Removes blank fillers from the end until packing places `key`, which is in the list;
    // else asks for the full-grid notice and changes nothing. Returns whether `key` has a
    // place now.
    bool makeRoomFor(const domain::SmartKeyPtr &key);
    void setSelection(std::optional<int> index, bool sameWidget);
    // After undo or redo: the selection keeps its index while that is in the list, and the
    // panel loads the widget there anew.
    void followRestore();
    // The layer `keys` with the widget at `index` (new to the layer when `isNew`) placed at
    // `anchor` by the rules of drop(), the widget there afterwards, and how many widgets
    // found no place.
    struct Placement
    {
        std::vector<domain::SmartKeyPtr> keys;
        domain::SmartKeyPtr moved;
        int offGrid = 0;
    };
    Placement placeAt(std::vector<domain::SmartKeyPtr> keys, int index, GridCell anchor, bool isNew) const;
    // Makes `placement` the layer as one step named `text` and selects its widget; asks
    // first when widgets would leave the grid.
    void settlePlacement(const EditorSnapshot &before, Placement placement, bool sameWidget, const QString &text);
    QCoro::Task<> confirmOffGrid(EditorSnapshot before, Placement placement, bool sameWidget, QString text);

    EditorDocument &m_document;
    CanvasHandle m_canvas;
    std::optional<int> m_selection;
    quint64 m_selectionSerial = 0;
    std::optional<HoverTarget> m_hover;
    std::optional<GrabOffset> m_grab;
    OffGridConfirmer m_offGridConfirmer;
    domain::SmartKeyPtr m_preview;
};

} // namespace zentile::ui
