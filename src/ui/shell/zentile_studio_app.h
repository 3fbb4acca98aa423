#pragma once

#include "ui/shell/app_shell.h"

#include <QMainWindow>

namespace zentile::state {
class StateContainer;
}

namespace zentile::ui {

// Start-up work of the root: once, right after the current step of the event loop, it
// reads the link state (which creates the link controller and starts the link server if
// the main window has not already) and then starts the report receiver without waiting.
class ZentileStudioAppState : public QObject
{
    Q_OBJECT
public:
    explicit ZentileStudioAppState(state::StateContainer &state, QObject *parent = nullptr);
    bool hasStarted() const { return m_started; }

Q_SIGNALS:
    // The start-up task has run (the receiver's start may still be under way).
    void started();

private:
    void _startServices();

    state::StateContainer &m_state;
    bool m_started = false;
};

// The root of the studio's one window: title "Zentile Studio", dark Material look, the
// main window (AppShell) as its home screen. Lives as long as the window; the state
// container it is given outlives it.
class ZentileStudioApp : public QMainWindow
{
    Q_OBJECT
public:
    // The shell hosts the screens registered with the studio (ScreenRegistry::studio()).
    explicit ZentileStudioApp(state::StateContainer &state, QWidget *parent = nullptr);

    AppShell &shell() const { return *m_shell; }
    ZentileStudioAppState &appState() const { return *m_appState; }

private:
    ZentileStudioAppState *m_appState;
    AppShell *m_shell;
};

} // namespace zentile::ui
