#pragma once

// The phone's layer list as an item model for the sidebar: one row per LayerSummary, in
// the list's order, and which of them is highlighted. A new list updates the rows in place
// (rows removed, inserted, changed), so the view keeps its scroll position and focus; only
// a list in another order resets the model. A new highlight changes two rows. Owned by the
// AppShell; GUI thread.

#include "state/layers_controller.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace zentile::ui {

class LayerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindLabelRole,   // "Preset", "Custom" or "Modified preset"
        HiddenRole,      // bool: hidden on the phone
        HighlightedRole, // bool
        IconRole,        // int: code point of the kind icon
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the rows; nothing happens when the list is the one shown.
    void setLayers(const std::vector<state::LayerSummary> &layers);
    const std::vector<state::LayerSummary> &layers() const { return m_layers; }
    void setHighlightedId(const std::optional<QString> &id);
    const std::optional<QString> &highlightedId() const { return m_highlighted; }
    // The row of `id`, or an invalid index.
    QModelIndex indexOf(const QString &id) const;

    // The kind icon: dashboard_customize for the user's content, grid_view otherwise.
    static int iconCodePoint(const state::LayerSummary &summary);
    // What a screen reader says: "Media, modified preset, hidden".
    static QString accessibleText(const state::LayerSummary &summary);

private:
    bool updateInPlace(const std::vector<state::LayerSummary> &layers);
    int rowOf(const std::optional<QString> &id) const;

    std::vector<state::LayerSummary> m_layers;
    std::optional<QString> m_highlighted;
};

} // namespace zentile::ui
