#pragma once

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

namespace zentile::ui {

enum class PreviewAction { Duplicate, SetActive, Hide, Show, Revert, Delete };

// One action button of the header.
struct PreviewActionButton
{
    PreviewAction action;
    QString label;   // the text on the button
    QString tooltip; // shown on hover
    int icon;        // code point of the icon font
    bool destructive;
};

// The confirmation asked before a delete or a revert.
struct RemovalTexts
{
    QString title;
    QString body;
    QString confirm; // "Delete" or "Revert"
};

// Everything the pane decides, apart from widgets and painting: the layer's kind, the
// header texts and buttons, and the outcome of its layer requests.
class LayerPreviewState
{
    Q_DECLARE_TR_FUNCTIONS(zentile::ui::LayerPreviewState)

public:
    enum class Body { Progress, Error, Grid };

    static state::LayerKind kind(const state::LayerSummary &summary);
    // "Preset", "Custom" or "Modified preset".
    static QString badgeText(const state::LayerSummary &summary);
    // The badge, followed by " · hidden on phone" when the layer is hidden.
    static QString subtitle(const state::LayerSummary &summary);
    // Every action button, in header order.
    static QList<PreviewActionButton> allActionButtons();
    // The action buttons of this layer, in header order.
    static QList<PreviewActionButton> actionButtons(const state::LayerSummary &summary);
    // The confirmation texts; nullopt for a preset, which cannot be removed.
    static std::optional<RemovalTexts> removalTexts(const state::LayerSummary &summary);

    // New inputs from the shell. True when the layer must be fetched: the first inputs,
    // another id, or another refresh counter.
    bool setInputs(const state::LayerSummary &summary, int refreshCounter);
    const state::LayerSummary &summary() const { return m_summary; }
    int refreshCounter() const { return m_refreshCounter; }

    // A new request replaces the current one; returns its number.
    quint64 beginRequest();
    // Records the outcome of request `request`; false (and nothing changes) when a newer
    // request has replaced it.
    bool finishRequest(quint64 request, domain::LayerDefinition layer);
    bool failRequest(quint64 request, QString errorText);
    quint64 currentRequest() const { return m_request; }
    bool isLoading() const { return m_loading; }

    // The body shows the last outcome, also while a reload runs; progress only until the
    // first outcome.
    Body body() const;
    const std::optional<domain::LayerDefinition> &layer() const { return m_layer; }
    const QString &errorText() const { return m_error; }

private:
    state::LayerSummary m_summary;
    int m_refreshCounter = 0;
    bool m_hasInputs = false;
    quint64 m_request = 0;
    bool m_loading = false;
    bool m_hasOutcome = false;
    std::optional<domain::LayerDefinition> m_layer;
    QString m_error;
};

} // namespace zentile::ui
