#include "ui/shell/layer_list_model.h"

#include "ui/theme/display_text.h"
#include "ui/theme/ui_icon.h"

#include <QCoreApplication>

namespace zentile::ui {

namespace {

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
        return m_highlighted == summary.id;
    case IconRole:
        return iconCodePoint(summary);
    default:
        return {};
    }
}

void LayerListModel::setLayers(const std::vector<state::LayerSummary> &layers)
{
    if (std::equal(layers.begin(), layers.end(), m_layers.begin(), m_layers.end(), sameSummary))
        return;
    beginResetModel();
    m_layers = layers;
    endResetModel();
}

void LayerListModel::setHighlightedId(const std::optional<QString> &id)
{
    if (id == m_highlighted)
        return;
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
