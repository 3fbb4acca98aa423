#include "ui/editor/editor_document.h"

#include "domain/actions/smart_key_action.h"

#include "ui/editor/editor_grid_math.h"
#include "ui/editor/snapshot_command.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zentile::ui {

namespace {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

constexpr int kCreateModeGrid = 4;

constexpr int kRenameStep = 1;
constexpr int kResizeStep = 2;

std::vector<SmartKeyPtr> presentKeys(const domain::LayerDefinition &layer)
{
    std::vector<SmartKeyPtr> keys;
    for (const auto &key : layer.keys) {
        if (key)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

using namespace grid_math;

EditorDocument::EditorDocument(std::optional<domain::LayerDefinition> layer, QObject *parent)
    : QObject(parent)
    , m_opened(std::move(layer))
    , m_name(m_opened ? QString::fromStdString(m_opened->displayName) : tr("My Layer"))
    , m_cols(m_opened ? clampedGrid(m_opened->columns) : kCreateModeGrid)
    , m_rows(m_opened ? clampedGrid(m_opened->rows) : kCreateModeGrid)
    , m_keys(m_opened ? presentKeys(*m_opened) : std::vector<SmartKeyPtr>())
{
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT unpushedChangesChanged(!clean); });
}

EditorDocument::~EditorDocument()
{
    // The stack's own teardown signals nothing to the half-destroyed document.
    QObject::disconnect(&m_undo, nullptr, this, nullptr);
}

void EditorDocument::setName(const QString &name)
{
    if (name == m_name)
        return;
    const EditorSnapshot before = snapshot();
    m_name = name;
    commit(before, tr("Rename layer"), kRenameStep);
}

void EditorDocument::resize(int rows, int cols)
{
    rows = clampedGrid(rows);
    cols = clampedGrid(cols);
    if (rows == m_rows && cols == m_cols)
        return;
    const EditorSnapshot before = snapshot();
    m_rows = rows;
    m_cols = cols;
    commit(before, tr("Grid size"), kResizeStep);
}

std::optional<int> EditorDocument::indexOf(const SmartKeyPtr &key) const
{
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    if (found == m_keys.end())
        return std::nullopt;
    return int(found - m_keys.begin());
}

std::vector<domain::PlacedWidget> EditorDocument::placed() const
{
    return domain::packWidgets(m_cols, m_rows, m_keys);
}

std::vector<int> EditorDocument::unplacedIndexes() const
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

SmartKeyPtr EditorDocument::newWidget(LayerWidgetType type)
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

bool EditorDocument::isFiller(const SmartKey &key)
{
    static const std::string filler = kFillerLabel.toStdString();
    return key.type() == LayerWidgetType::key
        && std::dynamic_pointer_cast<const domain::NoopAction>(key.action()) != nullptr && key.colSpan() == 1
        && key.rowSpan() == 1 && key.label() == filler;
}

std::optional<std::vector<SmartKeyPtr>> EditorDocument::withRoomFor(std::vector<SmartKeyPtr> keys,
                                                                     const SmartKeyPtr &key) const
{
    for (;;) {
        const auto placedWidgets = domain::packWidgets(m_cols, m_rows, keys);
        const bool fits = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
        if (fits)
            return keys;
        auto filler = std::find_if(keys.rbegin(), keys.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == keys.rend())
            return std::nullopt;
        keys.erase(std::next(filler).base());
    }
}

domain::LayerDefinition EditorDocument::definitionFor(const std::string &id, const QString &displayName) const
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

EditorSnapshot EditorDocument::snapshot() const
{
    return EditorSnapshot{m_name, m_cols, m_rows, m_keys};
}

void EditorDocument::restore(const EditorSnapshot &snapshot)
{
    m_name = snapshot.name;
    m_cols = snapshot.cols;
    m_rows = snapshot.rows;
    m_keys = snapshot.keys;
    Q_EMIT restored();
    Q_EMIT changed();
}

void EditorDocument::commitPendingEdits()
{
    if (!m_pendingEdits || m_committing)
        return;
    m_committing = true;
    m_pendingEdits();
    m_committing = false;
}

void EditorDocument::load(const domain::LayerDefinition &layer)
{
    m_opened.reset();
    m_name = QString::fromStdString(layer.displayName);
    m_cols = clampedGrid(layer.columns);
    m_rows = clampedGrid(layer.rows);
    m_keys = presentKeys(layer);
}

void EditorDocument::commit(const EditorSnapshot &before, const QString &text, int mergeId)
{
    EditorSnapshot after = snapshot();
    if (after != before)
        m_undo.push(new SnapshotCommand(*this, before, std::move(after), text, mergeId));
    Q_EMIT changed();
}

} // namespace zentile::ui
