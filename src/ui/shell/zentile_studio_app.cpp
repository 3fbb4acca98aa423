#include "ui/shell/zentile_studio_app.h"

#include "state/providers.h"
#include "async/detached.h"
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h" // completes the editor's panel pointer
#include "ui/preview/layer_preview_pane.h"
#include "ui/theme/palette.h"

#include <QTimer>

namespace zentile::ui {

ZentileStudioAppState::ZentileStudioAppState(state::StateContainer &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    QTimer::singleShot(0, this, &ZentileStudioAppState::_startServices);
}

void ZentileStudioAppState::_startServices()
{
    if (m_started)
        return;
    m_started = true;
    // Reading the link state starts the link server, unless the window already has.
    (void)m_state.connectionProvider();
    async::startDetached(m_state.inputProvider().startListening(), QStringLiteral("start of the report receiver"));
    Q_EMIT started();
}

ZentileStudioApp::ZentileStudioApp(state::StateContainer &state, ShellViews views, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(tr("Zentile Studio"));
    setWindowIcon(QIcon(QStringLiteral(":/logo-icon.png")));
    setMinimumSize(880, 600);
    resize(1280, 820);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::colors().screenBackground);
    setPalette(background);
    m_appState = new ZentileStudioAppState(state, this);
    m_shell = new AppShell(state, std::move(views), this);
    setCentralWidget(m_shell);
}

ShellViews ZentileStudioApp::defaultShellViews()
{
    ShellViews views;
    views.createPreviewPane = [](state::StateContainer &state, const PreviewPaneInputs &inputs, QWidget *parent) {
        auto *pane = new LayerPreviewPane(state.layersProvider(), parent);
        pane->setInputs(inputs.summary, inputs.revision, {inputs.onEdit, inputs.onChanged, inputs.onDeleted});
        return pane;
    };
    views.updatePreviewPane = [](QWidget *widget, const PreviewPaneInputs &inputs) {
        if (auto *pane = qobject_cast<LayerPreviewPane *>(widget))
            pane->setInputs(inputs.summary, inputs.revision, {inputs.onEdit, inputs.onChanged, inputs.onDeleted});
    };
    views.createEditorPage = [](state::StateContainer &state, std::optional<domain::LayerDefinition> layer,
                                std::function<void()> close, QWidget *parent) {
        auto *editor = new EditorScreen(state.layersProvider(), std::move(layer), parent);
        QObject::connect(editor, &EditorScreen::closed, editor, [close = std::move(close)](bool) { close(); });
        return editor;
    };
    return views;
}

} // namespace zentile::ui
