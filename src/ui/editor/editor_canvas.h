#pragma once

// The editor's grid canvas: empty slots, the packed widgets drawn by CellVisual, the
// selection and the drag outline; the drop target of palette items and moved cells, and
// the drag source of cells. Holds only view state (the cell being dragged, a pending
// press); the layer and the selection live in EditorState. Owned by EditorScreen; GUI thread.

#include "domain/layers/smart_key.h"
#include "ui/editor/editor_state.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace zentile::ui {

// Drag data on the clipboard-like QMimeData of a drag. The grab offset is where, in
// logical pixels from the dragged item's top-left corner, the pointer holds it: the drop
// target subtracts it from the pointer to find the drag image's corner.
namespace dragmime {
inline constexpr char kWidgetIndex[] = "application/x-zentile-widget-index";
inline constexpr char kWidgetType[] = "application/x-zentile-widget-type";
inline constexpr char kGrabOffset[] = "application/x-zentile-grab-offset";

std::unique_ptr<QMimeData> forIndex(int index, QPointF grabOffset);
std::unique_ptr<QMimeData> forType(domain::LayerWidgetType type, QPointF grabOffset);
// Anything without our formats is "other" data with no grab offset.
DragData dataOf(const QMimeData *mime);
QPointF grabOffsetOf(const QMimeData *mime);
} // namespace dragmime

class EditorCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCellInset = 3;
    static constexpr qreal kRadius = 8;
    static constexpr qreal kSourceOpacity = 0.25;
    static constexpr qreal kDragImageOpacity = 0.85;

    // `state` must outlive the canvas.
    explicit EditorCanvas(EditorState &state, QWidget *parent = nullptr);
    ~EditorCanvas() override;

    // Geometry shared by drawing and hit-testing, in canvas coordinates.
    QSizeF cellSize() const;
    QRectF boxOf(int column, int row, int columnSpan, int rowSpan) const;
    // The placed widget whose (inset) cell is under `point`.
    std::optional<domain::PlacedWidget> placedAt(QPointF point) const;
    // The window-coordinate rectangle the editor state maps positions with.
    std::optional<QRectF> rectInWindow() const;

    // The key whose cell is being dragged (drawn faded), if any.
    const domain::SmartKeyPtr &draggedKey() const { return m_draggedKey; }
    // The drag image of a cell: its CellVisual with dragging on, at 85 % opacity.
    QPixmap dragImage(const domain::SmartKey &key, QSizeF boxSize) const;
    // Starts the platform drag of a placed cell grabbed at `grabOffset` from its box's
    // top-left corner; returns when the drag has ended (dropped or cancelled).
    void startCellDrag(const domain::PlacedWidget &placed, QPointF grabOffset);

Q_SIGNALS:
    // Enter on the focused canvas with a selection: the panel takes the focus.
    void openSelectionRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The drag image's top-left corner in window coordinates, from the pointer position.
    QPointF imageCornerInWindow(QPointF pointer, const QMimeData *mime) const;
    // Repaints what a change of the state changed: only the cells that gained or lost the
    // selection when nothing else changed, the whole grid otherwise.
    void repaintChange();

    EditorDocument &m_document;
    EditorInteraction &m_interaction;
    domain::SmartKeyPtr m_draggedKey;
    // What the grid shows, as of the last change seen.
    struct Shown
    {
        std::vector<domain::SmartKeyPtr> keys;
        int cols = 0;
        int rows = 0;
        std::optional<HoverTarget> hover;
        domain::SmartKeyPtr selected;
        domain::SmartKeyPtr preview;
    };
    Shown shownNow() const;
    Shown m_shown;
    // A press on a cell, until it becomes a tap or a drag.
    struct Press
    {
        domain::SmartKeyPtr key;
        QPointF position;
    };
    std::optional<Press> m_press;
};

} // namespace zentile::ui
