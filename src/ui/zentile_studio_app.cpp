/*
 * Builds the main window around a shared StateContainer and leaves the start of the background
 * services to the event loop. The start-up task is created before the shell, but its zero timer
 * fires only when events run, so the constructor has returned by then. The started signal follows
 * the start calls without waiting for the receiver's result.
 */
#include "ui/zentile_studio_app.h"

#include "state/providers.h"
#include "state/unawaited.h"
#include "ui/theme.h"

#include <QTimer>

namespace zentile::ui {

ZentileStudioAppState::ZentileStudioAppState(state::StateContainer &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // With `this` as the context object, Qt drops the pending call if the task is destroyed before
    // it fires.
    QTimer::singleShot(0, this, &ZentileStudioAppState::_startServices);
}

void ZentileStudioAppState::_startServices()
{
    if (m_started)
        return;
    m_started = true;
    // Reading the link state starts the link server, unless the window already has.
    (void)m_state.connectionProvider();
    state::runUnawaited(m_state.injectorProvider().start(), QStringLiteral("start of the report receiver"));
    Q_EMIT started();
}

ZentileStudioApp::ZentileStudioApp(state::StateContainer &state, ShellViews views, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zentile Studio"));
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
    return ShellViews::placeholders();
}

} // namespace zentile::ui
