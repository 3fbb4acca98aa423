// The editor's drags and drops: the cell under the pointer, the hover preview, and the
// drop of a palette entry or a moved widget.
#include "ui/editor/editor_interaction.h"

#include "ui/editor/editor_document.h"
#include "ui/editor/editor_grid_math.h"

#include "async/detached.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using namespace grid_math;

namespace {

// A rectangle of cells whose far edges are exclusive. Areas that only touch do not overlap:
// columns 0 to 1 and an area starting at column 2 fail the test 2 < 0 + 2.
struct Area
{
    int column = 0;
    int row = 0;
    int columns = 1;
    int rows = 1;
    friend bool operator==(const Area &, const Area &) = default;
    bool overlaps(const Area &other) const
    {
        return column < other.column + other.columns && other.column < column + columns && row < other.row + other.rows
            && other.row < row + rows;
    }
};

// Which cells of the grid are taken.
class Occupancy
{
public:
    Occupancy(int columns, int rows)
        : m_columns(columns)
        , m_rows(rows)
        , m_taken(size_t(columns * rows), 0)
    {
    }
    // Does no bounds check, so `area` must lie within the grid. A `delta` of 1 takes the cells and
    // -1 gives the same cells back.
    void mark(const Area &area, int delta)
    {
        for (int r = area.row; r < area.row + area.rows; ++r)
            for (int c = area.column; c < area.column + area.columns; ++c)
                m_taken[size_t(r * m_columns + c)] += delta;
    }
    bool isFree(const Area &area) const
    {
        for (int r = area.row; r < area.row + area.rows; ++r)
            for (int c = area.column; c < area.column + area.columns; ++c)
                if (m_taken[size_t(r * m_columns + c)] != 0)
                    return false;
        return true;
    }
    // The free place for an area of `columns` x `rows` nearest to (column, row), by the
    // distance of the top-left corners, ties in reading order; nothing when none is free.
    std::optional<Area> nearestFree(int column, int row, int columns, int rows) const
    {
        std::optional<Area> best;
        int bestDistance = std::numeric_limits<int>::max();
        for (int r = 0; r + rows <= m_rows; ++r) {
            for (int c = 0; c + columns <= m_columns; ++c) {
                const Area candidate{c, r, columns, rows};
                // The squared distance orders places just as the true one would, without leaving
                // integers. The strict comparison keeps the first of equals: from column 1, free
                // places at columns 0 and 2 of the same row both score 1, and column 0 wins.
                const int distance = (c - column) * (c - column) + (r - row) * (r - row);
                if (distance < bestDistance && isFree(candidate)) {
                    best = candidate;
                    bestDistance = distance;
                }
            }
        }
        return best;
    }

private:
    int m_columns;
    int m_rows;
    // A count for each cell, row by row at r * m_columns + c. Zero means free.
    std::vector<int> m_taken;
};

Area areaOf(const domain::PlacedWidget &placed)
{
    return {placed.column, placed.row, placed.columnSpan, placed.rowSpan};
}

// The placed area of every element of `keys` (by identity, duplicates in turn), or nothing
// for those packing leaves out.
std::vector<std::optional<Area>> placedAreas(int columns, int rows, const std::vector<SmartKeyPtr> &keys)
{
    std::vector<std::optional<Area>> areas(keys.size());
    for (const domain::PlacedWidget &placed : domain::packWidgets(columns, rows, keys)) {
        for (size_t i = 0; i < keys.size(); ++i) {
            // An area already filled in is passed over, so a key that is listed twice gets its
            // second place at its second index.
            if (keys[i] == placed.key && !areas[i]) {
                areas[i] = areaOf(placed);
                break;
            }
        }
    }
    return areas;
}

SmartKeyPtr floating(const SmartKeyPtr &key)
{
    // A key without a fixed position is returned as it is, which keeps its pointer and so its
    // identity.
    if (!key->col() && !key->row())
        return key;
    SmartKey::Fields fields = key->fields();
    fields.col.reset();
    fields.row.reset();
    return SmartKey::create(std::move(fields));
}

} // namespace

// Works on its own copy of the list and leaves the document alone, so the result can be thrown
// away. It first decides where each widget should be shown (`intended`), then writes positions
// into the keys, and last repacks until packing shows that arrangement. `index` must be valid and
// `anchor` must leave the widget within the grid, as the cells are marked without a bounds check.
EditorInteraction::Placement EditorInteraction::placeAt(std::vector<SmartKeyPtr> keys, int index, GridCell anchor,
                                                        bool isNew) const
{
    const int cols = m_document.cols();
    const int rows = m_document.rows();
    const std::vector<std::optional<Area>> before = placedAreas(cols, rows, keys);
    const SmartKeyPtr dropped = keys[size_t(index)];
    const Area target{anchor.column, anchor.row, std::clamp(saturatedInt(dropped->colSpan()), 1, cols),
                      std::clamp(saturatedInt(dropped->rowSpan()), 1, rows)};
    // A widget new to the layer has no place of its own yet.
    const bool wasPlaced = !isNew && before[size_t(index)].has_value();
    const Area droppedFrom = wasPlaced ? *before[size_t(index)] : Area{};

    // The widgets in the way, and the grid without them and without the dropped one.
    std::vector<int> inTheWay;
    Occupancy occupancy(cols, rows);
    for (size_t i = 0; i < keys.size(); ++i) {
        // The dropped widget's old cells stay unmarked, so widgets in the way can move into them.
        // Widgets without a place take no cells.
        if (int(i) == index || !before[i])
            continue;
        if (before[i]->overlaps(target))
            inTheWay.push_back(int(i));
        else
            occupancy.mark(*before[i], 1);
    }
    // Marked before the search for free places, or a displaced widget could land under the dropped
    // one.
    occupancy.mark(target, 1);

    // An empty entry means that the widget may stay without a place; the repacking below holds
    // only the filled ones to their cells.
    std::vector<std::optional<Area>> intended = before;
    intended[size_t(index)] = target;
    std::vector<bool> removed(keys.size(), false);
    Placement result;
    // Comparing whole areas demands the same anchor and the same size. A widget 2 by 1 dropped one
    // column beside another 2 by 1 overlaps it but does not swap.
    const bool swap = inTheWay.size() == 1 && wasPlaced && before[size_t(inTheWay[0])] == target;
    if (swap) {
        // Dropped exactly onto a widget of the same size: the two change places.
        const Area swapped{droppedFrom.column, droppedFrom.row, target.columns, target.rows};
        intended[size_t(inTheWay[0])] = swapped;
        occupancy.mark(swapped, 1);
    } else {
        // Larger widgets find room first; each goes to the free place nearest to where it was.
        std::stable_sort(inTheWay.begin(), inTheWay.end(), [&](int a, int b) {
            return before[size_t(a)]->columns * before[size_t(a)]->rows > before[size_t(b)]->columns * before[size_t(b)]->rows;
        });
        for (int other : inTheWay) {
            const Area from = *before[size_t(other)];
            // Each turn either settles this widget or removes one more filler and tries again, so
            // the loop ends at the latest when the fillers run out.
            for (;;) {
                if (const std::optional<Area> place = occupancy.nearestFree(from.column, from.row, from.columns, from.rows)) {
                    intended[size_t(other)] = place;
                    occupancy.mark(*place, 1);
                    break;
                }
                if (EditorDocument::isFiller(*keys[size_t(other)])) {
                    removed[size_t(other)] = true; // a placeholder without room simply goes
                    break;
                }
                // Blank fillers elsewhere make room, from the end of the list.
                int filler = -1;
                for (int i = int(keys.size()) - 1; i >= 0; --i) {
                    // Fillers that are in the way themselves are passed over, as they get their
                    // own turn in the outer loop.
                    if (i != index && intended[size_t(i)] && !removed[size_t(i)] && EditorDocument::isFiller(*keys[size_t(i)])
                        && std::find(inTheWay.begin(), inTheWay.end(), i) == inTheWay.end()) {
                        filler = i;
                        break;
                    }
                }
                if (filler < 0) {
                    // Nothing more can make room, so the widget stays in the layer without a place
                    // and is counted for the question in settlePlacement().
                    intended[size_t(other)].reset();
                    ++result.offGrid;
                    break;
                }
                removed[size_t(filler)] = true;
                // The cells must be given back before the entry that names them is cleared.
                occupancy.mark(*intended[size_t(filler)], -1);
                intended[size_t(filler)].reset();
            }
        }
    }

    for (int other : inTheWay) {
        // Displaced widgets are fixed at the place found for them; one without a place loses its
        // fixed position.
        if (!removed[size_t(other)])
            keys[size_t(other)] = intended[size_t(other)] ? keys[size_t(other)]->withPosition(intended[size_t(other)]->column,
                                                                                               intended[size_t(other)]->row)
                                                           : floating(keys[size_t(other)]);
    }
    keys[size_t(index)] = dropped->withPosition(anchor.column, anchor.row);
    result.moved = keys[size_t(index)];

    // Every other widget stays where it is shown: one that packing would now put elsewhere
    // (a floating one finding the freed cells first) is fixed where it was.
    for (size_t round = 0; round <= keys.size(); ++round) {
        std::vector<SmartKeyPtr> kept;
        // Maps a position in the shortened list back to its index in `keys`, which `intended` and
        // `removed` use.
        std::vector<int> keptIndex;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!removed[i]) {
                kept.push_back(keys[i]);
                keptIndex.push_back(int(i));
            }
        }
        const std::vector<std::optional<Area>> now = placedAreas(cols, rows, kept);
        bool changed = false;
        bool blocked = false;
        for (size_t k = 0; k < kept.size(); ++k) {
            const size_t i = size_t(keptIndex[k]);
            if (!intended[i] || now[k] == intended[i])
                continue;
            // The widget is already fixed where it belongs, so fixing it again would not help;
            // whatever takes its cells has to give way.
            if (keys[i]->col() == std::optional<int64_t>(intended[i]->column)
                && keys[i]->row() == std::optional<int64_t>(intended[i]->row)) {
                blocked = true; // an earlier widget without a place claims these cells
                continue;
            }
            keys[i] = keys[i]->withPosition(intended[i]->column, intended[i]->row);
            changed = true;
        }
        if (blocked) {
            // Widgets that had no place keep none rather than take cells of shown ones.
            for (size_t i = 0; i < keys.size(); ++i) {
                if (!intended[i] && !removed[i] && keys[i]->hasFixedPosition()) {
                    keys[i] = floating(keys[i]);
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
    // Callers find the widget by this pointer, so it must be the very element that goes into the
    // result below.
    result.moved = keys[size_t(index)];
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!removed[i])
            result.keys.push_back(keys[i]);
    }
    return result;
}

// `before` must be the snapshot that `placement` was worked out from. Without widgets losing their
// place the change is made at once; otherwise nothing is changed until the user agrees.
void EditorInteraction::settlePlacement(const EditorSnapshot &before, Placement placement, bool sameWidget, const QString &text)
{
    if (placement.offGrid == 0) {
        m_document.setKeys(std::move(placement.keys));
        // Searched by pointer after the new list is set, because removed fillers may have shifted
        // the index.
        setSelection(m_document.indexOf(placement.moved), sameWidget);
        m_document.commit(before, text);
        return;
    }
    // drop() has already cleared the outline, so the canvas is told now and does not show it while
    // the question is open.
    Q_EMIT changed();
    if (!m_offGridConfirmer)
        return;
    async::startDetached(confirmOffGrid(before, std::move(placement), sameWidget, text),
                         QStringLiteral("question before widgets leave the grid"));
}

// The arguments are taken by value because the coroutine goes on after settlePlacement() has
// returned and its references are gone.
QCoro::Task<> EditorInteraction::confirmOffGrid(EditorSnapshot before, Placement placement, bool sameWidget, QString text)
{
    // The object may be destroyed during the wait. `self` is therefore tested first afterwards,
    // before any member is touched.
    const QPointer<EditorInteraction> self(this);
    const bool confirmed = co_await m_offGridConfirmer(placement.offGrid);
    // The layer may have changed while the question was open: then the answer no longer fits.
    if (!self || !confirmed || !(m_document.snapshot() == before))
        co_return;
    m_document.setKeys(std::move(placement.keys));
    setSelection(m_document.indexOf(placement.moved), sameWidget);
    m_document.commit(before, text);
}

std::optional<GridCell> EditorInteraction::cellAt(QPointF position) const
{
    const std::optional<QRectF> canvas = m_canvas ? m_canvas() : std::nullopt;
    if (!canvas || canvas->width() <= 0 || canvas->height() <= 0)
        return std::nullopt;
    const qreal x = position.x() - canvas->left();
    const qreal y = position.y() - canvas->top();
    // The right and bottom edges count as outside, like any point beyond them.
    if (x < 0 || y < 0 || x >= canvas->width() || y >= canvas->height())
        return std::nullopt;
    // The nearest grid corner, halves rounded away from zero (std::round). x * cols / W
    // rather than x / (W / cols): a cell width that is no exact binary fraction would turn
    // a corner lying exactly half-way into 3.4999… and round it the wrong way.
    const int column = int(std::round(x * m_document.cols() / canvas->width()));
    const int row = int(std::round(y * m_document.rows() / canvas->height()));
    // Rounding can give the corner past the last cell: with 4 columns on a width of 400, x = 360
    // gives 3.6, rounds to 4 and is held at 3.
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
    // Foreign data and an index outside the list count as a single cell.
    return {1, 1};
}

GridCell EditorInteraction::anchorFor(GridCell cell, domain::Span span) const
{
    // Without a grab offset, as for a palette entry, the span is centred on the cell: a widget 3
    // wide starts 1 column to the left of it.
    const GrabOffset grab = m_grab.value_or(GrabOffset{span.columns / 2, span.rows / 2});
    const int cols = m_document.cols();
    const int rows = m_document.rows();
    // Limiting the span first keeps the upper bound at 0 or more. In 4 columns a widget 2 wide can
    // start at column 2 at most, and one 6 wide only at column 0.
    const int column = std::clamp(cell.column - grab.columns, 0, cols - std::clamp(span.columns, 1, cols));
    const int row = std::clamp(cell.row - grab.rows, 0, rows - std::clamp(span.rows, 1, rows));
    return {column, row};
}

void EditorInteraction::updateHover(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = cellAt(position);
    // Makes up for a drag whose beginDrag() found no offset: the first position over the canvas
    // supplies it, and later moves keep it. A widget without a place gets none and is centred by
    // anchorFor().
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
    // Off the canvas the target is empty, which removes the outline. Moves that give the same
    // target raise no signal.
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
    // Cleared before the checks, so a start that fails does not leave the offset of an earlier
    // drag behind.
    m_grab.reset();
    const std::optional<GridCell> cell = cellAt(corner);
    if (!cell || index < 0 || index >= int(m_document.keys().size()))
        return;
    for (const auto &placedWidget : m_document.placed()) {
        if (placedWidget.key == m_document.keys()[size_t(index)]) {
            // The offset is 0 when the corner is nearest to the widget's own top-left cell.
            // anchorFor() subtracts it again, so the widget keeps its position relative to the
            // drag image.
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
    // The anchor depends on the grab offset, so it is worked out before that is cleared.
    const GridCell anchor = anchorFor(*cell, spanOf(data));
    m_grab.reset();
    m_document.commitPendingEdits();
    // Taken after the pending edits are committed, so that they stay out of this step and
    // confirmOffGrid() can compare the layer with it later.
    const EditorSnapshot before = m_document.snapshot();

    std::vector<SmartKeyPtr> keys = before.keys;
    int index = -1;
    bool sameWidget = false;
    if (const auto *dragged = std::get_if<int>(&data); dragged && *dragged >= 0 && *dragged < int(keys.size())) {
        index = *dragged;
        // Moving the widget that is already selected keeps the serial as long as its index stays
        // the same; dropping another one selects it anew.
        sameWidget = m_selection == index;
    } else if (const auto *type = std::get_if<LayerWidgetType>(&data)) {
        // Added to the copy only, so the document does not hold the new widget until
        // settlePlacement() sets the list.
        keys.push_back(EditorDocument::newWidget(*type));
        index = int(keys.size()) - 1;
    } else {
        // Foreign data or an index outside the list ends here. The signal is still needed because
        // the outline has been cleared.
        Q_EMIT changed();
        return;
    }

    const bool isNew = !std::holds_alternative<int>(data);
    settlePlacement(before, placeAt(std::move(keys), index, anchor, isNew), sameWidget,
                    std::holds_alternative<int>(data) ? tr("Move widget") : tr("Add widget"));
}

} // namespace zentile::ui
