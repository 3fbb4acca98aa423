#pragma once

// The layer preview pane: the main area of the window while a phone layer is selected.
// It fetches the layer, draws its grid read-only, and offers the layer-level actions
// (edit, duplicate, set active, hide or show, delete or revert). It owns no layer data:
// every action is a link call or a LayersController command, and the app shell hears
// through callbacks when to reload its list or clear its selection. GUI thread.

#include "ui/preview/layer_preview_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace zentile::state {
class LayersController;
}

namespace zentile::ui {

class ElidedLabel;
class GridPreview;

struct LayerPreviewCallbacks
{
    // "Edit": the shell fetches the layer and opens the editor; completes once the editor is
    // open, and fails as the fetch fails.
    std::function<QCoro::Task<>()> edit;
    std::function<void()> deleted; // after a completed delete or revert: clear the selection
};

class LayerPreviewPane : public QWidget
{
    Q_OBJECT
public:
    // `layers` outlives the pane (the state container owns it).
    explicit LayerPreviewPane(state::LayersController &layers, QWidget *parent = nullptr);
    ~LayerPreviewPane() override;

    // The shell's inputs, given on every rebuild. Fetches the layer on the first call and
    // whenever the id or the refresh counter changes; otherwise only the header changes.
    // While the layer loads, and while one of the header's actions runs (Edit's fetch
    // included), the header's actions are disabled; Delete and Revert also while an editor
    // is open on the layer. Duplicate, Hide and Show leave the list's refresh to the
    // LayersController and fetch nothing again.
    void setInputs(const state::LayerSummary &summary, int refreshCounter, LayerPreviewCallbacks callbacks);

    const LayerPreviewState &state() const { return m_state; }

    ElidedLabel *titleLabel() const { return m_title; }
    // The failure of the last action, in plain words; hidden when there is none.
    QLabel *noticeLabel() const { return m_noticeText; }
    bool isShowingNotice() const { return !m_notice->isHidden(); }
    // Whether the header shows its buttons as icons only, to leave the title its room.
    bool isHeaderCompact() const { return m_compact; }
    ElidedLabel *subtitleLabel() const { return m_subtitle; }
    QAbstractButton *editButton() const { return m_edit; }
    // Whether an action of the header runs (or its question is open).
    bool isBusy() const { return m_running > 0; }
    // The header's action buttons shown for this layer, in order.
    QList<QAbstractButton *> actionButtons() const;
    QAbstractButton *actionButton(PreviewAction action) const;
    QAbstractButton *retryButton() const { return m_retry; }
    QLabel *errorLabel() const { return m_errorText; }
    GridPreview *gridPreview() const { return m_grid; }
    // The body's widget on show: the progress indicator, the error view or the grid.
    QWidget *currentBody() const;

Q_SIGNALS:
    // A layer request completed (with a layer or a failure) and the body shows it.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _load();
    void _finishLoad(quint64 request, std::optional<domain::LayerDefinition> layer, QString errorText);
    void _rebuildHeader();
    void _showBody();
    void _runAction(PreviewAction action);
    void _runEdit();
    void _delete();
    void _updateCompactHeader();
    void _updateActionsEnabled();
    // Holds the header's actions while `call` runs, then shows its failure, if any, as a notice.
    void _track(QCoro::Task<> call, const QString &what);
    void _callFinished(const QString &failure);
    void _showNotice(const QString &text);
    static QCoro::Task<> _fetch(QPointer<LayerPreviewPane> self, state::LayersController *layers, QString id,
                                quint64 request);
    // Waits for an action's call, then runs the deleted callback it was given, whether or
    // not the pane still exists (the list reload that the call starts may have discarded
    // it). A failing call skips the callback and passes its failure on.
    static QCoro::Task<> _afterCall(QCoro::Task<> call, std::function<void()> callback);
    // Waits for the answer to the delete or revert question, then runs the removal.
    static QCoro::Task<> confirmRemoval(QPointer<LayerPreviewPane> self, RemovalTexts texts, QString id);
    static QCoro::Task<> _tracked(QPointer<LayerPreviewPane> self, QCoro::Task<> call, QString what);

    state::LayersController &m_layers;
    LayerPreviewState m_state;
    LayerPreviewCallbacks m_callbacks;

    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    QAbstractButton *m_edit;
    QWidget *m_actionsBox;
    QList<QAbstractButton *> m_actionButtons; // one per PreviewAction, shown as the layer needs
    QList<PreviewActionButton> m_buttonTexts;  // in the same order
    bool m_compact = false;
    int m_running = 0; // header actions running, or asking their question
    QWidget *m_notice;
    QLabel *m_noticeText;
    QStackedWidget *m_body;
    QWidget *m_progress;
    QWidget *m_error;
    QLabel *m_errorText;
    QAbstractButton *m_retry;
    GridPreview *m_grid;
};

} // namespace zentile::ui
