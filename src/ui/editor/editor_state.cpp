#include "ui/editor/editor_state.h"

#include "domain/actions/smart_key_action.h"
#include "state/layers_controller.h"

#include "ui/editor/editor_logging.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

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

} // namespace

EditorState::EditorState(state::LayersController &layers, std::optional<domain::LayerDefinition> layer, QObject *parent)
    : QObject(parent)
    , m_layers(layers)
    , m_opened(std::move(layer))
    , m_name(m_opened ? QString::fromStdString(m_opened->displayName) : QStringLiteral("My Layer"))
    , m_cols(m_opened ? clampedGrid(m_opened->columns) : kCreateModeGrid)
    , m_rows(m_opened ? clampedGrid(m_opened->rows) : kCreateModeGrid)
{
    if (m_opened) {
        for (const auto &key : m_opened->keys) {
            if (key)
                m_keys.push_back(key);
        }
    }
}

void EditorState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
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
    _makeRoomFor(moved);
    setSelection(indexOf(moved), sameWidget);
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

void EditorState::_makeRoomFor(const SmartKeyPtr &key)
{
    for (;;) {
        const auto placedWidgets = placed();
        const bool fits = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
        if (fits)
            return;
        auto filler = std::find_if(m_keys.rbegin(), m_keys.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == m_keys.rend()) {
            Q_EMIT noticeRequested(kGridFullNotice, kNoticeDuration);
            return;
        }
        m_keys.erase(std::next(filler).base());
    }
}

void EditorState::_selectPlaced(const domain::PlacedWidget &placedWidget)
{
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
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

void EditorState::applyToSelection(SmartKeyPtr key)
{
    if (!key || !selectedKey())
        return;
    m_keys[size_t(*m_selection)] = std::move(key);
    Q_EMIT changed();
}

void EditorState::deleteSelection()
{
    if (!selectedKey())
        return;
    m_keys.erase(m_keys.begin() + *m_selection);
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

void EditorState::_addWidget(LayerWidgetType type)
{
    const SmartKeyPtr key = _newWidget(type);
    m_keys.push_back(key);
    _makeRoomFor(key);
    setSelection(indexOf(key), false);
    Q_EMIT changed();
}

void EditorState::_resize(int rows, int cols)
{
    rows = clampedGrid(rows);
    cols = clampedGrid(cols);
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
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
        return {QStringLiteral("Replace preset on phone?"),
                QStringLiteral("This overwrites the built-in \"%1\" preset on the phone with your changes. "
                               "You can revert to the original anytime from the layer list.")
                    .arg(name)};
    }
    return {QStringLiteral("Replace layer on phone?"),
            QStringLiteral("This replaces \"%1\" on the phone with your changes.").arg(name)};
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
    QString failure;
    try {
        co_await layers.pushLayer(definition);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("push failed");
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        Q_EMIT pushed();
    } else {
        qCWarning(lcEditor).noquote() << "[Zentile Studio] push of" << QString::fromStdString(id) << "failed:" << failure;
        Q_EMIT pushFailed(failure);
    }
    if (self)
        setSaving(false);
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
