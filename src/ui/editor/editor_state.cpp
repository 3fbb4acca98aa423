#include "ui/editor/editor_state.h"

#include "domain/actions/smart_key_action.h"
#include "state/layers_controller.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace zentile::ui {

namespace {

Q_LOGGING_CATEGORY(lcEditor, "zentile.ui")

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

domain::Json paramsOf(std::initializer_list<std::pair<const char *, domain::Json>> entries)
{
    domain::Json params = domain::Json::object();
    for (const auto &[key, value] : entries)
        params[key] = value;
    return params;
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
    , _name(m_opened ? QString::fromStdString(m_opened->displayName) : QStringLiteral("My Layer"))
    , _cols(m_opened ? clampedGrid(m_opened->columns) : kCreateModeGrid)
    , _rows(m_opened ? clampedGrid(m_opened->rows) : kCreateModeGrid)
{
    if (m_opened) {
        for (const auto &key : m_opened->keys) {
            if (key)
                _keys.push_back(key);
        }
    }
}

void EditorState::setName(const QString &name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT changed();
}

SmartKeyPtr EditorState::selectedKey() const
{
    if (!_selection || *_selection < 0 || *_selection >= int(_keys.size()))
        return nullptr;
    return _keys[size_t(*_selection)];
}

bool EditorState::isSelected(const SmartKeyPtr &key) const
{
    const SmartKeyPtr selected = selectedKey();
    return selected && selected == key;
}

std::vector<domain::PlacedWidget> EditorState::placed() const
{
    return domain::packWidgets(_cols, _rows, _keys);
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
    const int column = int(std::round(x * _cols / canvas->width()));
    const int row = int(std::round(y * _rows / canvas->height()));
    return GridCell{std::clamp(column, 0, _cols - 1), std::clamp(row, 0, _rows - 1)};
}

domain::Span EditorState::_spanOf(const DragData &data) const
{
    if (const auto *type = std::get_if<LayerWidgetType>(&data))
        return domain::defaultSpan(*type);
    if (const auto *index = std::get_if<int>(&data)) {
        if (*index >= 0 && *index < int(_keys.size())) {
            const SmartKey &key = *_keys[size_t(*index)];
            return {saturatedInt(key.colSpan()), saturatedInt(key.rowSpan())};
        }
    }
    return {1, 1};
}

GridCell EditorState::_anchorFor(GridCell cell, domain::Span span) const
{
    const GrabOffset grab = _grab.value_or(GrabOffset{span.columns / 2, span.rows / 2});
    const int column = std::clamp(cell.column - grab.columns, 0, _cols - std::clamp(span.columns, 1, _cols));
    const int row = std::clamp(cell.row - grab.rows, 0, _rows - std::clamp(span.rows, 1, _rows));
    return {column, row};
}

void EditorState::_updateHover(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = _cellAt(position);
    if (const auto *index = std::get_if<int>(&data); cell && index && !_grab) {
        if (*index >= 0 && *index < int(_keys.size())) {
            const SmartKeyPtr &dragged = _keys[size_t(*index)];
            for (const auto &placedWidget : placed()) {
                if (placedWidget.key == dragged) {
                    _grab = GrabOffset{cell->column - placedWidget.column, cell->row - placedWidget.row};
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
    if (target != _hover) {
        _hover = target;
        Q_EMIT changed();
    }
}

void EditorState::_clearHover()
{
    if (!_hover)
        return;
    _hover.reset();
    Q_EMIT changed();
}

void EditorState::endDrag()
{
    _grab.reset();
}

void EditorState::_handleDrop(const DragData &data, QPointF position)
{
    const std::optional<GridCell> cell = _cellAt(position);
    _hover.reset();
    if (!cell) {
        _grab.reset();
        Q_EMIT changed();
        return;
    }
    const GridCell anchor = _anchorFor(*cell, _spanOf(data));
    _grab.reset();

    int index = -1;
    bool sameWidget = false;
    if (const auto *dragged = std::get_if<int>(&data); dragged && *dragged >= 0 && *dragged < int(_keys.size())) {
        index = *dragged;
        sameWidget = _selection == index;
    } else if (const auto *type = std::get_if<LayerWidgetType>(&data)) {
        _keys.push_back(_newWidget(*type));
        index = int(_keys.size()) - 1;
    } else {
        Q_EMIT changed();
        return;
    }

    const SmartKey &dropped = *_keys[size_t(index)];
    const int64_t columnSpan = std::clamp<int64_t>(dropped.colSpan(), 1, _cols);
    const int64_t rowSpan = std::clamp<int64_t>(dropped.rowSpan(), 1, _rows);
    // Widgets under the drop float away rather than swap: packing finds them a free place.
    for (size_t other = 0; other < _keys.size(); ++other) {
        if (int(other) == index || !_keys[other]->hasFixedPosition())
            continue;
        const SmartKey &key = *_keys[other];
        const bool covered =
            overlaps(anchor.column, columnSpan, *key.col(), std::clamp<int64_t>(key.colSpan(), 1, _cols))
            && overlaps(anchor.row, rowSpan, *key.row(), std::clamp<int64_t>(key.rowSpan(), 1, _rows));
        if (covered) {
            SmartKey::Fields fields = key.fields();
            fields.col.reset();
            fields.row.reset();
            _keys[other] = SmartKey::create(std::move(fields));
        }
    }
    const SmartKeyPtr moved = dropped.withPosition(anchor.column, anchor.row);
    _keys[size_t(index)] = moved;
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
    switch (type) {
    case LayerWidgetType::key:
        fields.label = "Key";
        break;
    case LayerWidgetType::slider:
        fields.label = "Slider";
        fields.params = std::make_shared<const domain::Json>(paramsOf({{"up", 82}, {"down", 81}, {"stepPx", 24}}));
        break;
    case LayerWidgetType::jogDial:
        fields.label = "Jog";
        fields.params =
            std::make_shared<const domain::Json>(paramsOf({{"left", 80}, {"right", 79}, {"detents", 24}}));
        break;
    case LayerWidgetType::dpad:
        fields.label = "D-Pad";
        fields.params = std::make_shared<const domain::Json>(
            paramsOf({{"up", 82}, {"down", 81}, {"left", 80}, {"right", 79}}));
        break;
    case LayerWidgetType::toggle:
        fields.label = "Toggle";
        break;
    case LayerWidgetType::label:
        fields.label = "Label";
        break;
    case LayerWidgetType::trackpad:
        fields.label = "Trackpad";
        fields.params = std::make_shared<const domain::Json>(paramsOf({{"gain", 2.0}}));
        break;
    }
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
        auto filler = std::find_if(_keys.rbegin(), _keys.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == _keys.rend()) {
            Q_EMIT noticeRequested(kGridFullNotice, kNoticeDuration);
            return;
        }
        _keys.erase(std::next(filler).base());
    }
}

void EditorState::_selectPlaced(const domain::PlacedWidget &placedWidget)
{
    const std::optional<int> index = indexOf(placedWidget.key);
    if (!index)
        return;
    setSelection(index, _selection == index);
    Q_EMIT changed();
}

void EditorState::clearSelection()
{
    if (!_selection)
        return;
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

void EditorState::applyToSelection(SmartKeyPtr key)
{
    if (!key || !selectedKey())
        return;
    _keys[size_t(*_selection)] = std::move(key);
    Q_EMIT changed();
}

void EditorState::deleteSelection()
{
    if (!selectedKey())
        return;
    _keys.erase(_keys.begin() + *_selection);
    setSelection(std::nullopt, false);
    Q_EMIT changed();
}

void EditorState::_addWidget(LayerWidgetType type)
{
    const SmartKeyPtr key = _newWidget(type);
    _keys.push_back(key);
    _makeRoomFor(key);
    setSelection(indexOf(key), false);
    Q_EMIT changed();
}

void EditorState::_resize(int rows, int cols)
{
    rows = clampedGrid(rows);
    cols = clampedGrid(cols);
    if (rows == _rows && cols == _cols)
        return;
    _rows = rows;
    _cols = cols;
    Q_EMIT changed();
}

domain::LayerDefinition EditorState::definitionFor(const std::string &id, const QString &displayName) const
{
    domain::LayerDefinition definition;
    definition.schemaVersion = domain::LayerDefinition::kCurrentSchemaVersion;
    definition.id = id;
    definition.displayName = displayName.toStdString();
    definition.columns = _cols;
    definition.rows = _rows;
    definition.keys = _keys;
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
    const QString name = _name.trimmed();
    if (name.isEmpty() || _saving)
        co_return;
    if (isReplaceMode()) {
        const bool confirmed = co_await _confirmReplace();
        if (!self || !confirmed || _saving)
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
    if (index == _selection && sameWidget)
        return;
    _selection = index;
    ++m_selectionSerial;
    Q_EMIT selectionChanged();
}

void EditorState::setSaving(bool saving)
{
    if (saving == _saving)
        return;
    _saving = saving;
    Q_EMIT savingChanged(saving);
}

std::optional<int> EditorState::indexOf(const SmartKeyPtr &key) const
{
    const auto found = std::find(_keys.begin(), _keys.end(), key);
    if (found == _keys.end())
        return std::nullopt;
    return int(found - _keys.begin());
}

} // namespace zentile::ui
