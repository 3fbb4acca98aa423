#pragma once

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"
#include "ui/routes/route.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace zentile::state {
class AccessibilityState;
class LinkController;
}

namespace zentile::ui {

// The shell's view state and its operations, apart from any widget: which layer is
// selected, whether the pairing view was asked for, the preview revision, and the values
// derived from them and from the link and layer-list state. Owned by the AppShell (or a
// test); GUI thread.
class AppShellState : public QObject
{
    Q_OBJECT

public:
    // Opens the editor page for `layer` (none: a new layer) and completes when it is closed.
    using OpenEditor = std::function<QCoro::Task<>(std::optional<domain::LayerDefinition> layer)>;

    // Observes the link state, the layer list and the accessibility state, and queues the
    // first refresh of the list. The three outlive the shell (the state container owns them).
    AppShellState(state::LinkController &link, state::LayersController &layers,
                  state::AccessibilityState &accessibility, OpenEditor openEditor, QObject *parent = nullptr);

    // Fields.
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    bool showPairing() const { return m_showPairing; }
    int previewRevision() const { return m_previewRevision; }

    // Derived values.
    const std::optional<QString> &linkName() const;
    const state::LayersState &listState() const;
    bool pairingShown() const;
    std::optional<state::LayerSummary> selectedSummary() const;
    std::optional<QString> highlightedId() const;
    // The accessibility notice shows only for a known false (not while loading).
    bool showsAccessibilityNotice() const;
    bool canCreateLayer() const { return linkName().has_value(); }
    // What the content area shows: the pairing view while it is shown, else the preview of
    // the selected layer, else the hint.
    Route route() const;

    // Operations.
    void _select(const QString &id);
    void _refresh();
    // Fetches the layer and opens the editor on it; completes once the editor is open (the
    // list is refreshed when it closes). A failed fetch opens nothing and passes the
    // failure on. From the fetch until the editor closes the layer is held as being edited
    // (it cannot be deleted), and a second Edit of it opens nothing.
    QCoro::Task<> _edit(QString id);
    // Opens the editor for a new layer and refreshes once it is closed.
    QCoro::Task<> _newLayer();
    // The link pill: shows the pairing view, or toggles it while a phone is linked.
    void togglePairing();
    // The pairing view's back action.
    void back();
    // The preview's deletion callback.
    void clearSelection();

Q_SIGNALS:
    // Any field or derived value may have changed: rebuild.
    void changed();
    // A layer this studio just stored (new, duplicated, imported) is selected: the list
    // shows its tile, whatever it was filtered by or scrolled to.
    void revealRequested(const QString &id);

private:
    void _onLinkNameChanged(const std::optional<QString> &current);
    // A phone linked, the link went, or another link replaced it (also under the same name).
    void _onLinkChanged();
    void _refreshList();
    QCoro::Task<> _openEditorAndRefresh(std::optional<domain::LayerDefinition> layer);
    // Selects a layer this studio stored once the list holds it.
    void _selectStored(const QString &id);
    // True when the pending selection was listed and is now the selection.
    bool _selectPendingIfListed();

    state::LinkController &m_link;
    state::LayersController &m_layers;
    state::AccessibilityState &m_accessibility;
    OpenEditor m_openEditor;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_pendingSelection; // stored, not yet in the list
    bool m_showPairing = false;
    int m_previewRevision = 0;
};

} // namespace zentile::ui
