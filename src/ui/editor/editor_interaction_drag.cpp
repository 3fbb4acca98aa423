// The editor's drags and drops: the cell under the pointer, the hover preview, and the
// drop of a palette entry or a moved widget.
#include "ui/editor/editor_interaction.h"

#include "ui/editor/editor_document.h"
#include "ui/editor/editor_grid_math.h"

#include <algorithm>
#include <cmath>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using namespace grid_math;

std::optional<GridCell> EditorInteraction::cellAt(QPointF position) const
{
    const std::optional<QRectF> canvas = m_canvas ? m_canvas() : std::nullopt;
    if (!canvas || canvas->width() <= 0 || canvas->height() <= 0)
        return std::nullopt;
    const qreal x = position.x() - canvas->left();
    const qreal y = position.y() - canvas->top();
    if (x < 0 || y < 0 || x >= canvas->width() || y >= canvas->height())
        return std::nullopt;
    // The nearest grid corner, halves rounded away from zero (std::round). x * cols / W
    // rather than x / (W / cols): a cell width that is no exact binary fraction would turn
    // a corner lying exactly half-way into 3.4999… and round it the wrong way.
    const int column = int(std::round(x * m_document.cols() / canvas->width()));
    const int row = int(std::round(y * m_document.rows() / canvas->height()));
    return GridCell{std::clamp(column, 0, m_document.cols() - 1), std::clamp(row, 0, m_document.rows() - 1)};
}

domain::Span EditorInteraction::spanOf(const DragData &data) const
{
    if (const auto *type = std::get_if<LayerWidgetType>(&data))
        return domain::defaultSpan(*type);
    if (const auto *index = std::get_if<int>(&data)) {
        if (*index >= 0 && *index < int(m_document.keys().size())) {
            const SmartKey &key = *m_document.keys()[size_t(*index)];
            return {saturatedInt(key.colSpan()), saturatedInt(key.rowSpan())};
        }
    }
    return {1, 1};
}

GridCell EditorInteraction::anchorFor(GridCell cell, domain::Span span) const
{
    const GrabOffset grab = m_grab.value_or(GrabOffset{span.columns / 2, span.rows / 2});
    const int cols = m_document.cols();
    const int rows = m_document.rows();
    const int column = std::clamp(cell.column - grab.columns, 0, cols - std::clamp(span.columns, 1, cols));
    const int row = std::clamp(cell.row - grab.rows, 0, rows - std::clamp(span.rows, 1, rows));
    return {column, row};
}

void EditorInteraction::updateHover(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = cellAt(position);
    if (const auto *index = std::get_if<int>(&data); cell && index && !m_grab) {
        if (*index >= 0 && *index < int(m_document.keys().size())) {
            const SmartKeyPtr &dragged = m_document.keys()[size_t(*index)];
            for (const auto &placedWidget : m_document.placed()) {
                if (placedWidget.key == dragged) {
                    m_grab = GrabOffset{cell->column - placedWidget.column, cell->row - placedWidget.row};
                    break;
                }
            }
        }
    }
    const domain::Span span = spanOf(data);
    std::optional<HoverTarget> target;
    if (cell) {
        const GridCell anchor = anchorFor(*cell, span);
        target = HoverTarget{anchor.column, anchor.row, span.columns, span.rows};
    }
    if (target != m_hover) {
        m_hover = target;
        Q_EMIT changed();
    }
}

void EditorInteraction::clearHover()
{
    if (!m_hover)
        return;
    m_hover.reset();
    Q_EMIT changed();
}

void EditorInteraction::beginDrag(int index, QPointF corner)
{
    m_grab.reset();
    const std::optional<GridCell> cell = cellAt(corner);
    if (!cell || index < 0 || index >= int(m_document.keys().size()))
        return;
    for (const auto &placedWidget : m_document.placed()) {
        if (placedWidget.key == m_document.keys()[size_t(index)]) {
            m_grab = GrabOffset{cell->column - placedWidget.column, cell->row - placedWidget.row};
            return;
        }
    }
}

void EditorInteraction::endDrag()
{
    m_grab.reset();
}

void EditorInteraction::drop(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = cellAt(position);
    m_hover.reset();
    if (!cell) {
        m_grab.reset();
        Q_EMIT changed();
        return;
    }
    const GridCell anchor = anchorFor(*cell, spanOf(data));
    m_grab.reset();
    m_document.commitPendingEdits();
    const EditorSnapshot before = m_document.snapshot();

    std::vector<SmartKeyPtr> keys = before.keys;
    int index = -1;
    bool sameWidget = false;
    if (const auto *dragged = std::get_if<int>(&data); dragged && *dragged >= 0 && *dragged < int(keys.size())) {
        index = *dragged;
        sameWidget = m_selection == index;
    } else if (const auto *type = std::get_if<LayerWidgetType>(&data)) {
        keys.push_back(EditorDocument::newWidget(*type));
        index = int(keys.size()) - 1;
    } else {
        Q_EMIT changed();
        return;
    }

    const SmartKeyPtr dropped = keys[size_t(index)];
    const int64_t columnSpan = std::clamp<int64_t>(dropped->colSpan(), 1, m_document.cols());
    const int64_t rowSpan = std::clamp<int64_t>(dropped->rowSpan(), 1, m_document.rows());
    keys = floatCovered(std::move(keys), index, anchor, columnSpan, rowSpan);
    const SmartKeyPtr moved = dropped->withPosition(anchor.column, anchor.row);
    keys[size_t(index)] = moved;
    m_document.setKeys(std::move(keys));
    if (!makeRoomFor(moved)) {
        m_document.setKeys(before.keys); // the grid stays as it was
        Q_EMIT changed();
        return;
    }
    setSelection(m_document.indexOf(moved), sameWidget);
    m_document.commit(before, std::holds_alternative<int>(data) ? tr("Move widget") : tr("Add widget"));
}

} // namespace zentile::ui
