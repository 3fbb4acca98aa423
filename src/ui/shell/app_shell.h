#pragma once

// The studio's main window content: the layer sidebar on the left, and on the right the
// pairing view, the preview pane of the selected layer or a hint, under the accessibility
// notice when input injection is not allowed. Editor pages are pushed on top of it.

#include "domain/layers/layer_definition.h"
#include "state/layers_controller.h"
#include "ui/routes/route.h"
#include "ui/routes/screen_registry.h"
#include "ui/routes/screen_services.h"
#include "ui/shell/app_shell_state.h"
#include "ui/shell/link_pill.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;

namespace zentile::ui {

class AppShell;
class CircularProgressIndicator;
class ElidedLabel;
class LayerListModel;
class LayerListView;
class MaterialIconLabel;
class PairingView;

// The main window's content. Its content area hosts the screen of the shell's route, made
// by the screen registered for that kind of route; editor pages go above the home view.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    // `services` are handed to the screens; the state container behind them outlives the shell.
    explicit AppShell(const ScreenServices &services, ScreenRegistry screens = ScreenRegistry::studio(),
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
    // Filters the list by name; shown while the phone has layers.
    QLineEdit *searchField() const { return m_search; }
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
    void _reveal(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    ScreenServices m_services;
    ScreenRegistry m_screens;
    ShellMoves m_moves;
    AppShellState *m_shellState;

    QStackedLayout *m_pages;
    QWidget *m_home;
    // Sidebar
    LinkPill *m_pill;
    QPushButton *m_refreshButton;
    QPushButton *m_settingsButton;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QStackedWidget *m_listStack;
    CircularProgressIndicator *m_listProgress;
    QLabel *m_listMessage;
    LayerListModel *m_layerModel;
    LayerListView *m_layerList;
    QPushButton *m_newLayer;
    // Content
    QWidget *m_banner;
    QStackedWidget *m_contentStack;
    QPointer<QWidget> m_content; // the screen of m_contentRoute
    Route m_contentRoute;
};

} // namespace zentile::ui
