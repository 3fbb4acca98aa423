/*
 * Holds the layer being edited as a name, a grid size and a list of widgets, plus the selection as
 * an index into that list. Edits follow one path: take a snapshot, change the members, update the
 * selection where needed, then hand the old snapshot to record(), which pushes an undo step, and
 * emit changed(). Undo and redo work on whole snapshots, which restore() puts back. Where widgets
 * sit is not stored: placed() packs the list afresh on each call, and a widget missing from its
 * result has no place. Saving is a coroutine that asks for confirmation in replace mode, pushes
 * the layer through the controller and marks the undo stack clean on success.
 */
#include "ui/editor/editor_state.h"

#include "domain/actions/smart_key_action.h"
#include "domain/format_error.h"
#include "domain/json.h"
#include "domain/link_protocol.h"
#include "state/layers_controller.h"

#include "ui/editor/editor_grid_math.h"
#include "ui/editor/editor_logging.h"
#include "ui/editor/snapshot_command.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <utility>

namespace zentile::ui {

namespace {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

constexpr int kCreateModeGrid = 4;

// Merge ids for record(). QUndoStack only tries to merge neighbouring commands with the same id,
// so the two must differ or a rename and a resize could fold into one undo step.
constexpr int kRenameStep = 1;
constexpr int kResizeStep = 2;

} // namespace

using namespace grid_math;

// The name and grid initialisers read m_opened, because `layer` has already been moved from;
// m_opened therefore has to be declared before them. Without a layer the editor starts with a
// default name and a 4 by 4 grid.
EditorState::EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer, QObject *parent)
    : QObject(parent)
    , m_layers(layers)
    , m_opened(std::move(layer))
    , m_name(m_opened ? QString::fromStdString(m_opened->displayName) : tr("My Layer"))
    , m_cols(m_opened ? clampedGrid(m_opened->columns) : kCreateModeGrid)
    , m_rows(m_opened ? clampedGrid(m_opened->rows) : kCreateModeGrid)
{
    if (m_opened) {
        // Null entries are dropped here and in importLayer(), since later code dereferences the
        // entries of m_keys without a check.
        for (const auto &key : m_opened->keys) {
            if (key)
                m_keys.push_back(key);
        }
    }
    // The stack's clean state stands for "same as on the phone", so the flag is inverted: clean
    // turning false announces unpushed changes. _save() sets the clean mark after a successful
    // push.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT unpushedChangesChanged(!clean); });
}

EditorState::~EditorState()
{
    // The stack's own teardown signals nothing to the half-destroyed state.
    QObject::disconnect(&m_undo, nullptr, this, nullptr);
}

// An unchanged name returns early, so a text field that is set from the state and reports back
// does not cause another changed().
void EditorState::setName(const QString &name)
{
    if (name == m_name)
        return;
    const EditorSnapshot before = snapshot();
    m_name = name;
    record(before, tr("Rename layer"), kRenameStep);
    Q_EMIT changed();
}

// Copying the key list copies pointers. The edits here replace an entry with a new SmartKey
// instead of altering the old one, so earlier snapshots keep their content.
EditorSnapshot EditorState::snapshot() const
{
    return EditorSnapshot{m_name, m_cols, m_rows, m_keys};
}

// Puts a snapshot back without recording a step. The selected index survives only if it still
// exists: with index 3 selected and a snapshot of three widgets, 3 < 3 fails and the selection is
// cleared.
void EditorState::restore(const EditorSnapshot &snapshot)
{
    const std::optional<int> oldSelection = m_selection;
    m_name = snapshot.name;
    m_cols = snapshot.cols;
    m_rows = snapshot.rows;
    m_keys = snapshot.keys;
    m_hover.reset();
    // The panel loads the widget anew: its fields may differ now.
    std::optional<int> index = oldSelection && *oldSelection < int(m_keys.size()) ? oldSelection : std::nullopt;
    setSelection(index, false);
    Q_EMIT changed();
}

// Call after the members have changed, with the snapshot taken before. An edit that ends where it
// began leaves no undo step. The stack owns the pushed command, and pushing drops any steps that
// could still be redone.
void EditorState::record(const EditorSnapshot &before, const QString &text, int mergeId)
{
    EditorSnapshot after = snapshot();
    if (after == before)
        return;
    m_undo.push(new SnapshotCommand(*this, before, std::move(after), text, mergeId));
}

// Runs the registered callback so that edits not yet applied reach m_keys. The m_committing flag
// stops recursion when the callback leads back to a method that commits first. Callers take their
// own snapshot after this call, so the pending edits do not become part of the caller's undo step.
void EditorState::commitPendingEdits()
{
    if (!m_pendingEdits || m_committing)
        return;
    m_committing = true;
    m_pendingEdits();
    m_committing = false;
}

void EditorState::importLayer(domain::LayerDefinition layer)
{
    commitPendingEdits();
    const EditorSnapshot before = snapshot();
    m_opened.reset();
    m_name = QString::fromStdString(layer.displayName);
    m_cols = clampedGrid(layer.columns);
    m_rows = clampedGrid(layer.rows);
    m_keys.clear();
    for (const auto &key : layer.keys) {
        if (key)
            m_keys.push_back(key);
    }
    setSelection(std::nullopt, false);
    record(before, tr("Import layer"));
    Q_EMIT changed();
}

// Matches by pointer, so the result is the indexes, in ascending order, of the widgets the packing
// left out.
std::vector<int> EditorState::unplacedIndexes() const
{
    const auto placedWidgets = placed();
    std::vector<int> result;
    for (int i = 0; i < int(m_keys.size()); ++i) {
        const bool found = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                       [&](const domain::PlacedWidget &p) { return p.key == m_keys[size_t(i)]; });
        if (!found)
            result.push_back(i);
    }
    return result;
}

void EditorState::selectIndex(int index)
{
    if (index < 0 || index >= int(m_keys.size()))
        return;
    commitPendingEdits();
    // Choosing the widget that is already selected passes true, so no selectionChanged() is sent
    // and the serial stays; changed() still goes out.
    setSelection(index, m_selection == index);
    Q_EMIT changed();
}

void EditorState::deleteIndexes(std::vector<int> indexes)
{
    // Deleting from the highest index down keeps the remaining indexes valid: for {1, 3}, erasing
    // 3 first leaves 1 where it was. Duplicates are removed first, as a second erase of the same
    // index would hit the next widget.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const EditorSnapshot before = snapshot();
    const SmartKeyPtr selected = selectedKey();
    for (int index : indexes) {
        if (index >= 0 && index < int(m_keys.size()))
            m_keys.erase(m_keys.begin() + index);
    }
    // The selected widget is found again by pointer because its index may have shifted: deleting 1
    // while 3 is selected makes it 2. If it was deleted itself, indexOf() finds nothing and the
    // selection is cleared.
    if (m_selection)
        setSelection(selected ? indexOf(selected) : std::nullopt, false);
    record(before, tr("Delete widgets"));
    Q_EMIT changed();
}

std::optional<QString> EditorState::selectedWidgetJson() const
{
    const SmartKeyPtr key = selectedKey();
    if (!key)
        return std::nullopt;
    return QString::fromStdString(key->toJson().dump(2));
}

// Returns an error text on failure and nullopt on success. Text that cannot be parsed as a widget
// is refused before pending edits are committed or the list is touched.
std::optional<QString> EditorState::pasteWidgetJson(const QString &text)
{
    SmartKeyPtr pasted;
    try {
        pasted = SmartKey::fromJson(domain::parseJson(text.toStdString()));
    } catch (const std::exception &e) {
        return tr("The clipboard holds no widget: %1").arg(QString::fromUtf8(e.what()));
    }
    commitPendingEdits();
    SmartKey::Fields fields = pasted->fields();
    fields.col.reset(); // the first free place that fits
    fields.row.reset();
    const SmartKeyPtr key = SmartKey::create(std::move(fields));
    const EditorSnapshot before = snapshot();
    m_keys.push_back(key);
    // The new widget is appended first and the packing then tells whether it got a place. If not,
    // the old list comes back and no undo step is recorded.
    const std::vector<int> unplaced = unplacedIndexes();
    if (std::find(unplaced.begin(), unplaced.end(), int(m_keys.size()) - 1) != unplaced.end()) {
        m_keys = before.keys;
        return tr(kGridFullNotice);
    }
    setSelection(indexOf(key), false);
    record(before, tr("Paste widget"));
    Q_EMIT changed();
    return std::nullopt;
}

void EditorState::duplicateSelection()
{
    const std::optional<QString> json = selectedWidgetJson();
    if (!json)
        return;
    commitPendingEdits();
    // The JSON is read again after the commit so that the copy includes the edits just applied;
    // the first read only checks that something is selected.
    if (const std::optional<QString> failure = pasteWidgetJson(*selectedWidgetJson()))
        Q_EMIT noticeRequested(*failure, kNoticeDuration);
}

// Moves the widget from where it is shown, which need not be a position stored in it, and gives it
// a fixed one. A selected widget without a place is not in placed(), so nothing happens.
void EditorState::moveSelectionBy(int columns, int rows)
{
    commitPendingEdits();
    const SmartKeyPtr key = selectedKey();
    if (!key)
        return;
    for (const domain::PlacedWidget &p : placed()) {
        if (p.key != key)
            continue;
        // Keeps the whole span inside the grid: in 4 columns, a widget of span 2 at column 1 moved
        // by 3 gives clamp(4, 0, 2) = 2. The inner max keeps the upper bound from falling below
        // the lower, which std::clamp does not allow.
        const int column = std::clamp(p.column + columns, 0, std::max(0, m_cols - p.columnSpan));
        const int row = std::clamp(p.row + rows, 0, std::max(0, m_rows - p.rowSpan));
        if (column == p.column && row == p.row)
            return;
        const EditorSnapshot before = snapshot();
        const SmartKeyPtr moved = key->withPosition(column, row);
        const int index = *m_selection;
        // Widgets in the way float to a free place, as with a drop.
        for (size_t other = 0; other < m_keys.size(); ++other) {
            // Widgets without a fixed position need no change, as the next packing places them
            // anew. The check also guards the dereference of col() and row() below.
            if (int(other) == index || !m_keys[other]->hasFixedPosition())
                continue;
            const SmartKey &k = *m_keys[other];
            if (overlaps(column, p.columnSpan, *k.col(), std::clamp<int64_t>(k.colSpan(), 1, m_cols))
                && overlaps(row, p.rowSpan, *k.row(), std::clamp<int64_t>(k.rowSpan(), 1, m_rows))) {
                SmartKey::Fields fields = k.fields();
                fields.col.reset();
                fields.row.reset();
                m_keys[other] = SmartKey::create(std::move(fields));
            }
        }
        m_keys[size_t(index)] = moved;
        setSelection(index, true);
        record(before, tr("Move widget"));
        Q_EMIT changed();
        return;
    }
}

// Needs a non-zero step in at least one direction, as the walk ends only at another widget or at
// the grid's edge. When the selection has no place or there is none, the first placed widget is
// selected.
void EditorState::selectNeighbour(int columns, int rows)
{
    const auto placedWidgets = placed();
    if (placedWidgets.empty())
        return;
    const SmartKeyPtr key = selectedKey();
    const auto current = std::find_if(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
    if (current == placedWidgets.end()) {
        selectIndex(*indexOf(placedWidgets.front().key));
        return;
    }
    // Step cell by cell from the widget's edge until another widget covers the cell.
    int column = columns > 0 ? current->column + current->columnSpan - 1 : current->column;
    // Starting at the far edge skips the widget's own cells: at column 1 with span 2, a step to
    // the right starts from 2 and first tests 3. Across the direction of travel the walk follows
    // the top or left cell.
    int row = rows > 0 ? current->row + current->rowSpan - 1 : current->row;
    for (;;) {
        column += columns;
        row += rows;
        if (column < 0 || row < 0 || column >= m_cols || row >= m_rows)
            return;
        for (const domain::PlacedWidget &p : placedWidgets) {
            if (p.key != key && column >= p.column && column < p.column + p.columnSpan && row >= p.row
                && row < p.row + p.rowSpan) {
                selectIndex(*indexOf(p.key));
                return;
            }
        }
    }
}

// Checks the range too, so an index left stale while m_keys is being changed gives null and not a
// bad access.
SmartKeyPtr EditorState::selectedKey() const
{
    if (!m_selection || *m_selection < 0 || *m_selection >= int(m_keys.size()))
        return nullptr;
    return m_keys[size_t(*m_selection)];
}

bool EditorState::isSelected(const SmartKeyPtr &key) const
{
    const SmartKeyPtr selected = selectedKey();
    return selected && selected == key;
}

std::vector<domain::PlacedWidget> EditorState::placed() const
{
    return domain::packWidgets(m_cols, m_rows, m_keys);
}

void EditorState::_selectPlaced(const domain::PlacedWidget &placedWidget)
{
    commitPendingEdits();
    const std::optional<int> index = indexOf(placedWidget.key);
    if (!index)
        return;
    setSelection(index, m_selection == index);
    Q_EMIT changed();
}

void EditorState::clearSelection()
{
    if (!m_selection)
        return;
    commitPendingEdits();
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

// Replaces the widget in place and leaves the selection alone, so no selectionChanged() is sent.
void EditorState::applyToSelection(SmartKeyPtr key)
{
    if (!key || !selectedKey())
        return;
    const EditorSnapshot before = snapshot();
    m_keys[size_t(*m_selection)] = std::move(key);
    record(before, tr("Edit widget"));
    Q_EMIT changed();
}

void EditorState::deleteSelection()
{
    if (!selectedKey())
        return;
    const EditorSnapshot before = snapshot();
    m_keys.erase(m_keys.begin() + *m_selection);
    setSelection(std::nullopt, false);
    record(before, tr("Delete widget"));
    Q_EMIT changed();
}

void EditorState::_addWidget(LayerWidgetType type)
{
    commitPendingEdits();
    const EditorSnapshot before = snapshot();
    const SmartKeyPtr key = _newWidget(type);
    m_keys.push_back(key);
    if (!_makeRoomFor(key)) {
        m_keys = before.keys; // the grid stays as it was
        return;
    }
    setSelection(indexOf(key), false);
    record(before, tr("Add widget"));
    Q_EMIT changed();
}

// Shrinking the grid removes no widgets. Those that no longer fit stay in m_keys and show up in
// unplacedIndexes(), so enlarging the grid can give them a place again.
void EditorState::_resize(int rows, int cols)
{
    rows = clampedGrid(rows);
    cols = clampedGrid(cols);
    if (rows == m_rows && cols == m_cols)
        return;
    const EditorSnapshot before = snapshot();
    m_rows = rows;
    m_cols = cols;
    record(before, tr("Grid size"), kResizeStep);
    Q_EMIT changed();
}

domain::LayerDefinition EditorState::definitionFor(const std::string &id, const QString &displayName) const
{
    domain::LayerDefinition definition;
    definition.schemaVersion = domain::LayerDefinition::kCurrentSchemaVersion;
    definition.id = id;
    definition.displayName = displayName.toStdString();
    definition.columns = m_cols;
    definition.rows = m_rows;
    // The full list goes out, including widgets that have no place in the grid.
    definition.keys = m_keys;
    return definition;
}

ReplaceDialogTexts EditorState::replaceDialogTexts() const
{
    if (!m_opened)
        return {};
    const QString name = QString::fromStdString(m_opened->displayName);
    // An id without the "custom_" prefix counts as a preset and gets the text about overwriting a
    // built-in layer.
    const bool preset = !QString::fromStdString(m_opened->id).startsWith(QLatin1String("custom_"));
    if (preset) {
        return {tr("Replace preset on phone?"),
                tr("This overwrites the built-in \"%1\" preset on the phone with your changes. "
                               "You can revert to the original anytime from the layer list.")
                    .arg(name)};
    }
    return {tr("Replace layer on phone?"),
            tr("This replaces \"%1\" on the phone with your changes.").arg(name)};
}

// Anything but a clear yes counts as no: a missing confirmer or an exception from it both give
// false. No member is read after the await, since the state may be destroyed while the question is
// open.
QCoro::Task<bool> EditorState::_confirmReplace()
{
    if (!m_confirmer)
        co_return false;
    try {
        const ReplaceDialogTexts texts = replaceDialogTexts();
        const bool answer = co_await m_confirmer(texts);
        co_return answer;
    } catch (const std::exception &e) {
        qCWarning(lcEditor) << "replace dialog failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<> EditorState::_save()
{
    // The state can be destroyed during either await, so `self` is checked after each one before
    // members are used.
    const QPointer<EditorState> self(this);
    commitPendingEdits();
    const QString name = m_name.trimmed();
    if (name.isEmpty() || m_saving)
        co_return;
    if (isReplaceMode()) {
        const bool confirmed = co_await _confirmReplace();
        // m_saving is tested again because another save may have started while the question was
        // open.
        if (!self || !confirmed || m_saving)
            co_return;
    }
    setSaving(true);
    // Replace mode keeps the id of the opened layer. Otherwise each call makes a new id, also when
    // a failed push is tried again.
    const std::string id = isReplaceMode() ? m_opened->id : state::newCustomLayerId().toStdString();
    const domain::LayerDefinition definition = definitionFor(id, name);
    state::LayersController &layers = m_layers;
    std::exception_ptr failure;
    try {
        co_await layers.pushLayer(definition);
    } catch (...) {
        // The exception is kept for later so that success and failure both pass the check of
        // `self` before any member is touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // The clean mark is set before pushed() goes out, so its listeners already see no unpushed
        // changes.
        m_undo.setClean();
        Q_EMIT pushed();
    } else {
        const QString text = state::failureText(failure);
        qCWarning(lcEditor).noquote() << "[Zentile Studio] push of" << QString::fromStdString(id) << "failed:" << text;
        Q_EMIT noticeRequested(pushFailureNotice(failure), kNoticeDuration);
        Q_EMIT pushFailed(text);
    }
    // The signals above run their direct listeners at once, and one of them may have deleted this
    // object.
    if (self)
        setSaving(false);
}

// Known codes get advice, other codes are shown as they are, and a failure without a code falls
// back to its text.
QString EditorState::pushFailureNotice(std::exception_ptr failure)
{
    const QString code = state::failureCode(failure);
    if (code == QLatin1String(domain::protocol::error::kNotLinked))
        return tr("No phone linked: link your phone and push again");
    if (code == QLatin1String(domain::protocol::error::kTimeout))
        return tr("The phone did not answer in time: check the link and push again");
    if (!code.isEmpty())
        return tr("The phone refused the layer (%1)").arg(code);
    return tr("The push failed: %1").arg(state::failureText(failure));
}

// `sameWidget` tells whether the index still means the same widget, which the number alone cannot
// show: after an undo, index 2 may hold different content. With false, the serial rises and
// selectionChanged() is sent even if the index is unchanged, which makes listeners load the widget
// anew.
void EditorState::setSelection(std::optional<int> index, bool sameWidget)
{
    if (index == m_selection && sameWidget)
        return;
    m_selection = index;
    ++m_selectionSerial;
    Q_EMIT selectionChanged();
}

void EditorState::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}

std::optional<int> EditorState::indexOf(const SmartKeyPtr &key) const
{
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    if (found == m_keys.end())
        return std::nullopt;
    return int(found - m_keys.begin());
}

} // namespace zentile::ui
