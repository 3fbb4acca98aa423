// The editor state's drags and drops: the cell under the pointer, the hover preview, the
// drop of a palette entry or a moved widget, and making room by moving fillers.
#include "ui/editor/editor_state.h"

#include "ui/editor/editor_grid_math.h"

#include <algorithm>
#include <cmath>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using namespace grid_math;

std::optional<GridCell> EditorState::_cellAt(QPointF position) const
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
    const int column = int(std::round(x * m_cols / canvas->width()));
    const int row = int(std::round(y * m_rows / canvas->height()));
    // Past the middle of the last cell, rounding reaches the grid's far edge: x = 390 of 400 gives
    // 4 with 4 columns, which is brought back to 3.
    return GridCell{std::clamp(column, 0, m_cols - 1), std::clamp(row, 0, m_rows - 1)};
}

// Spans are not limited to the grid here, so each caller clamps them where it matters. Foreign
// data and an index outside the list count as one cell.
domain::Span EditorState::_spanOf(const DragData &data) const
{
    if (const auto *type = std::get_if<LayerWidgetType>(&data))
        return domain::defaultSpan(*type);
    if (const auto *index = std::get_if<int>(&data)) {
        if (*index >= 0 && *index < int(m_keys.size())) {
            const SmartKey &key = *m_keys[size_t(*index)];
            return {saturatedInt(key.colSpan()), saturatedInt(key.rowSpan())};
        }
    }
    return {1, 1};
}

GridCell EditorState::_anchorFor(GridCell cell, domain::Span span) const
{
    // Without a recorded grab, as for a palette entry, the widget is centred on the cell: a span
    // of 2 or 3 is shifted back by 1.
    const GrabOffset grab = m_grab.value_or(GrabOffset{span.columns / 2, span.rows / 2});
    // The inner clamp keeps the upper bound from going negative, which std::clamp does not allow.
    // With 4 columns, a span of 2 can start at column 2 at most, and a span of 6 only at column 0.
    const int column = std::clamp(cell.column - grab.columns, 0, m_cols - std::clamp(span.columns, 1, m_cols));
    const int row = std::clamp(cell.row - grab.rows, 0, m_rows - std::clamp(span.rows, 1, m_rows));
    return {column, row};
}

void EditorState::_updateHover(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = _cellAt(position);
    // Fallback for a drag that has no grab offset yet: the first cell hovered becomes the grab
    // point, so the outline starts on the widget's present place and moves only when the pointer
    // does.
    if (const auto *index = std::get_if<int>(&data); cell && index && !m_grab) {
        if (*index >= 0 && *index < int(m_keys.size())) {
            const SmartKeyPtr &dragged = m_keys[size_t(*index)];
            for (const auto &placedWidget : placed()) {
                if (placedWidget.key == dragged) {
                    m_grab = GrabOffset{cell->column - placedWidget.column, cell->row - placedWidget.row};
                    break;
                }
            }
        }
    }
    const domain::Span span = _spanOf(data);
    std::optional<HoverTarget> target;
    if (cell) {
        const GridCell anchor = _anchorFor(*cell, span);
        target = HoverTarget{anchor.column, anchor.row, span.columns, span.rows};
    }
    // Movement within the same cell yields an equal target and causes no redraw.
    if (target != m_hover) {
        m_hover = target;
        Q_EMIT changed();
    }
}

// Keeps the grab offset, so a drag that leaves the canvas and returns still holds the widget at
// the same point.
void EditorState::_clearHover()
{
    if (!m_hover)
        return;
    m_hover.reset();
    Q_EMIT changed();
}

void EditorState::beginDrag(int index, QPointF corner)
{
    // An offset left by an earlier drag must not survive the early returns below. If none is set
    // here, _updateHover may still derive one.
    m_grab.reset();
    const std::optional<GridCell> cell = _cellAt(corner);
    if (!cell || index < 0 || index >= int(m_keys.size()))
        return;
    for (const auto &placedWidget : placed()) {
        if (placedWidget.key == m_keys[size_t(index)]) {
            m_grab = GrabOffset{cell->column - placedWidget.column, cell->row - placedWidget.row};
            return;
        }
    }
}

void EditorState::endDrag()
{
    m_grab.reset();
}

void EditorState::_handleDrop(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = _cellAt(position);
    m_hover.reset();
    if (!cell) {
        m_grab.reset();
        Q_EMIT changed();
        return;
    }
    // Must come before the grab offset is reset, since _anchorFor reads it.
    const GridCell anchor = _anchorFor(*cell, _spanOf(data));
    m_grab.reset();
    // Pending edits go in before the snapshot, so that undoing the drop does not take them back
    // too.
    commitPendingEdits();
    const EditorSnapshot before = snapshot();

    int index = -1;
    bool sameWidget = false;
    if (const auto *dragged = std::get_if<int>(&data); dragged && *dragged >= 0 && *dragged < int(m_keys.size())) {
        index = *dragged;
        // Read before the list changes; it tells setSelection whether the selection stays on the
        // same widget.
        sameWidget = m_selection == index;
    } else if (const auto *type = std::get_if<LayerWidgetType>(&data)) {
        m_keys.push_back(_newWidget(*type));
        index = int(m_keys.size()) - 1;
    } else {
        Q_EMIT changed();
        return;
    }

    const SmartKey &dropped = *m_keys[size_t(index)];
    const int64_t columnSpan = std::clamp<int64_t>(dropped.colSpan(), 1, m_cols);
    const int64_t rowSpan = std::clamp<int64_t>(dropped.rowSpan(), 1, m_rows);
    // Widgets under the drop float away rather than swap: packing finds them a free place.
    for (size_t other = 0; other < m_keys.size(); ++other) {
        // Widgets without a fixed position need no change, and col() and row() are dereferenced
        // only after this check.
        if (int(other) == index || !m_keys[other]->hasFixedPosition())
            continue;
        const SmartKey &key = *m_keys[other];
        const bool covered =
            overlaps(anchor.column, columnSpan, *key.col(), std::clamp<int64_t>(key.colSpan(), 1, m_cols))
            && overlaps(anchor.row, rowSpan, *key.row(), std::clamp<int64_t>(key.rowSpan(), 1, m_rows));
        if (covered) {
            SmartKey::Fields fields = key.fields();
            fields.col.reset();
            fields.row.reset();
            // The list entry is replaced by a new object; `before` still holds the old one, so the
            // rollback and undo get the fixed position back.
            m_keys[other] = SmartKey::create(std::move(fields));
        }
    }
    // From here on the widget is recognised by this new object, both in _makeRoomFor and in
    // indexOf.
    const SmartKeyPtr moved = dropped.withPosition(anchor.column, anchor.row);
    m_keys[size_t(index)] = moved;
    if (!_makeRoomFor(moved)) {
        // Also takes out a widget just appended from the palette and pins the floated ones again;
        // no undo step is recorded.
        m_keys = before.keys; // the grid stays as it was
        Q_EMIT changed();
        return;
    }
    // Looked up afresh because fillers removed ahead of the widget shift its index.
    setSelection(indexOf(moved), sameWidget);
    record(before, std::holds_alternative<int>(data) ? tr("Move widget") : tr("Add widget"));
    Q_EMIT changed();
}

SmartKeyPtr EditorState::_newWidget(LayerWidgetType type)
{
    SmartKey::Fields fields;
    fields.type = type;
    const domain::Span span = domain::defaultSpan(type);
    fields.colSpan = span.columns;
    fields.rowSpan = span.rows;
    fields.action = domain::NoopAction::instance();
    fields.label = domain::widgetTypeInfo(type).defaultLabel;
    domain::Json params = domain::defaultParams(type);
    if (!params.empty())
        fields.params = std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

// All conditions must hold, so a filler that was given another label, action or size is no longer
// removed to make room.
bool EditorState::isFiller(const SmartKey &key)
{
    static const std::string filler = kFillerLabel.toStdString();
    return key.type() == LayerWidgetType::key
        && std::dynamic_pointer_cast<const domain::NoopAction>(key.action()) != nullptr && key.colSpan() == 1
        && key.rowSpan() == 1 && key.label() == filler;
}

bool EditorState::_makeRoomFor(const SmartKeyPtr &key)
{
    // Tried on a copy first: fillers are removed only when that gives `key` a place.
    std::vector<SmartKeyPtr> trial = m_keys;
    for (;;) {
        // Packed anew after each removal, as one freed cell may not be enough for a larger widget.
        // The loop ends because every round either returns or shortens the list by one.
        const auto placedWidgets = domain::packWidgets(m_cols, m_rows, trial);
        const bool fits = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
        if (fits) {
            m_keys = std::move(trial);
            return true;
        }
        // `key` itself may look like a filler and must not be removed to make room for itself.
        auto filler = std::find_if(trial.rbegin(), trial.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == trial.rend()) {
            Q_EMIT noticeRequested(tr(kGridFullNotice), kNoticeDuration);
            return false;
        }
        // A reverse iterator's base() points one element further on, so it is advanced first to
        // erase the filler itself and not its successor.
        trial.erase(std::next(filler).base());
    }
}

} // namespace zentile::ui
