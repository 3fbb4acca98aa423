/*
 * Keeps the editor's selection as an index into the document's key list and turns requests to add,
 * edit, delete, import or paste widgets into single named steps. Such a change takes a snapshot,
 * edits a copy of its key list, hands that to the document and commits with the snapshot as the
 * state before. Moves build their new list in placeAt() and finish in settlePlacement(). Because a
 * changed list can shift indexes, a widget is found again by its key pointer before it is
 * selected. setSelection() is where the index changes, the preview is dropped and the serial
 * rises.
 */
#include "ui/editor/editor_interaction.h"

#include "domain/json.h"
#include "ui/editor/editor_document.h"
#include "ui/editor/editor_grid_math.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using namespace grid_math;

EditorInteraction::EditorInteraction(EditorDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
    connect(&m_document, &EditorDocument::restored, this, &EditorInteraction::followRestore);
    // A preview shows edits on top of the widget as it was; the layer changed under it.
    connect(&m_document, &EditorDocument::changed, this, [this] { m_preview.reset(); });
}

SmartKeyPtr EditorInteraction::selectedKey() const
{
    const auto &keys = m_document.keys();
    if (!m_selection || *m_selection < 0 || *m_selection >= int(keys.size()))
        return nullptr;
    return keys[size_t(*m_selection)];
}

bool EditorInteraction::isSelected(const SmartKeyPtr &key) const
{
    // The null check matters: without a selection, a null `key` would otherwise compare equal to
    // the null selected key.
    const SmartKeyPtr selected = selectedKey();
    return selected && selected == key;
}

void EditorInteraction::setSelectionPreview(SmartKeyPtr preview)
{
    // A preview is drawn in the selected cell, so without a selected widget it is dropped and
    // counts as null in the comparison below.
    if (preview && !selectedKey())
        preview.reset();
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    Q_EMIT changed();
}

void EditorInteraction::selectIndex(int index)
{
    if (index < 0 || index >= int(m_document.keys().size()))
        return;
    // Pending edits are committed while the old selection still stands; the comparison with
    // `index` below then sees the selection as the commit left it. Choosing the same index again
    // leaves the serial alone.
    m_document.commitPendingEdits();
    setSelection(index, m_selection == index);
    Q_EMIT changed();
}

void EditorInteraction::selectPlaced(const domain::PlacedWidget &placedWidget)
{
    m_document.commitPendingEdits();
    // Looked up after the commit, so the index fits the list as it is now. A key that is not in
    // the list leaves the selection as it was.
    const std::optional<int> index = m_document.indexOf(placedWidget.key);
    if (!index)
        return;
    setSelection(index, m_selection == index);
    Q_EMIT changed();
}

void EditorInteraction::clearSelection()
{
    if (!m_selection)
        return;
    m_document.commitPendingEdits();
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

// At least one of `columns` and `rows` must be non-zero, since the walk ends only on another
// widget or past the grid's edge. Reaching the edge keeps the present selection.
void EditorInteraction::selectNeighbour(int columns, int rows)
{
    const auto placedWidgets = m_document.placed();
    if (placedWidgets.empty())
        return;
    const SmartKeyPtr key = selectedKey();
    const auto current = std::find_if(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
    // Reached without a selection, and also when the selected widget has no place on the grid;
    // both start from the first placed widget.
    if (current == placedWidgets.end()) {
        selectIndex(*m_document.indexOf(placedWidgets.front().key));
        return;
    }
    // Step cell by cell from the widget's edge until another widget covers the cell.
    int column = columns > 0 ? current->column + current->columnSpan - 1 : current->column;
    // Moving right or down starts at the far edge of the span. A widget at column 2 that is 2 wide
    // starts at column 3, so the first cell looked at is column 4. The other coordinate stays on
    // the widget's top row or left column.
    int row = rows > 0 ? current->row + current->rowSpan - 1 : current->row;
    for (;;) {
        column += columns;
        row += rows;
        if (column < 0 || row < 0 || column >= m_document.cols() || row >= m_document.rows())
            return;
        for (const domain::PlacedWidget &p : placedWidgets) {
            if (p.key != key && column >= p.column && column < p.column + p.columnSpan && row >= p.row
                && row < p.row + p.rowSpan) {
                selectIndex(*m_document.indexOf(p.key));
                return;
            }
        }
    }
}

void EditorInteraction::addWidget(LayerWidgetType type)
{
    m_document.commitPendingEdits();
    // Taken after the pending edits are committed, so they do not become part of this step. It
    // serves both as the way back and as the state before the commit.
    const EditorSnapshot before = m_document.snapshot();
    const SmartKeyPtr key = EditorDocument::newWidget(type);
    std::vector<SmartKeyPtr> keys = before.keys;
    keys.push_back(key);
    m_document.setKeys(std::move(keys));
    // makeRoomFor() works on the document's own list, so the new key has to be in there already.
    if (!makeRoomFor(key)) {
        m_document.setKeys(before.keys); // the grid stays as it was
        return;
    }
    // Removed fillers may have shifted the list, so the index is looked up rather than taken as
    // the last one.
    setSelection(m_document.indexOf(key), false);
    m_document.commit(before, tr("Add widget"));
}

void EditorInteraction::applyToSelection(SmartKeyPtr key)
{
    // selectedKey() also checks the range, which makes the plain subscript below valid.
    if (!key || !selectedKey())
        return;
    const EditorSnapshot before = m_document.snapshot();
    std::vector<SmartKeyPtr> keys = before.keys;
    // The replacement takes the same index, so the selection and its serial need no update.
    keys[size_t(*m_selection)] = std::move(key);
    m_document.setKeys(std::move(keys));
    m_document.commit(before, tr("Edit widget"));
}

void EditorInteraction::deleteSelection()
{
    if (!selectedKey())
        return;
    const EditorSnapshot before = m_document.snapshot();
    std::vector<SmartKeyPtr> keys = before.keys;
    keys.erase(keys.begin() + *m_selection);
    m_document.setKeys(std::move(keys));
    setSelection(std::nullopt, false);
    m_document.commit(before, tr("Delete widget"));
}

void EditorInteraction::deleteIndexes(std::vector<int> indexes)
{
    // Erasing from the highest index down keeps the remaining indexes valid: {1, 3, 3} becomes 3,
    // 1. Duplicates must go, or the second 3 would erase the widget that moved into that place.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const EditorSnapshot before = m_document.snapshot();
    // Remembered by pointer, because erasing an earlier widget shifts the selected one to a lower
    // index.
    const SmartKeyPtr selected = selectedKey();
    std::vector<SmartKeyPtr> keys = before.keys;
    for (int index : indexes) {
        if (index >= 0 && index < int(keys.size()))
            keys.erase(keys.begin() + index);
    }
    m_document.setKeys(std::move(keys));
    // If the selected widget was itself deleted, the lookup finds nothing and the selection is
    // cleared.
    if (m_selection)
        setSelection(selected ? m_document.indexOf(selected) : std::nullopt, false);
    m_document.commit(before, tr("Delete widgets"));
}

void EditorInteraction::moveSelectionBy(int columns, int rows)
{
    m_document.commitPendingEdits();
    // Read after the commit, which may have put another key at the selected index.
    const SmartKeyPtr key = selectedKey();
    if (!key)
        return;
    for (const domain::PlacedWidget &p : m_document.placed()) {
        if (p.key != key)
            continue;
        // The inner maximum keeps the upper bound from falling below 0. In 5 columns, a widget 2
        // wide at column 3 moved by 1 is held at 3; with the row unchanged too, no step is made.
        const int column = std::clamp(p.column + columns, 0, std::max(0, m_document.cols() - p.columnSpan));
        const int row = std::clamp(p.row + rows, 0, std::max(0, m_document.rows() - p.rowSpan));
        if (column == p.column && row == p.row)
            return;
        const EditorSnapshot before = m_document.snapshot();
        settlePlacement(before, placeAt(before.keys, *m_selection, GridCell{column, row}, false), true, tr("Move widget"));
        return;
    }
}

void EditorInteraction::importLayer(const domain::LayerDefinition &layer, const QString &fileName)
{
    m_document.commitPendingEdits();
    const EditorSnapshot before = m_document.snapshot();
    m_document.importContent(layer, fileName);
    setSelection(std::nullopt, false);
    m_document.commit(before, tr("Import layer"));
}

std::optional<QString> EditorInteraction::selectedWidgetJson() const
{
    const SmartKeyPtr key = selectedKey();
    if (!key)
        return std::nullopt;
    return QString::fromStdString(key->toJson().dump(2));
}

std::optional<QString> EditorInteraction::pasteWidgetJson(const QString &text)
{
    SmartKeyPtr pasted;
    try {
        // Parsing comes before anything is committed, so unusable text leaves the pending edits
        // and the layer alone.
        const domain::Json json = domain::parseJson(text.toStdString());
        // A layer from the phone keeps widgets of types it does not know as plain keys; a
        // paste says so instead.
        if (json.is_object() && json.contains("type") && json["type"].is_string()
            && !domain::widgetTypeFromName(json["type"].get<std::string>()))
            return tr("The clipboard holds a widget of a type this studio does not know: %1")
                .arg(QString::fromStdString(json["type"].get<std::string>()));
        pasted = SmartKey::fromJson(json);
    } catch (const std::exception &e) {
        return tr("The clipboard holds no widget: %1").arg(QString::fromUtf8(e.what()));
    }
    m_document.commitPendingEdits();
    SmartKey::Fields fields = pasted->fields();
    fields.col.reset(); // the first free place that fits
    fields.row.reset();
    const SmartKeyPtr key = SmartKey::create(std::move(fields));
    const EditorSnapshot before = m_document.snapshot();
    std::vector<SmartKeyPtr> keys = before.keys;
    keys.push_back(key);
    m_document.setKeys(std::move(keys));
    const std::vector<int> unplaced = m_document.unplacedIndexes();
    // The pasted key is the last in the list, so its index is the size less one. Unlike
    // addWidget(), a paste does not remove fillers to get a place.
    if (std::find(unplaced.begin(), unplaced.end(), int(m_document.keys().size()) - 1) != unplaced.end()) {
        // The old list goes back first, so the count below covers only the widgets that were there
        // before. On a 3 by 3 grid with 8 cells taken, a 2 by 2 widget gets the message about its
        // size; with 9 taken, the grid is reported as full.
        m_document.setKeys(before.keys);
        int taken = 0;
        for (const domain::PlacedWidget &p : m_document.placed())
            taken += p.columnSpan * p.rowSpan;
        if (taken < m_document.cols() * m_document.rows())
            return tr("No free place fits this %1\u00D7%2 widget")
                .arg(std::clamp<int64_t>(key->colSpan(), 1, m_document.cols()))
                .arg(std::clamp<int64_t>(key->rowSpan(), 1, m_document.rows()));
        return tr(kGridFullNotice);
    }
    setSelection(m_document.indexOf(key), false);
    m_document.commit(before, tr("Paste widget"));
    return std::nullopt;
}

void EditorInteraction::duplicateSelection()
{
    const std::optional<QString> json = selectedWidgetJson();
    if (!json)
        return;
    m_document.commitPendingEdits();
    // The text is read again because the commit may have changed the widget; the first reading
    // only shows that there is something to copy.
    if (const std::optional<QString> failure = pasteWidgetJson(*selectedWidgetJson()))
        Q_EMIT noticeRequested(*failure);
}

bool EditorInteraction::makeRoomFor(const SmartKeyPtr &key)
{
    // Tried on a copy first: fillers are removed only when that gives `key` a place.
    std::optional<std::vector<SmartKeyPtr>> keys = m_document.withRoomFor(m_document.keys(), key);
    if (!keys) {
        Q_EMIT noticeRequested(tr(kGridFullNotice));
        return false;
    }
    m_document.setKeys(std::move(*keys));
    return true;
}

void EditorInteraction::setSelection(std::optional<int> index, bool sameWidget)
{
    // An equal index is not enough to stop here: after a deletion or a restore it can stand for
    // another widget, so callers pass false to force a new serial. changed() is left to the
    // callers.
    if (index == m_selection && sameWidget)
        return;
    m_preview.reset();
    m_selection = index;
    ++m_selectionSerial;
    Q_EMIT selectionChanged();
}

void EditorInteraction::followRestore()
{
    // The outline was worked out for the layer as it was before the restore.
    m_hover.reset();
    const std::optional<int> index =
        m_selection && *m_selection < int(m_document.keys().size()) ? m_selection : std::nullopt;
    setSelection(index, false);
}

} // namespace zentile::ui
