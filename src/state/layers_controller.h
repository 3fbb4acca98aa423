#pragma once

#include "domain/layers/layer_definition.h"
#include "state/failure_text.h"
#include "state/layer_summary.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace zentile::link {
class LinkServer;
}

namespace zentile::state {

// The phone's layer list as the screens see it: exactly one of loading, data or error.
// A refresh keeps a list that is already there (data, refreshing) instead of loading.
struct LayersState
{
    enum class Status { Loading, Data, Error };

    Status status = Status::Loading;
    std::vector<LayerSummary> layers; // only in the data state
    bool refreshing = false;          // data state: a newer list is on its way
    quint64 linkId = 0;               // data state: the link the list came over (0: none)
    QString errorText;                // only in the error state: the failure's text form
    std::exception_ptr error;         // only in the error state

    bool isLoading() const { return status == Status::Loading; }
    bool hasData() const { return status == Status::Data; }
    bool hasError() const { return status == Status::Error; }

    static LayersState loading() { return {}; }
    static LayersState data(std::vector<LayerSummary> layers);
    static LayersState failure(std::exception_ptr error);
};


// Owns the observable layer-list state and the layer commands that change the list.
// Created once by the state container; GUI thread.
class LayersController : public QObject
{
    Q_OBJECT

public:
    explicit LayersController(link::LinkServer &server, QObject *parent = nullptr);

    const LayersState &state() const { return m_state; }
    // The list, in the data state only.
    std::optional<std::vector<LayerSummary>> layers() const;

    // Reloads the list with one listLayers; never fails (a failure becomes the error
    // state). A list already shown stays while the new one comes (refreshing); with none
    // the state is loading. With no phone linked the list is empty at once and nothing is
    // sent. A refresh that finishes after a newer one leaves the newer result in place.
    QCoro::Task<> refresh();
    // Deletes (or, for a modified preset, reverts) the layer on the phone, then refreshes.
    // A failing command passes its failure on and the list stays as it was. A layer open
    // in an editor is not deleted: LayerOpenInEditor, and nothing is sent.
    QCoro::Task<> deleteLayer(QString id);
    // Hides or shows the layer on the phone, then refreshes.
    QCoro::Task<> setHidden(QString id, bool hidden);
    // Makes the layer the phone's active layer; no refresh.
    QCoro::Task<> setActive(QString id);
    // Stores a copy of the layer as a new custom layer ("<name> Copy", id "custom_<ms>"),
    // refreshes, and returns the new id. The copy is neither activated nor selected.
    QCoro::Task<QString> duplicateAsCustom(QString id);
    // Fetches one layer from the phone (getLayer); fails as the call fails.
    QCoro::Task<domain::LayerDefinition> fetchLayer(QString id);
    // Stores the layer on the phone and makes it the active layer (putLayer, then
    // setActiveLayer); no refresh. Fails as the first failing call fails.
    QCoro::Task<> pushLayer(domain::LayerDefinition definition);

    // The layers open in an editor, from the moment the editor is asked for (its fetch)
    // until it closes; counted, so two editors on one layer both hold it.
    void beginEditing(const QString &id);
    void endEditing(const QString &id);
    bool isBeingEdited(const QString &id) const;

    // No notification follows.
    void dispose() { m_disposed = true; }

Q_SIGNALS:
    void stateChanged();
    // This studio stored the layer `id` on the phone: a push, or a duplicate (emitted once
    // the refreshed list holds it).
    void layerStored(const QString &id);
    // beginEditing() or endEditing() changed whether `id` is open in an editor.
    void editingChanged(const QString &id);

private:
    void _setState(LayersState state);
    void _finishRefresh(quint64 generation, LayersState state);

    link::LinkServer &m_server;
    LayersState m_state;
    quint64 m_startedRefreshes = 0;
    quint64 m_finishedRefresh = 0; // the newest refresh whose result is shown
    quint64 m_dataLinkId = 0;      // the link the shown list came over
    bool m_disposed = false;
    QHash<QString, int> m_editing; // id -> editors open on it
};

} // namespace zentile::state
