/*
 * Builds the main window around the shell and leaves the start of the services to the event loop.
 * The start-up object is created before the shell, yet its zero timer fires only once control is
 * back in the loop, when the shell already exists. Both are children of the window and work from
 * the same state container.
 */
#include "ui/shell/zentile_studio_app.h"

#include "state/providers.h"
#include "async/detached.h"
#include "ui/routes/screen_services.h"
#include "ui/theme/palette.h"

#include <QTimer>

namespace zentile::ui {

ZentileStudioAppState::ZentileStudioAppState(state::StateContainer &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // With this object as the context, the call is dropped if the object is destroyed first.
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

ZentileStudioApp::ZentileStudioApp(state::StateContainer &state, QWidget *parent)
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
    m_shell = new AppShell(ScreenServices::of(state), ScreenRegistry::studio(), this);
    setCentralWidget(m_shell);
}

} // namespace zentile::ui
