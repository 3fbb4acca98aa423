/*
 * Derives what the preview pane shows from a layer summary and from the outcome of its layer
 * requests. The static methods need nothing but the summary and build on the layer's kind. The
 * instance part follows a cycle: setInputs() tells whether a fetch is due, beginRequest() hands
 * out a number, and finishRequest() or failRequest() brings that number back with the result. The
 * number decides whether a result still counts, and body() picks the view from the last accepted
 * outcome.
 */
#include "ui/preview/layer_preview_state.h"

#include "ui/theme/display_text.h"
#include "ui/theme/ui_icon.h"

namespace zentile::ui {

state::LayerKind LayerPreviewState::kind(const state::LayerSummary &summary)
{
    return state::layerKind(summary);
}

QString LayerPreviewState::badgeText(const state::LayerSummary &summary)
{
    return state::layerKindLabel(kind(summary));
}

QString LayerPreviewState::subtitle(const state::LayerSummary &summary)
{
    QString text = badgeText(summary);
    if (summary.hidden)
        text += tr(" · hidden on phone");
    return text;
}

QList<PreviewActionButton> LayerPreviewState::allActionButtons()
{
    return {
        {PreviewAction::Duplicate, tr("Duplicate"), tr("Duplicate as custom"), icons::kContentCopyOutlined, false},
        {PreviewAction::SetActive, tr("Set active"), tr("Set active on phone"), icons::kPlayCircleOutline, false},
        {PreviewAction::Hide, tr("Hide"), tr("Hide on phone"), icons::kVisibilityOutlined, false},
        {PreviewAction::Show, tr("Show"), tr("Show on phone"), icons::kVisibilityOffOutlined, false},
        {PreviewAction::Revert, tr("Revert"), tr("Revert to default"), icons::kUndo, true},
        {PreviewAction::Delete, tr("Delete"), tr("Delete"), icons::kDeleteOutline, true},
    };
}

QList<PreviewActionButton> LayerPreviewState::actionButtons(const state::LayerSummary &summary)
{
    const state::LayerKind layerKind = kind(summary);
    QList<PreviewActionButton> buttons;
    for (const PreviewActionButton &button : allActionButtons()) {
        // A continue drops the button, while a break leaves the switch and reaches the append.
        // Hide and Show exclude each other, so a hidden custom layer gets Duplicate, Set active,
        // Show and Delete.
        switch (button.action) {
        case PreviewAction::Duplicate:
        case PreviewAction::SetActive:
            break;
        case PreviewAction::Hide:
            if (summary.hidden)
                continue;
            break;
        case PreviewAction::Show:
            if (!summary.hidden)
                continue;
            break;
        case PreviewAction::Revert:
            if (layerKind != state::LayerKind::ModifiedPreset)
                continue;
            break;
        case PreviewAction::Delete:
            if (layerKind != state::LayerKind::Custom)
                continue;
            break;
        }
        buttons.append(button);
    }
    return buttons;
}

std::optional<RemovalTexts> LayerPreviewState::removalTexts(const state::LayerSummary &summary)
{
    switch (kind(summary)) {
    case state::LayerKind::ModifiedPreset:
        return RemovalTexts{tr("Revert \"%1\" to default?").arg(displayText(summary.displayName)),
                            tr("Your modifications are removed; the preset returns to its default layout."),
                            tr("Revert")};
    case state::LayerKind::Custom:
        return RemovalTexts{tr("Delete \"%1\"?").arg(displayText(summary.displayName)),
                            tr("This removes the layer from the phone."), tr("Delete")};
    case state::LayerKind::Preset:
        break;
    }
    return std::nullopt;
}

bool LayerPreviewState::setInputs(const state::LayerSummary &summary, int refreshCounter)
{
    // Compared before the fields below are overwritten. A renamed layer with the same id and
    // counter gives false, yet its new summary is still stored.
    const bool reload = !m_hasInputs || summary.id != m_summary.id || refreshCounter != m_refreshCounter;
    m_hasInputs = true;
    m_summary = summary;
    m_refreshCounter = refreshCounter;
    return reload;
}

quint64 LayerPreviewState::beginRequest()
{
    m_loading = true;
    // The layer and the error stay as they are, which lets body() go on showing them.
    return ++m_request;
}

bool LayerPreviewState::finishRequest(quint64 request, domain::LayerDefinition layer)
{
    // With requests 1 and 2 begun, a late answer to 1 is refused and loading stays true, as 2 is
    // still running.
    if (request != m_request)
        return false;
    m_loading = false;
    m_hasOutcome = true;
    m_layer = std::move(layer);
    m_error.clear();
    return true;
}

bool LayerPreviewState::failRequest(quint64 request, QString errorText)
{
    if (request != m_request)
        return false;
    m_loading = false;
    m_hasOutcome = true;
    // An empty layer makes body() return Error, so a failed reload also takes away the grid shown
    // before.
    m_layer.reset();
    m_error = std::move(errorText);
    return true;
}

LayerPreviewState::Body LayerPreviewState::body() const
{
    if (!m_hasOutcome)
        return Body::Progress;
    return m_layer ? Body::Grid : Body::Error;
}

} // namespace zentile::ui
