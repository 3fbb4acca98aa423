#pragma once

// The layer preview pane: the main area of the window while a phone layer is selected.
// It fetches the layer, draws its grid read-only, and offers the layer-level actions
// (edit, duplicate, set active, hide or show, delete or revert). It owns no layer data:
// every action is a link call or a LayersController command, and the app shell hears
// through callbacks when to reload its list or clear its selection. GUI thread.

#include "domain/layers/grid_packing.h"
#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QDialog;
class QLabel;
class QStackedWidget;

namespace zentile::state {
class LayersController;
class StateContainer;
}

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

// Where the read-only grid goes in the pane's body: a centred area of at most 720 by 560,
// 24 units of margin inside it, and the largest grid of square cells that fits.
struct GridPreviewGeometry
{
    static constexpr qreal kMaxWidth = 720;
    static constexpr qreal kMaxHeight = 560;
    static constexpr qreal kMargin = 24;
    static constexpr qreal kCellInset = 3;

    QRectF area;
    QRectF grid;
    int columns = 1;
    int rows = 1;
    qreal cellWidth = 0;
    qreal cellHeight = 0;

    static GridPreviewGeometry compute(const QSizeF &body, int columns, int rows);
    QRectF cellRect(int column, int row) const;
    // The empty slot drawn in every cell.
    QRectF slotRect(int column, int row) const;
    // The box of a placed widget, less the inset, where its CellVisual is drawn.
    QRectF widgetRect(const domain::PlacedWidget &placed) const;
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

// The read-only grid of one layer: empty slots, then every packed widget's CellVisual.
// Takes no input.
class GridPreview : public QWidget
{
    Q_OBJECT
public:
    explicit GridPreview(QWidget *parent = nullptr);

    void setLayer(std::optional<domain::LayerDefinition> layer);
    const std::vector<domain::PlacedWidget> &placed() const { return m_placed; }
    GridPreviewGeometry geometryFor(const QSizeF &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<domain::LayerDefinition> m_layer;
    std::vector<domain::PlacedWidget> m_placed;
};

struct LayerPreviewCallbacks
{
    // "Edit": the shell fetches the layer and opens the editor; completes once the editor is
    // open, and fails as the fetch fails.
    std::function<QCoro::Task<>()> edit;
    std::function<void()> changed; // after a duplicate or hide/show: the shell's refresh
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
    void setInputs(const state::LayerSummary &summary, int refreshCounter, LayerPreviewCallbacks callbacks);

    const LayerPreviewState &state() const { return m_state; }

    QLabel *titleLabel() const { return m_title; }
    // The failure of the last action, in plain words; hidden when there is none.
    QLabel *noticeLabel() const { return m_noticeText; }
    bool isShowingNotice() const { return !m_notice->isHidden(); }
    // Whether the header shows its buttons as icons only, to leave the title its room.
    bool isHeaderCompact() const { return m_compact; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QAbstractButton *editButton() const { return m_edit; }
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
    // Disables `button` while `call` runs, then shows its failure, if any, as a notice.
    void _track(QAbstractButton *button, QCoro::Task<> call, const QString &what);
    void _showNotice(const QString &text);
    static QCoro::Task<> _fetch(QPointer<LayerPreviewPane> self, state::LayersController *layers, QString id,
                                quint64 request);
    // Waits for an action's call, then runs the changed (or deleted) callback it was given,
    // whether or not the pane still exists (the list reload that the call starts may have
    // discarded it). A failing call skips the callback and passes its failure on.
    static QCoro::Task<> _afterCall(QCoro::Task<> call, std::function<void()> callback);
    // Waits for the answer to the delete or revert question, then runs the removal.
    static QCoro::Task<> confirmRemoval(QPointer<LayerPreviewPane> self, QDialog *dialog, QString id,
                                        QPointer<QAbstractButton> button);
    static QCoro::Task<> _tracked(QPointer<LayerPreviewPane> self, QPointer<QAbstractButton> button,
                                  QCoro::Task<> call, QString what);

    state::LayersController &m_layers;
    LayerPreviewState m_state;
    LayerPreviewCallbacks m_callbacks;

    QLabel *m_title;
    QLabel *m_subtitle;
    QAbstractButton *m_edit;
    QWidget *m_actionsBox;
    QList<QAbstractButton *> m_actionButtons; // one per PreviewAction, shown as the layer needs
    QList<PreviewActionButton> m_buttonTexts;  // in the same order
    bool m_compact = false;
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
