/*
 * Answers the view's questions about each layer role by role, and turns a newly arrived list into
 * row changes. setLayers compares first, then tries updateInPlace, and falls back to a reset when
 * that declines. The highlight is kept as an id beside the rows and looked up when needed, so it
 * outlasts a list that drops its layer. Row changes sit between the matching begin and end calls,
 * or are announced by dataChanged, because attached views and proxies keep their own indexes by
 * these signals.
 */
#include "ui/shell/layer_list_model.h"

#include "ui/theme/display_text.h"
#include "ui/theme/ui_icon.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

namespace zentile::ui {

namespace {

// Decides whether a row needs an update at all. A new field that data() comes to show must be
// compared here too, or setLayers would take a change in it for no change.
bool sameSummary(const state::LayerSummary &a, const state::LayerSummary &b)
{
    return a.id == b.id && a.displayName == b.displayName && a.custom == b.custom && a.hidden == b.hidden;
}

} // namespace

int LayerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_layers.size());
}

QVariant LayerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_layers.size()))
        return {};
    const state::LayerSummary &summary = m_layers[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(summary.displayName);
    case Qt::AccessibleTextRole:
        return accessibleText(summary);
    case IdRole:
        return summary.id;
    case KindLabelRole:
        return state::layerKindLabel(state::layerKind(summary));
    case HiddenRole:
        return summary.hidden;
    case HighlightedRole:
        // An empty highlight equals no id, so no row is highlighted then.
        return m_highlighted == summary.id;
    case IconRole:
        return iconCodePoint(summary);
    default:
        return {};
    }
}

void LayerListModel::setLayers(const std::vector<state::LayerSummary> &layers)
{
    // The form with both end iterators also compares the lengths, so a list that merely grew or
    // shrank is not taken for the same one.
    if (std::equal(layers.begin(), layers.end(), m_layers.begin(), m_layers.end(), sameSummary))
        return;
    if (!updateInPlace(layers)) {
        beginResetModel();
        m_layers = layers;
        endResetModel();
    }
}

// Refuses before it touches a row, so false leaves the old list whole for the reset. From A B C D
// to A D E, both kept sequences are A D, so it goes on: B and C are removed as rows 1 to 2, then E
// is inserted at row 2. From A B to B A the sequences differ and it returns false.
bool LayerListModel::updateInPlace(const std::vector<state::LayerSummary> &layers)
{
    // Rows are told apart by id; a list that repeats an id, or keeps its rows in another
    // order, is shown anew.
    QSet<QString> newIds;
    for (const state::LayerSummary &entry : layers) {
        if (newIds.contains(entry.id))
            return false;
        newIds.insert(entry.id);
    }
    QSet<QString> oldIds;
    for (const state::LayerSummary &entry : m_layers) {
        if (oldIds.contains(entry.id))
            return false;
        oldIds.insert(entry.id);
    }
    QStringList keptOld;
    for (const state::LayerSummary &entry : m_layers)
        if (newIds.contains(entry.id))
            keptOld << entry.id;
    QStringList keptNew;
    for (const state::LayerSummary &entry : layers)
        if (oldIds.contains(entry.id))
            keptNew << entry.id;
    if (keptOld != keptNew)
        return false;

    // Rows that went, from the bottom up, a run at a time.
    for (int row = int(m_layers.size()) - 1; row >= 0;) {
        if (newIds.contains(m_layers[std::size_t(row)].id)) {
            --row;
            continue;
        }
        // Going upwards keeps the row numbers still to be visited valid after each removal.
        int first = row;
        while (first > 0 && !newIds.contains(m_layers[std::size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, row);
        m_layers.erase(m_layers.begin() + first, m_layers.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Rows that came, each at its place; rows that stayed take their new content.
    for (int row = 0; row < int(layers.size()); ++row) {
        // Rows above this one already match the new list. As the kept ids are in the same order,
        // an id that is not new must stand at exactly this row.
        const state::LayerSummary &entry = layers[std::size_t(row)];
        if (!oldIds.contains(entry.id)) {
            beginInsertRows({}, row, row);
            m_layers.insert(m_layers.begin() + row, entry);
            endInsertRows();
        } else if (!sameSummary(m_layers[std::size_t(row)], entry)) {
            m_layers[std::size_t(row)] = entry;
            Q_EMIT dataChanged(index(row), index(row));
        }
    }
    return true;
}

void LayerListModel::setHighlightedId(const std::optional<QString> &id)
{
    if (id == m_highlighted)
        return;
    // Looked up before the highlight is replaced, or the old tile would not be repainted. Either
    // row is -1 when its id is missing or not listed.
    const int before = rowOf(m_highlighted);
    m_highlighted = id;
    const int after = rowOf(m_highlighted);
    for (const int row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {HighlightedRole});
    }
}

QModelIndex LayerListModel::indexOf(const QString &id) const
{
    const int row = rowOf(id);
    return row >= 0 ? index(row) : QModelIndex();
}

// The row in this model, not in a filtered view of it; -1 for no id or an unlisted one.
int LayerListModel::rowOf(const std::optional<QString> &id) const
{
    if (!id)
        return -1;
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i].id == *id)
            return int(i);
    }
    return -1;
}

int LayerListModel::iconCodePoint(const state::LayerSummary &summary)
{
    return summary.custom ? icons::kDashboardCustomize : icons::kGridView;
}

QString LayerListModel::accessibleText(const state::LayerSummary &summary)
{
    QString kind;
    switch (state::layerKind(summary)) {
    case state::LayerKind::Preset:
        kind = QCoreApplication::translate("zentile::ui::LayerListModel", "preset");
        break;
    case state::LayerKind::Custom:
        kind = QCoreApplication::translate("zentile::ui::LayerListModel", "custom layer");
        break;
    case state::LayerKind::ModifiedPreset:
        kind = QCoreApplication::translate("zentile::ui::LayerListModel", "modified preset");
        break;
    }
    QString text = displayText(summary.displayName) + QStringLiteral(", ") + kind;
    if (summary.hidden)
        text += QStringLiteral(", ") + QCoreApplication::translate("zentile::ui::LayerListModel", "hidden");
    return text;
}

} // namespace zentile::ui
