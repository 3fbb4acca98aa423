#pragma once

// The studio's main window content: the layer sidebar on the left, and on the right the
// pairing view, the preview pane of the selected layer or a hint, under the accessibility
// notice when input injection is not allowed. Editor pages are pushed on top of it.

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"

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

    // Observes the link state (which starts the link server if nothing has yet), the layer
    // list and the accessibility state, and queues the first refresh of the list.
    AppShellState(state::StateContainer &state, OpenEditor openEditor, QObject *parent = nullptr);

    state::StateContainer &container() const { return m_state; }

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

    // Operations.
    void _select(const QString &id);
    void _refresh();
    // Fetches the layer and opens the editor on it; completes once the editor is open (the
    // list is refreshed when it closes). A failed fetch opens nothing and passes the
    // failure on.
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

private:
    void _onLinkNameChanged(const std::optional<QString> &current);
    // A phone linked, the link went, or another link replaced it (also under the same name).
    void _onLinkChanged();
    void _refreshList();
    QCoro::Task<> _openEditorAndRefresh(std::optional<domain::LayerDefinition> layer);

    state::StateContainer &m_state;
    OpenEditor m_openEditor;
    std::optional<QString> m_selectedId;
    bool m_showPairing = false;
    int m_previewRevision = 0;
};

// A row that lightens while hovered and reports a left click released inside it, or Enter
// or Space while it has the keyboard focus.
class TappableRow : public QWidget
{
    Q_OBJECT
public:
    explicit TappableRow(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    // The ring shows while the focus came from the keyboard, not from a click.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

Q_SIGNALS:
    void tapped();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter and Space act like a tap.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

// The link state as a rounded strip: link / link_off icon, the phone's name or "Not
// linked", and a QR code icon. Tapping it toggles the pairing view.
class LinkPill : public TappableRow
{
    Q_OBJECT
public:
    explicit LinkPill(QWidget *parent = nullptr);
    void setLinkName(const std::optional<QString> &linkName);
    QString text() const;
    bool isLinked() const { return m_linked; }
    int iconCodePoint() const;
    // What a tap does: "Show the QR code" or "Link a phone"; the tooltip, after the full
    // name when the pill shows it shortened.
    QString toolTipText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MaterialIconLabel *m_icon;
    ElidedLabel *m_name;
    bool m_linked = false;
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
