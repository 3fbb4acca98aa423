#include "ui/shell/app_shell_state.h"

#include "async/detached.h"
#include "state/providers.h"
#include "ui/shell/shell_logging.h"

#include <QTimer>

#include <algorithm>

namespace zentile::ui {

AppShellState::AppShellState(state::LinkController &link, state::LayersController &layers,
                             state::AccessibilityState &accessibility, OpenEditor openEditor, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_layers(layers)
    , m_accessibility(accessibility)
    , m_openEditor(std::move(openEditor))
{
    connect(&m_link, &state::LinkController::linkNameChanged, this,
            [this](const std::optional<QString> &, const std::optional<QString> &current) {
                _onLinkNameChanged(current);
            });
    connect(&m_link, &state::LinkController::linkChanged, this, &AppShellState::_onLinkChanged);
    connect(&m_layers, &state::LayersController::stateChanged, this, [this] {
        const bool selected = _selectPendingIfListed();
        Q_EMIT changed();
        if (selected && m_selectedId)
            Q_EMIT revealRequested(*m_selectedId);
    });
    connect(&m_layers, &state::LayersController::layerStored, this, &AppShellState::_selectStored);
    connect(&m_accessibility, &state::AccessibilityState::valueChanged, this, &AppShellState::changed);
    // The first refresh runs once the current step of the event loop is done.
    QTimer::singleShot(0, this, &AppShellState::_refreshList);
}

const std::optional<QString> &AppShellState::linkName() const
{
    return m_link.linkName();
}

const state::LayersState &AppShellState::listState() const
{
    return m_layers.state();
}

bool AppShellState::pairingShown() const
{
    return !linkName() || m_showPairing;
}

std::optional<state::LayerSummary> AppShellState::selectedSummary() const
{
    const state::LayersState &list = listState();
    if (!list.hasData() || !m_selectedId)
        return std::nullopt;
    for (const state::LayerSummary &summary : list.layers) {
        if (summary.id == *m_selectedId)
            return summary;
    }
    return std::nullopt;
}

std::optional<QString> AppShellState::highlightedId() const
{
    if (pairingShown())
        return std::nullopt;
    return m_selectedId;
}

Route AppShellState::route() const
{
    if (pairingShown())
        return PairingRoute{linkName().has_value()};
    if (std::optional<state::LayerSummary> selected = selectedSummary())
        return LayerPreviewRoute{std::move(*selected), m_previewRevision};
    return HintRoute{};
}

bool AppShellState::showsAccessibilityNotice() const
{
    return m_accessibility.value() == std::optional<bool>(false);
}

void AppShellState::_select(const QString &id)
{
    m_pendingSelection.reset();
    m_selectedId = id;
    m_showPairing = false;
    Q_EMIT changed();
}

void AppShellState::_refresh()
{
    // The list is asked for first: the preview pane fetches its layer again only once the
    // list is back (while the list loads there is no selected summary, so no pane).
    _refreshList();
    ++m_previewRevision;
    Q_EMIT changed();
}

QCoro::Task<> AppShellState::_edit(QString id)
{
    if (m_layers.isBeingEdited(id)) {
        qCDebug(lcShell) << "an editor on" << id << "is already open or opening";
        co_return;
    }
    // Held from now on: a delete while the fetch runs would leave the editor on a layer
    // that is gone.
    state::LayersController *layers = &m_layers; // outlives the shell
    layers->beginEditing(id);
    const QPointer<AppShellState> self(this);
    std::optional<domain::LayerDefinition> layer;
    try {
        layer = co_await layers->fetchLayer(id);
    } catch (...) {
        layers->endEditing(id);
        throw;
    }
    if (!self) {
        layers->endEditing(id);
        co_return;
    }
    // The page is pushed before the task's first suspension, so it is open when this returns.
    async::startDetached(_openEditorAndRefresh(std::move(layer)), QStringLiteral("Edit"));
}

QCoro::Task<> AppShellState::_newLayer()
{
    co_await _openEditorAndRefresh(std::nullopt);
}

QCoro::Task<> AppShellState::_openEditorAndRefresh(std::optional<domain::LayerDefinition> layer)
{
    const QPointer<AppShellState> self(this);
    // An editor opened on a layer keeps that layer as its target until it closes (_edit
    // took the hold).
    const std::optional<QString> held = layer ? std::optional(QString::fromStdString(layer->id)) : std::nullopt;
    state::LayersController *layers = &m_layers;
    co_await m_openEditor(std::move(layer));
    if (held)
        layers->endEditing(*held);
    if (self)
        _refresh();
}

void AppShellState::_selectStored(const QString &id)
{
    m_pendingSelection = id;
    const bool selected = _selectPendingIfListed();
    Q_EMIT changed();
    if (selected && m_selectedId)
        Q_EMIT revealRequested(*m_selectedId);
}

bool AppShellState::_selectPendingIfListed()
{
    if (!m_pendingSelection || !listState().hasData())
        return false;
    const std::vector<state::LayerSummary> &layers = listState().layers;
    const bool listed = std::any_of(layers.begin(), layers.end(),
                                    [&](const state::LayerSummary &entry) { return entry.id == *m_pendingSelection; });
    if (!listed)
        return false; // the refresh that brings it is still to come
    m_selectedId = std::exchange(m_pendingSelection, std::nullopt);
    m_showPairing = false;
    return true;
}

void AppShellState::togglePairing()
{
    m_showPairing = linkName() ? !m_showPairing : true;
    Q_EMIT changed();
}

void AppShellState::back()
{
    m_showPairing = false;
    Q_EMIT changed();
}

void AppShellState::clearSelection()
{
    m_selectedId.reset();
    Q_EMIT changed();
}

void AppShellState::_onLinkNameChanged(const std::optional<QString> &current)
{
    if (!current) {
        m_selectedId.reset();
        m_pendingSelection.reset();
        m_showPairing = false;
    }
    // The pill and the pairing view follow the name; the list follows the link itself.
    Q_EMIT changed();
}

void AppShellState::_onLinkChanged()
{
    // Whichever phone is linked now, its list is asked for: the list on screen may be
    // another phone's, even when both carry the same name. While the list loads there is
    // no selected summary, so a kept selection gets a new pane that fetches from the new phone.
    qCDebug(lcShell) << "link changed; asking for the layer list";
    _refreshList();
    Q_EMIT changed();
}

void AppShellState::_refreshList()
{
    // refresh() never fails; the guard only keeps the log honest should that change.
    async::startDetached(m_layers.refresh(), QStringLiteral("refresh of the layer list"));
}

} // namespace zentile::ui
