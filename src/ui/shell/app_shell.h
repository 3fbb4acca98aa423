#pragma once

// The studio's main window content: the layer sidebar on the left, and on the right the
// pairing view, the preview pane of the selected layer or a hint, under the accessibility
// notice when input injection is not allowed. Editor pages are pushed on top of it.

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"
#include "ui/shell/app_shell_state.h"
#include "ui/shell/link_pill.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;

namespace zentile::state {
class StateContainer;
}

namespace zentile::ui {

class AppShell;
class CircularProgressIndicator;
class ElidedLabel;
class LayerListModel;
class LayerListView;
class MaterialIconLabel;
class PairingView;

// What the shell hands to the preview pane of the selected layer.
struct PreviewPaneInputs
{
    state::LayerSummary summary;
    int revision = 0;               // raised by every refresh of the shell: fetch the layer again
    // Fetches the layer and opens the editor on it; completes once the editor is open and
    // fails as the fetch fails.
    std::function<QCoro::Task<>()> onEdit;
    std::function<void()> onChanged; // the shell's refresh (after duplicate, hide or show)
    std::function<void()> onDeleted; // clears the selection (after delete or revert)
};

// The views the shell hosts without defining them: the preview pane and the editor page.
struct ShellViews
{
    // Creates the preview pane for one layer. The shell keeps it while the same layer id
    // stays selected and shown; selecting another layer discards it and creates a new one.
    std::function<QWidget *(state::StateContainer &state, const PreviewPaneInputs &inputs, QWidget *parent)>
        createPreviewPane;
    // Hands new inputs to a pane made for the same layer id (a new revision, a new summary).
    std::function<void(QWidget *pane, const PreviewPaneInputs &inputs)> updatePreviewPane;
    // Creates the editor page for a fetched layer, or for a new layer when `layer` is
    // absent. The page calls `close` when the user leaves it; the shell then removes it.
    std::function<QWidget *(state::StateContainer &state, std::optional<domain::LayerDefinition> layer,
                            std::function<void()> close, QWidget *parent)>
        createEditorPage;
};

// The main window's content. Hosts editor pages above the home view.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    explicit AppShell(state::StateContainer &state, ShellViews views,
                      QWidget *parent = nullptr);
    ~AppShell() override;

    AppShellState &shellState() { return *m_shellState; }

    // Pushes an editor page for `layer` (none: new layer) and completes when it is closed.
    QCoro::Task<> openEditorPage(std::optional<domain::LayerDefinition> layer);
    // The pages above the home view, bottom first.
    std::vector<QWidget *> pages() const;

    // For tests and the screens tool.
    LinkPill *linkPill() const { return m_pill; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *newLayerButton() const { return m_newLayer; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    LayerListView *layerList() const { return m_layerList; }
    LayerListModel *layerModel() const { return m_layerModel; }
    // The list area's message ("Link your phone to see layers", "No layers yet", an error), or empty.
    QString listMessage() const;
    bool isListLoading() const;
    PairingView *pairingView() const;
    QWidget *previewPane() const;
    bool isShowingEmptyContent() const;
    bool isShowingAccessibilityNotice() const;

Q_SIGNALS:
    // The sidebar's settings button: the application opens its settings dialog.
    void settingsRequested();

private:
    void _rebuild();
    void _rebuildList();
    void _rebuildContent();
    PreviewPaneInputs _previewInputs(const state::LayerSummary &summary);

    state::StateContainer &m_state;
    ShellViews m_views;
    AppShellState *m_shellState;

    QStackedLayout *m_pages;
    QWidget *m_home;
    // Sidebar
    LinkPill *m_pill;
    QPushButton *m_refreshButton;
    QPushButton *m_settingsButton;
    QStackedWidget *m_listStack;
    CircularProgressIndicator *m_listProgress;
    QLabel *m_listMessage;
    LayerListModel *m_layerModel;
    LayerListView *m_layerList;
    QPushButton *m_newLayer;
    // Content
    QWidget *m_banner;
    QStackedWidget *m_contentStack;
    QWidget *m_emptyContent;
    QPointer<PairingView> m_pairing;
    QPointer<QWidget> m_preview;
    QString m_previewId;
};

} // namespace zentile::ui
