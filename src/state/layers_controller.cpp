#include "state/layers_controller.h"

#include "domain/layers/layer_definition.h"
#include "link/link_exception.h"
#include "link/link_server.h"

#include <QPointer>

namespace zentile::state {

namespace {

std::vector<LayerSummary> shown(const std::vector<link::LayerSummary> &entries)
{
    std::vector<LayerSummary> layers;
    layers.reserve(entries.size());
    for (const link::LayerSummary &entry : entries)
        layers.push_back({entry.id, entry.displayName, entry.custom, entry.hidden});
    return layers;
}

} // namespace

LayersState LayersState::data(std::vector<LayerSummary> layers)
{
    LayersState state;
    state.status = Status::Data;
    state.layers = std::move(layers);
    return state;
}

LayersState LayersState::failure(std::exception_ptr error)
{
    LayersState state;
    state.status = Status::Error;
    state.errorText = failureText(error);
    state.error = std::move(error);
    return state;
}

LayersController::LayersController(link::LinkServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
}

std::optional<std::vector<LayerSummary>> LayersController::layers() const
{
    if (!m_state.hasData())
        return std::nullopt;
    return m_state.layers;
}

QCoro::Task<> LayersController::refresh()
{
    const quint64 generation = ++m_startedRefreshes;
    if (!m_server.isLinked()) {
        _finishRefresh(generation, LayersState::data({}));
        co_return;
    }
    const quint64 linkId = m_server.linkId();
    if (m_state.hasData() && m_dataLinkId == linkId) {
        // The list on screen stays, and is updated in place when the new one comes. Another
        // phone's list (or the empty one of no phone) never stands in for this phone's.
        if (!m_state.refreshing) {
            LayersState kept = m_state;
            kept.refreshing = true;
            _setState(std::move(kept));
        }
    } else {
        _setState(LayersState::loading());
    }
    const QPointer<LayersController> self(this);
    LayersState next;
    try {
        const std::vector<link::LayerSummary> entries = co_await m_server.listLayers();
        next = LayersState::data(shown(entries));
        next.linkId = linkId;
    } catch (...) {
        next = LayersState::failure(std::current_exception());
    }
    if (self)
        _finishRefresh(generation, std::move(next));
}

void LayersController::_finishRefresh(quint64 generation, LayersState state)
{
    // Overlapping refreshes on the link answer in the order they were sent. Only a
    // refresh that needs no answer (no phone linked) can finish before an older one,
    // whose request then fails with the link; that stale failure must not replace the
    // newer result.
    if (generation < m_finishedRefresh)
        return;
    m_finishedRefresh = generation;
    m_dataLinkId = state.linkId;
    // A newer refresh still on its way keeps the list marked as refreshing.
    state.refreshing = state.hasData() && generation < m_startedRefreshes;
    _setState(std::move(state));
}

QCoro::Task<> LayersController::deleteLayer(QString id)
{
    if (isBeingEdited(id))
        throw LayerOpenInEditor();
    const QPointer<LayersController> self(this);
    co_await m_server.deleteLayer(id);
    if (self)
        co_await refresh();
}

QCoro::Task<> LayersController::setHidden(QString id, bool hidden)
{
    const QPointer<LayersController> self(this);
    co_await m_server.setLayerHidden(id, hidden);
    if (self)
        co_await refresh();
}

QCoro::Task<> LayersController::setActive(QString id)
{
    co_await m_server.setActiveLayer(id);
}

QCoro::Task<QString> LayersController::duplicateAsCustom(QString id)
{
    const QPointer<LayersController> self(this);
    const domain::LayerDefinition source = co_await m_server.getLayer(id);
    if (!self)
        co_return QString();
    const QString newId = newCustomLayerId();
    domain::LayerDefinition copy;
    copy.schemaVersion = 2;
    copy.id = newId.toStdString();
    copy.displayName = source.displayName + " Copy";
    copy.columns = source.columns;
    copy.rows = source.rows;
    copy.keys = source.keys; // the same immutable keys, shared
    co_await m_server.putLayer(copy);
    if (!self)
        co_return newId;
    co_await refresh();
    if (self)
        Q_EMIT layerStored(newId);
    co_return newId;
}

void LayersController::beginEditing(const QString &id)
{
    if (++m_editing[id] == 1)
        Q_EMIT editingChanged(id);
}

void LayersController::endEditing(const QString &id)
{
    const auto it = m_editing.find(id);
    if (it == m_editing.end())
        return;
    if (--it.value() > 0)
        return;
    m_editing.erase(it);
    Q_EMIT editingChanged(id);
}

bool LayersController::isBeingEdited(const QString &id) const
{
    return m_editing.contains(id);
}

void LayersController::_setState(LayersState state)
{
    if (m_disposed)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<domain::LayerDefinition> LayersController::fetchLayer(QString id)
{
    co_return co_await m_server.getLayer(id);
}

QCoro::Task<> LayersController::pushLayer(domain::LayerDefinition definition)
{
    const QPointer<LayersController> self(this);
    const QString id = QString::fromStdString(definition.id);
    co_await m_server.putLayer(definition);
    if (self)
        Q_EMIT layerStored(id);
    co_await m_server.setActiveLayer(id);
}

} // namespace zentile::state
