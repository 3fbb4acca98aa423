/*
 * Draws the layer's grid with its placed widgets and turns mouse, keyboard and drag events into
 * calls on the shared EditorInteraction. Changes come back as signals from the document and the
 * interaction, and repaintChange compares them with what was last shown to choose how much to
 * redraw. Painting, hit tests and accessible cells all take their geometry from boxOf. A left
 * press is held in m_press until it turns into a drag or, on release, a selection. A drag carries
 * its source and grab point as mime data, which the drag handlers read back.
 */
#include "ui/editor/editor_canvas.h"

#include "ui/cells/cell_accessibility.h"
#include "ui/cells/cell_visual.h"
#include "ui/icons/icon_library.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zentile::ui {

using domain::PlacedWidget;
using domain::SmartKeyPtr;

namespace dragmime {

namespace {

// Writes the grab point as text: (12.5, 8) becomes "12.5,8", which grabOffsetOf splits at the
// comma.
std::unique_ptr<QMimeData> withGrab(QPointF grabOffset)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(kGrabOffset),
                  QByteArray::number(grabOffset.x()) + ',' + QByteArray::number(grabOffset.y()));
    return mime;
}

} // namespace

std::unique_ptr<QMimeData> forIndex(int index, QPointF grabOffset)
{
    auto mime = withGrab(grabOffset);
    mime->setData(QString::fromLatin1(kWidgetIndex), QByteArray::number(index));
    return mime;
}

std::unique_ptr<QMimeData> forType(domain::LayerWidgetType type, QPointF grabOffset)
{
    auto mime = withGrab(grabOffset);
    mime->setData(QString::fromLatin1(kWidgetType), QByteArray::fromStdString(domain::widgetTypeName(type)));
    return mime;
}

// The index is looked for first: data that has one which is not a number gives an empty result,
// even if a type is there as well. The index is not compared with the document here.
DragData dataOf(const QMimeData *mime)
{
    if (!mime)
        return {};
    if (mime->hasFormat(QString::fromLatin1(kWidgetIndex))) {
        bool ok = false;
        const int index = mime->data(QString::fromLatin1(kWidgetIndex)).toInt(&ok);
        return ok ? DragData(index) : DragData();
    }
    if (mime->hasFormat(QString::fromLatin1(kWidgetType))) {
        const QByteArray name = mime->data(QString::fromLatin1(kWidgetType));
        if (const auto type = domain::widgetTypeFromName(name.toStdString()))
            return DragData(*type);
    }
    return {};
}

// Missing or malformed data gives (0, 0), which puts the image's corner at the pointer.
QPointF grabOffsetOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kGrabOffset)))
        return {};
    const QList<QByteArray> parts = mime->data(QString::fromLatin1(kGrabOffset)).split(',');
    if (parts.size() != 2)
        return {};
    bool okX = false;
    bool okY = false;
    const double x = parts[0].toDouble(&okX);
    const double y = parts[1].toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return {};
    return QPointF(x, y);
}

} // namespace dragmime

EditorCanvas::EditorCanvas(EditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_document(state.document())
    , m_interaction(state.interaction())
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The cells first: naming the grid may already create its accessible interface.
    setAccessibleCells(this, [this] {
        std::vector<AccessibleCell> cells;
        for (const PlacedWidget &placed : m_document.placed())
            cells.push_back({cellAccessibleName(*placed.key, iconCatalogName),
                             boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan).toRect(),
                             m_interaction.isSelected(placed.key)});
        return cells;
    });
    setAccessibleName(tr("Layer grid"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_interaction.setCanvasHandle([this] { return rectInWindow(); });
    connect(&m_document, &EditorDocument::changed, this, &EditorCanvas::repaintChange);
    connect(&m_interaction, &EditorInteraction::changed, this, &EditorCanvas::repaintChange);
    connect(&m_interaction, &EditorInteraction::selectionChanged, this, &EditorCanvas::repaintChange);
    // The first comparison in repaintChange needs a state to start from.
    m_shown = shownNow();
}

// Holds what paintEvent takes from the document and the interaction. The dragged cell and the
// keyboard focus are not part of it, so the code that changes those calls update() itself.
EditorCanvas::Shown EditorCanvas::shownNow() const
{
    return Shown{m_document.keys(), m_document.cols(), m_document.rows(), m_interaction.hoverTarget(),
                 m_interaction.selectedKey(), m_interaction.selectionPreview()};
}

void EditorCanvas::repaintChange()
{
    Shown now = shownNow();
    // Keys are never changed in place: the same pointers in the same order on the same grid
    // are the same cells.
    const bool sameCells = now.keys == m_shown.keys && now.cols == m_shown.cols && now.rows == m_shown.rows
                           && now.hover == m_shown.hover;
    if (!sameCells) {
        update();
    } else if (now.selected != m_shown.selected || now.preview != m_shown.preview) {
        // Only the selection or its preview changed: the cell that loses the selected look and the
        // one that gains it are repainted. The aligned rectangle rounds outwards, so a box from
        // 87.5 to 175 is repainted from 87 and no half-covered edge is left behind.
        for (const PlacedWidget &placed : m_document.placed()) {
            if (placed.key == now.selected || placed.key == m_shown.selected)
                update(boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan).toAlignedRect());
        }
    }
    m_shown = std::move(now);
}

EditorCanvas::~EditorCanvas()
{
    // The interaction is only referenced here and may live on, while the handle set in the
    // constructor captures this canvas.
    m_interaction.setCanvasHandle({});
}

QSizeF EditorCanvas::cellSize() const
{
    // The division keeps fractions so that the cells fill the widget exactly: 350 pixels over 4
    // columns give 87.5 each. It needs at least one column and one row.
    return QSizeF(qreal(width()) / m_document.cols(), qreal(height()) / m_document.rows());
}

// With cells of 87.5 by 100, column 1, row 0 and a span of 2 by 1 give a box at (87.5, 0) of 175
// by 100. The box includes the gap around the cell; callers that want the visible part take
// kCellInset off each side.
QRectF EditorCanvas::boxOf(int column, int row, int columnSpan, int rowSpan) const
{
    const QSizeF cell = cellSize();
    return QRectF(column * cell.width(), row * cell.height(), columnSpan * cell.width(), rowSpan * cell.height());
}

// Uses the same inset as paintEvent, so a point in the gap between two cells hits neither.
std::optional<PlacedWidget> EditorCanvas::placedAt(QPointF point) const
{
    for (const PlacedWidget &placed : m_document.placed()) {
        const QRectF box = boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan)
                               .adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
        if (box.contains(point))
            return placed;
    }
    return std::nullopt;
}

std::optional<QRectF> EditorCanvas::rectInWindow() const
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return std::nullopt;
    // Window coordinates, like the points handed to beginDrag, updateHover and drop, so that the
    // interaction can compare them.
    return QRectF(mapTo(window(), QPointF(0, 0)), QSizeF(size()));
}

QPixmap EditorCanvas::dragImage(const domain::SmartKey &key, QSizeF boxSize) const
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: a box of 100 by 50 at a
    // ratio of 2 gets 200 by 100 pixels and still shows at 100 by 50.
    QPixmap pixmap((boxSize * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(kDragImageOpacity);
    CellVisual(key, CellVisualOptions{false, true, true}).paint(painter, QRectF(QPointF(0, 0), boxSize));
    return pixmap;
}

void EditorCanvas::startCellDrag(const PlacedWidget &placed, QPointF grabOffset)
{
    const auto &keys = m_document.keys();
    // The drag data names the widget by its index in keys(), not by its place on the grid. A key
    // that has left the document starts no drag.
    const auto found = std::find(keys.begin(), keys.end(), placed.key);
    if (found == keys.end())
        return;
    // exec() below runs an event loop in which this canvas may be deleted. The pointer is then
    // null, and no member may be touched any more.
    const QPointer<EditorCanvas> self(this);
    m_draggedKey = placed.key;
    update();
    const QRectF box = boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan);
    m_interaction.beginDrag(int(found - keys.begin()), mapTo(window(), box.topLeft()));
    auto *drag = new QDrag(this);
    // The index must be the one given to beginDrag above. QDrag takes ownership of the mime data,
    // hence the release().
    drag->setMimeData(dragmime::forIndex(int(found - keys.begin()), grabOffset).release());
    drag->setPixmap(dragImage(*placed.key, box.size()));
    drag->setHotSpot(grabOffset.toPoint());
    drag->exec(Qt::MoveAction);
    if (!self)
        return;
    // Reached after a drop and after a cancelled drag alike, so the faded look and the
    // interaction's drag state end in both cases.
    m_draggedKey.reset();
    m_interaction.endDrag();
    update();
}

// Paints from back to front: empty slots, widgets, the focus ring, then the drop outline, which
// therefore stays visible over the widgets it would cover.
void EditorCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int cols = m_document.cols();
    const int rows = m_document.rows();
    // A slot or cell draws inside its box: one outside the repainted region is left out.
    const QRegion &dirty = event->region();
    const auto reaches = [&dirty](const QRectF &box) { return dirty.intersects(box.toAlignedRect()); };

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::white(0.06), 1));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < cols; ++column) {
            const QRectF box = boxOf(column, row, 1, 1);
            if (!reaches(box))
                continue;
            const QRectF slot = box.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
            // A stroke is centred on its path: moved in by half a pixel, the line of width 1 stays
            // inside the slot and falls on whole pixels where the slot does.
            painter.drawRoundedRect(slot.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        }
    }

    for (const PlacedWidget &placed : m_document.placed()) {
        const QRectF box = boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan);
        if (!reaches(box))
            continue;
        const QRectF cell = box.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
        const bool dragged = placed.key == m_draggedKey;
        // Opacity, pen and brush set for one cell must not carry over to the next, so each
        // iteration restores the painter.
        painter.save();
        if (dragged)
            painter.setOpacity(kSourceOpacity);
        // While its cell is dragged, a selected widget loses the selected look and shows its
        // applied key instead of the preview.
        const bool selected = !dragged && m_interaction.isSelected(placed.key);
        // The selected cell shows the panel's edits not yet applied.
        const domain::SmartKeyPtr &preview = m_interaction.selectionPreview();
        const domain::SmartKey &shown = selected && preview ? *preview : *placed.key;
        CellVisual(shown, CellVisualOptions{selected, false, true}).paint(painter, cell);
        if (selected && shown.type() == domain::LayerWidgetType::label) {
            // A label widget has no frame of its own: the selection draws one.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Theme::colors().accentCyan, 2));
            painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        }
        if (selected && preview) {
            // Not yet applied: a dashed line around the cell, in the gap between cells.
            painter.setBrush(Qt::NoBrush);
            QPen dashed(Theme::colors().accentCyan, 1.5, Qt::DashLine);
            painter.setPen(dashed);
            // The path runs 1 pixel inside the box. Half of the 1.5-pixel pen reaches 0.75 further
            // out, which leaves 0.25 to the edge: the line stays within the area that
            // repaintChange updates for this cell. A wider pen or gap would leave traces there.
            const qreal gap = kCellInset - 1;
            painter.drawRoundedRect(cell.adjusted(-gap, -gap, gap, gap), kRadius + gap, kRadius + gap);
        }
        painter.restore();
    }

    if (hasFocus()) {
        // Keyboard focus: a ring around the grid.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::colors().accentCyan, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius + 2, kRadius + 2);
    }

    if (const std::optional<HoverTarget> hover = m_interaction.hoverTarget()) {
        // Cuts the span at the grid's edge: in 4 columns, a span of 2 at column 3 becomes 1. The
        // inner max keeps the upper bound at 1 or more, since std::clamp needs it to be no lower
        // than the lower bound.
        const int columnSpan = std::clamp(hover->columnSpan, 1, std::max(1, cols - hover->column));
        const int rowSpan = std::clamp(hover->rowSpan, 1, std::max(1, rows - hover->row));
        const QRectF outline = boxOf(hover->column, hover->row, columnSpan, rowSpan)
                                   .adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
        QColor fill = Theme::colors().accentCyan;
        fill.setAlphaF(0.12f);
        painter.setBrush(fill);
        painter.setPen(QPen(Theme::colors().accentCyan, 1));
        painter.drawRoundedRect(outline.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
}

void EditorCanvas::keyPressEvent(QKeyEvent *event)
{
    int columns = 0;
    int rows = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        columns = -1;
        break;
    case Qt::Key_Right:
        columns = 1;
        break;
    case Qt::Key_Up:
        rows = -1;
        break;
    case Qt::Key_Down:
        rows = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_interaction.selectedKey()) {
            Q_EMIT openSelectionRequested();
            return;
        }
        // With nothing selected the key goes to the base class, which ignores it, so that a parent
        // widget can still use it.
        return QWidget::keyPressEvent(event);
    default:
        return QWidget::keyPressEvent(event);
    }
    // An arrow key was pressed, so exactly one of the two steps is 1 or -1 and the other is 0.
    // Shift decides whether the step applies to the selected widget or to the choice of selection.
    if (event->modifiers() & Qt::ShiftModifier)
        m_interaction.moveSelectionBy(columns, rows);
    else
        m_interaction.selectNeighbour(columns, rows);
}

void EditorCanvas::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void EditorCanvas::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void EditorCanvas::mousePressEvent(QMouseEvent *event)
{
    // A press with another button also drops a left press still held, so the release that follows
    // cannot select its cell.
    m_press.reset();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Only the key and the point are kept. The placement is looked up again on move or release,
    // because the document may change in between.
    if (const auto placed = placedAt(event->position()))
        m_press = Press{placed->key, event->position()};
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void EditorCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    // The distance is the sum of both directions: with a limit of 10, 6 right and 5 down (11)
    // start a drag, 6 right and 3 down (9) do not.
    if ((event->position() - m_press->position).manhattanLength() < QApplication::startDragDistance())
        return;
    // Emptied before the drag starts, so one press starts at most one drag. If its key is no
    // longer placed, the press is simply forgotten.
    const Press press = *std::exchange(m_press, std::nullopt);
    for (const PlacedWidget &placed : m_document.placed()) {
        if (placed.key == press.key) {
            const QRectF box = boxOf(placed.column, placed.row, placed.columnSpan, placed.rowSpan);
            // The offset is taken from the point of the press, not from where the pointer has got
            // to since. A press at (100, 20) in a box at (87.5, 0) gives (12.5, 20), which is also
            // the hot spot of the image.
            startCellDrag(placed, press.position - box.topLeft());
            return;
        }
    }
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The cell under the press is selected, not the one under the pointer now: a move too short
    // for a drag may have ended beside it.
    const std::optional<Press> press = std::exchange(m_press, std::nullopt);
    if (press) {
        for (const PlacedWidget &placed : m_document.placed()) {
            if (placed.key == press->key) {
                m_interaction.selectPlaced(placed);
                return;
            }
        }
    }
    // A tap that no cell takes clears the selection.
    m_interaction.clearSelection();
}

// Gives the top left corner of the dragged image rather than the pointer, so that the target
// follows what the user sees. A pointer at (200, 60) with a grab offset of (12.5, 20) gives
// (187.5, 40), which is then mapped to the window.
QPointF EditorCanvas::imageCornerInWindow(QPointF pointer, const QMimeData *mime) const
{
    return mapTo(window(), pointer - dragmime::grabOffsetOf(mime));
}

void EditorCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the move and drop events only to a widget that accepted the enter event.
    event->acceptProposedAction();
    m_interaction.updateHover(dragmime::dataOf(event->mimeData()), imageCornerInWindow(event->position(), event->mimeData()));
}

void EditorCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
    m_interaction.updateHover(dragmime::dataOf(event->mimeData()), imageCornerInWindow(event->position(), event->mimeData()));
}

void EditorCanvas::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    // No drop event follows once the drag has left, so the outline has to be removed here.
    m_interaction.clearHover();
}

void EditorCanvas::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    // The target is worked out from the drop event's own position and data, not from the last
    // hover.
    m_interaction.drop(dragmime::dataOf(event->mimeData()), imageCornerInWindow(event->position(), event->mimeData()));
}

} // namespace zentile::ui
