#include "ui/editor/editor_state.h"

#include "domain/actions/smart_key_action.h"
#include "domain/format_error.h"
#include "domain/json.h"
#include "state/layers_controller.h"

#include "ui/editor/editor_logging.h"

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

// Spans and positions come from phone documents unchecked; keep arithmetic on them in int
// range.
int saturatedInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}

int clampedGrid(int64_t value)
{
    return int(std::clamp<int64_t>(value, EditorState::kMinGrid, EditorState::kMaxGrid));
}

// Half-open ranges [a, a + aLength) and [b, b + bLength) share at least one value. `a` and
// both lengths are small (a grid cell and clamped spans); `b` is a position from the phone,
// so nothing is added to it.
bool overlaps(int64_t a, int64_t aLength, int64_t b, int64_t bLength)
{
    return a - bLength < b && b < a + aLength;
}

// One step of the undo stack: the layer before and after a change. The change has been
// made when the step is pushed, so its first redo does nothing.
class SnapshotCommand : public QUndoCommand
{
public:
    SnapshotCommand(EditorState &state, EditorSnapshot before, EditorSnapshot after, const QString &text, int id)
        : QUndoCommand(text)
        , m_state(state)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_id(id)
    {
    }

    int id() const override { return m_id; }
    bool mergeWith(const QUndoCommand *other) override
    {
        if (other->id() != m_id)
            return false;
        m_after = static_cast<const SnapshotCommand *>(other)->m_after;
        return true;
    }
    void undo() override { m_state.restore(m_before); }
    void redo() override
    {
        if (std::exchange(m_first, false))
            return;
        m_state.restore(m_after);
    }

private:
    EditorState &m_state;
    EditorSnapshot m_before;
    EditorSnapshot m_after;
    int m_id;
    bool m_first = true;
};

constexpr int kRenameStep = 1;
constexpr int kResizeStep = 2;

} // namespace

EditorState::EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer, QObject *parent)
    : QObject(parent)
    , m_layers(layers)
    , m_opened(std::move(layer))
    , m_name(m_opened ? QString::fromStdString(m_opened->displayName) : tr("My Layer"))
    , m_cols(m_opened ? clampedGrid(m_opened->columns) : kCreateModeGrid)
    , m_rows(m_opened ? clampedGrid(m_opened->rows) : kCreateModeGrid)
{
    if (m_opened) {
        for (const auto &key : m_opened->keys) {
            if (key)
                m_keys.push_back(key);
        }
    }
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT unpushedChangesChanged(!clean); });
}

EditorState::~EditorState()
{
    // The stack's own teardown signals nothing to the half-destroyed state.
    QObject::disconnect(&m_undo, nullptr, this, nullptr);
}

void EditorState::setName(const QString &name)
{
    if (name == m_name)
        return;
    const EditorSnapshot before = snapshot();
    m_name = name;
    record(before, tr("Rename layer"), kRenameStep);
    Q_EMIT changed();
}

EditorSnapshot EditorState::snapshot() const
{
    return EditorSnapshot{m_name, m_cols, m_rows, m_keys};
}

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

void EditorState::record(const EditorSnapshot &before, const QString &text, int mergeId)
{
    EditorSnapshot after = snapshot();
    if (after == before)
        return;
    m_undo.push(new SnapshotCommand(*this, before, std::move(after), text, mergeId));
}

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
    setSelection(index, m_selection == index);
    Q_EMIT changed();
}

void EditorState::deleteIndexes(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const EditorSnapshot before = snapshot();
    const SmartKeyPtr selected = selectedKey();
    for (int index : indexes) {
        if (index >= 0 && index < int(m_keys.size()))
            m_keys.erase(m_keys.begin() + index);
    }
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
    if (const std::optional<QString> failure = pasteWidgetJson(*selectedWidgetJson()))
        Q_EMIT noticeRequested(*failure, kNoticeDuration);
}

void EditorState::moveSelectionBy(int columns, int rows)
{
    commitPendingEdits();
    const SmartKeyPtr key = selectedKey();
    if (!key)
        return;
    for (const domain::PlacedWidget &p : placed()) {
        if (p.key != key)
            continue;
        const int column = std::clamp(p.column + columns, 0, std::max(0, m_cols - p.columnSpan));
        const int row = std::clamp(p.row + rows, 0, std::max(0, m_rows - p.rowSpan));
        if (column == p.column && row == p.row)
            return;
        const EditorSnapshot before = snapshot();
        const SmartKeyPtr moved = key->withPosition(column, row);
        const int index = *m_selection;
        // Widgets in the way float to a free place, as with a drop.
        for (size_t other = 0; other < m_keys.size(); ++other) {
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
    return GridCell{std::clamp(column, 0, m_cols - 1), std::clamp(row, 0, m_rows - 1)};
}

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
    const GrabOffset grab = m_grab.value_or(GrabOffset{span.columns / 2, span.rows / 2});
    const int column = std::clamp(cell.column - grab.columns, 0, m_cols - std::clamp(span.columns, 1, m_cols));
    const int row = std::clamp(cell.row - grab.rows, 0, m_rows - std::clamp(span.rows, 1, m_rows));
    return {column, row};
}

void EditorState::_updateHover(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = _cellAt(position);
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
    if (target != m_hover) {
        m_hover = target;
        Q_EMIT changed();
    }
}

void EditorState::_clearHover()
{
    if (!m_hover)
        return;
    m_hover.reset();
    Q_EMIT changed();
}

void EditorState::beginDrag(int index, QPointF corner)
{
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
    const GridCell anchor = _anchorFor(*cell, _spanOf(data));
    m_grab.reset();
    commitPendingEdits();
    const EditorSnapshot before = snapshot();

    int index = -1;
    bool sameWidget = false;
    if (const auto *dragged = std::get_if<int>(&data); dragged && *dragged >= 0 && *dragged < int(m_keys.size())) {
        index = *dragged;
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
            m_keys[other] = SmartKey::create(std::move(fields));
        }
    }
    const SmartKeyPtr moved = dropped.withPosition(anchor.column, anchor.row);
    m_keys[size_t(index)] = moved;
    if (!_makeRoomFor(moved)) {
        m_keys = before.keys; // the grid stays as it was
        Q_EMIT changed();
        return;
    }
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
        const auto placedWidgets = domain::packWidgets(m_cols, m_rows, trial);
        const bool fits = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
        if (fits) {
            m_keys = std::move(trial);
            return true;
        }
        auto filler = std::find_if(trial.rbegin(), trial.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == trial.rend()) {
            Q_EMIT noticeRequested(tr(kGridFullNotice), kNoticeDuration);
            return false;
        }
        trial.erase(std::next(filler).base());
    }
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
    definition.keys = m_keys;
    return definition;
}

ReplaceDialogTexts EditorState::replaceDialogTexts() const
{
    if (!m_opened)
        return {};
    const QString name = QString::fromStdString(m_opened->displayName);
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
    const QPointer<EditorState> self(this);
    commitPendingEdits();
    const QString name = m_name.trimmed();
    if (name.isEmpty() || m_saving)
        co_return;
    if (isReplaceMode()) {
        const bool confirmed = co_await _confirmReplace();
        if (!self || !confirmed || m_saving)
            co_return;
    }
    setSaving(true);
    const std::string id = isReplaceMode() ? m_opened->id : state::newCustomLayerId().toStdString();
    const domain::LayerDefinition definition = definitionFor(id, name);
    state::LayersController &layers = m_layers;
    std::exception_ptr failure;
    try {
        co_await layers.pushLayer(definition);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_undo.setClean();
        Q_EMIT pushed();
    } else {
        const QString text = state::failureText(failure);
        qCWarning(lcEditor).noquote() << "[Zentile Studio] push of" << QString::fromStdString(id) << "failed:" << text;
        Q_EMIT noticeRequested(pushFailureNotice(failure), kNoticeDuration);
        Q_EMIT pushFailed(text);
    }
    if (self)
        setSaving(false);
}

QString EditorState::pushFailureNotice(std::exception_ptr failure)
{
    const QString code = state::failureCode(failure);
    if (code == QLatin1String("not_linked"))
        return tr("No phone linked: link your phone and push again");
    if (code == QLatin1String("timeout"))
        return tr("The phone did not answer in time: check the link and push again");
    if (!code.isEmpty())
        return tr("The phone refused the layer (%1)").arg(code);
    return tr("The push failed: %1").arg(state::failureText(failure));
}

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
