#pragma once

#include "state/app_settings.h"

#include "ui/desktop/settings_dialog.h"
#include "ui/theme/question_dialog.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace zentile::state {
class AppSettings;
}

namespace zentile::ui {

class DesktopNotifier;
class StudioTray;

// How the main window lives beside the tray. With a tray (and close-to-tray on), closing
// the window hides it while the studio keeps receiving input, with a one-time notice;
// while a tray may still come up (the panel starts after the studio), closing minimises
// it; otherwise closing quits, after asking while a phone is linked. The window's place is
// saved when it is hidden or minimised; the clean exit saves it on quitting. While the window is
// hidden, linking and link loss raise a desktop notification. Watches the window through
// an event filter; owns no window. GUI thread.
class BackgroundMode : public QObject
{
    Q_OBJECT

public:
    // `tray` is null where the desktop has none; `notifier` may be null (no notifications).
    BackgroundMode(QWidget &window, state::AppSettings &settings, StudioTray *tray,
                   std::unique_ptr<DesktopNotifier> notifier, QObject *parent = nullptr);
    ~BackgroundMode() override;

    // A tray that came up after the start; null is ignored. A window started minimised for
    // want of a tray moves into it.
    void setTray(StudioTray *tray);
    bool hasTray() const { return m_tray != nullptr; }
    // Whether a tray may still come up: until then closing minimises the window.
    void setWaitingForTray(bool waiting);
    bool isWaitingForTray() const { return m_waitingForTray; }

    // Follows the link state (the linked phone's name, or none).
    void setLinkName(const std::optional<QString> &name);
    const std::optional<QString> &linkName() const { return m_linkName; }

    // Shows the window, restores it from minimised, raises and activates it.
    void showWindow();
    // The start with --minimized: only the tray icon, or a minimised window without a tray.
    void startMinimized();
    // Opens the settings dialog (or raises the open one).
    void openSettings();

    // The question asked before quitting while linked, while it is open.
    QuestionDialog *closeQuestion() const { return m_question; }
    SettingsDialog *settingsDialog() const { return m_settingsDialog; }

Q_SIGNALS:
    // Closing, or the tray's Quit, asks the studio to shut down.
    void quitRequested();
    // The tray's Unlink.
    void unlinkRequested();
    // The settings dialog changed what the phone's keys type (already stored).
    void keysFromPhoneChanged(state::KeysFromPhone keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _connectTray();
    void _closeRequested();
    void _askBeforeQuitting();
    QCoro::Task<> _quitIfConfirmed();
    bool _windowHidden() const;

    QWidget &m_window;
    state::AppSettings &m_settings;
    QPointer<StudioTray> m_tray;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::optional<QString> m_linkName;
    bool m_waitingForTray = false;
    bool m_startedMinimized = false;
    QPointer<QuestionDialog> m_question;
    QPointer<SettingsDialog> m_settingsDialog;
};

} // namespace zentile::ui
