/*
 * Holds the layer being edited and turns each edit into an undo step. An edit takes a snapshot,
 * changes the members and hands the old snapshot to commit(), which compares it with the new
 * state, pushes a command and signals the change. Undo and redo come back through restore(), which
 * records nothing. Questions of placement are answered by packing the current list afresh, so no
 * positions are stored here. Reading a layer file is separate: it only returns layers or a
 * refusal, and importContent() takes one over.
 */
#include "ui/editor/editor_document.h"

#include "domain/actions/smart_key_action.h"
#include "domain/json.h"
#include "files/bounded_file.h"

#include "ui/editor/editor_grid_math.h"
#include "ui/editor/snapshot_command.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace zentile::ui {

namespace {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

constexpr int kCreateModeGrid = 4;

// The two merge ids differ, so a rename followed by a resize stays two undo steps.
constexpr int kRenameStep = 1;
constexpr int kResizeStep = 2;

// Drops null entries, since code such as withRoomFor() dereferences the keys of the list without
// checking.
std::vector<SmartKeyPtr> presentKeys(const domain::LayerDefinition &layer)
{
    std::vector<SmartKeyPtr> keys;
    for (const auto &key : layer.keys) {
        if (key)
            keys.push_back(key);
    }
    return keys;
}

// A grid count as the document gives it, before reading clamps it; nothing when absent or
// no integer (reading then names the fault).
std::optional<int64_t> rawCount(const domain::Json &document, const char *key)
{
    if (!document.is_object())
        return std::nullopt;
    const auto found = document.find(key);
    if (found == document.end())
        return std::nullopt;
    // An unsigned value above the int64_t maximum is capped there instead of wrapping to a
    // negative number; it still lies far outside the grid limits and is refused as too large.
    if (found->is_number_unsigned())
        return int64_t(std::min<uint64_t>(found->get<uint64_t>(), uint64_t(std::numeric_limits<int64_t>::max())));
    if (found->is_number_integer())
        return found->get<int64_t>();
    return std::nullopt;
}

} // namespace

using namespace grid_math;

// The initialisers read m_opened, not the moved-from parameter, so m_opened must stay declared
// before the other members. The opened layer itself is kept as it was, while the name, clamped
// size and keys are working copies.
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
    // Must be taken before the member changes, or commit() would see no difference and record
    // nothing.
    const EditorSnapshot before = snapshot();
    m_name = name;
    commit(before, tr("Rename layer"), kRenameStep);
}

void EditorDocument::resize(int rows, int cols)
{
    // Clamping comes before the comparison, so asking for 12 rows on a grid that already has 8
    // counts as no change and adds no step.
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
    // Packs once for the whole list, then matches by pointer, so two widgets with equal content
    // are told apart.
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
    // Params are set only for types that have some; otherwise the field keeps its default.
    if (!params.empty())
        fields.params = std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

// A filler is a 1 x 1 key with no action and exactly the filler label. A key that does nothing but
// has another label or a larger span is not one, so withRoomFor() never removes it.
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
    // Each pass either returns or removes one filler, so the loop ends. Packing runs again after
    // every removal because the remaining widgets may land elsewhere. The list is a copy, so a
    // failed attempt leaves the caller's keys as they were.
    for (;;) {
        const auto placedWidgets = domain::packWidgets(m_cols, m_rows, keys);
        const bool fits = std::any_of(placedWidgets.begin(), placedWidgets.end(),
                                      [&](const domain::PlacedWidget &p) { return p.key == key; });
        if (fits)
            return keys;
        // Searches from the end, so the last filler goes first. The wanted key is skipped because
        // a blank new key can itself look like a filler.
        auto filler = std::find_if(keys.rbegin(), keys.rend(),
                                   [&](const SmartKeyPtr &candidate) { return candidate != key && isFiller(*candidate); });
        if (filler == keys.rend())
            return std::nullopt;
        // A reverse iterator's base() points one element further on. For a filler at index 3,
        // base() gives index 4, and stepping once more first gives index 3, the one to erase.
        keys.erase(std::next(filler).base());
    }
}

// Checks run from the outside in: the file, its JSON, its shape, then each layer in turn. The
// first failure refuses the whole file, and layers already read from it are dropped.
LayerFileRead EditorDocument::readLayerFile(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    const auto refused = [](QString reason) { return LayerFileRead{{}, std::move(reason)}; };
    // Only a regular file is read, opened without blocking: a FIFO would stall the studio
    // for good and a device could be endless.
    const files::BoundedRead read = files::readBoundedFile(path, kMaxLayerFileBytes);
    switch (read.status) {
    case files::BoundedRead::Status::Ok:
        break;
    case files::BoundedRead::Status::NotRegular:
        return refused(tr("%1 is not a regular file, so it cannot be a layer").arg(file));
    case files::BoundedRead::Status::TooLarge:
        return refused(tr("%1 is too large to be a layer: the phone takes at most 1 MiB").arg(file));
    case files::BoundedRead::Status::Missing:
    case files::BoundedRead::Status::Failed:
        return refused(tr("Could not open %1: %2").arg(file, read.error));
    }

    domain::Json tree;
    try {
        tree = domain::parseJson(std::string_view(read.bytes.constData(), size_t(read.bytes.size())));
    } catch (const domain::JsonSyntaxError &e) {
        return refused(tr("%1 is not a valid layer: the text is not valid JSON at line %2, column %3")
                           .arg(file)
                           .arg(qulonglong(e.line()))
                           .arg(qulonglong(e.column())));
    } catch (const std::exception &e) {
        return refused(tr("%1 is not a valid layer: %2").arg(file, QString::fromUtf8(e.what())));
    }

    // A file of several layers, as the phone simulator keeps them.
    const domain::Json *list = nullptr;
    // An object with an "id" counts as a single layer even if it also has a "layers" array.
    if (tree.is_array())
        list = &tree;
    else if (tree.is_object() && !tree.contains("id") && tree.contains("layers") && tree["layers"].is_array())
        list = &tree["layers"];
    // These pointers lead into `tree`, which must stay alive and unchanged until the loop below is
    // done.
    std::vector<const domain::Json *> documents;
    if (list) {
        for (const domain::Json &entry : *list)
            documents.push_back(&entry);
        if (documents.empty())
            return refused(tr("%1 holds no layer").arg(file));
    } else {
        documents.push_back(&tree);
    }

    LayerFileRead result;
    for (size_t i = 0; i < documents.size(); ++i) {
        const domain::Json &document = *documents[i];
        // Names the layer within a file of several.
        const QString which = documents.size() > 1 ? tr("layer %1 of %2").arg(i + 1).arg(file) : file;
        const std::optional<int64_t> columns = rawCount(document, "columns");
        const std::optional<int64_t> rows = rawCount(document, "rows");
        // Checked on the raw counts, since a size clamped in reading would hide that the file
        // asked for something else. An absent or non-integer count passes here and is left to
        // fromJson().
        if ((columns && (*columns < kMinGrid || *columns > kMaxGrid)) || (rows && (*rows < kMinGrid || *rows > kMaxGrid)))
            return refused(tr("%1 has a grid of %2 \u00D7 %3: a layer has 1 to 8 columns and 1 to 8 rows")
                               .arg(which)
                               .arg(columns.value_or(0))
                               .arg(rows.value_or(0)));
        domain::LayerDefinition layer;
        try {
            layer = domain::LayerDefinition::fromJson(document);
        } catch (const std::exception &e) {
            return refused(tr("%1 is not a valid layer: %2").arg(which, QString::fromUtf8(e.what())));
        }
        // Counts widgets, not the cells they span: a 3 x 2 grid takes up to 6 widgets of any size,
        // and a seventh refuses the file.
        const int64_t cells = layer.columns * layer.rows;
        if (int64_t(layer.keys.size()) > cells)
            return refused(tr("%1 holds %2 widgets, more than the %3 cells of its grid")
                               .arg(which)
                               .arg(qulonglong(layer.keys.size()))
                               .arg(cells));
        result.layers.push_back(std::move(layer));
    }
    return result;
}

// Sends the whole list, including widgets that packing cannot place. The import file name is not
// part of the definition.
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

// Copies the list of key pointers, not the keys. The opened layer is left out, so undo never
// switches between replace and create mode.
EditorSnapshot EditorDocument::snapshot() const
{
    return EditorSnapshot{m_name, m_cols, m_rows, m_keys, m_importedFrom};
}

void EditorDocument::restore(const EditorSnapshot &snapshot)
{
    m_name = snapshot.name;
    m_cols = snapshot.cols;
    m_rows = snapshot.rows;
    m_keys = snapshot.keys;
    m_importedFrom = snapshot.importedFrom;
    // Both signals wait until every member is set, so listeners never see a half-restored layer.
    Q_EMIT restored();
    Q_EMIT changed();
}

void EditorDocument::commitPendingEdits()
{
    // The hook may make edits that lead back here; the flag makes such a nested call return at
    // once instead of running the hook again.
    if (!m_pendingEdits || m_committing)
        return;
    m_committing = true;
    m_pendingEdits();
    m_committing = false;
}

// Records and signals nothing by itself: the caller takes a snapshot before and calls commit()
// after, which makes the import one undo step.
void EditorDocument::importContent(const domain::LayerDefinition &layer, const QString &fileName)
{
    m_importedFrom = fileName;
    m_name = QString::fromStdString(layer.displayName);
    m_cols = clampedGrid(layer.columns);
    m_rows = clampedGrid(layer.rows);
    m_keys = presentKeys(layer);
}

void EditorDocument::commit(const EditorSnapshot &before, const QString &text, int mergeId)
{
    EditorSnapshot after = snapshot();
    // Keys compare by pointer, so swapping one for an equal copy still makes a step. The stack
    // owns the pushed command, and pushing discards any steps that could have been redone.
    if (after != before)
        m_undo.push(new SnapshotCommand(*this, before, std::move(after), text, mergeId));
    // Emitted even when no step was pushed.
    Q_EMIT changed();
}

} // namespace zentile::ui
