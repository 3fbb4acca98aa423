/*
 * Decides what closing, hiding and restoring the main window mean, depending on the tray, the link
 * and the settings. An event filter catches the window's close events and hands them to
 * _closeRequested, which hides, minimises, asks or emits quitRequested; the shutdown itself is
 * left to whoever listens. A tray can come with the constructor or later through setTray, and both
 * ways lead through _connectTray. The tray pointer, the waiting flag and the link name together
 * pick the outcome of a close, so their setters must be called as those things change.
 */
#include "ui/desktop/background_mode.h"

#include "async/detached.h"
#include "state/app_settings.h"
#include "ui/desktop/autostart_entry.h"
#include "ui/desktop/desktop_logging.h"
#include "ui/desktop/desktop_notifier.h"
#include "ui/desktop/settings_dialog.h"
#include "ui/desktop/studio_tray.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QWidget>

namespace zentile::ui {

BackgroundMode::BackgroundMode(QWidget &window, state::AppSettings &settings, StudioTray *tray,
                               std::unique_ptr<DesktopNotifier> notifier, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_settings(settings)
    , m_tray(tray)
    , m_notifier(std::move(notifier))
{
    m_window.installEventFilter(this);
    if (m_tray)
        _connectTray();
}

BackgroundMode::~BackgroundMode()
{
    m_window.removeEventFilter(this);
    // Both dialogs are held by QPointer, so one that is already gone reads as null and the delete
    // does nothing. The settings dialog has no parent that would delete it.
    delete m_question;
    delete m_settingsDialog;
}

void BackgroundMode::setTray(StudioTray *tray)
{
    // Passing the current tray again must not connect its signals a second time, or one menu click
    // would act twice.
    if (!tray || m_tray == tray)
        return;
    m_tray = tray;
    _connectTray();
    // A tray that comes up late has missed the earlier setLinkName calls, so it gets the current
    // name here.
    m_tray->setLinkName(m_linkName);
    m_waitingForTray = false;
    // Started at login before the panel: the window waited minimised, now it goes to the tray.
    if (m_startedMinimized && m_window.isMinimized())
        m_window.hide();
    qCDebug(lcDesktop) << "tray icon added";
}

void BackgroundMode::setWaitingForTray(bool waiting)
{
    // An existing tray wins: with one present, even true leaves the flag false.
    m_waitingForTray = waiting && !m_tray;
}

void BackgroundMode::_connectTray()
{
    connect(m_tray, &StudioTray::showRequested, this, &BackgroundMode::showWindow);
    connect(m_tray, &StudioTray::settingsRequested, this, &BackgroundMode::openSettings);
    connect(m_tray, &StudioTray::unlinkRequested, this, &BackgroundMode::unlinkRequested);
    connect(m_tray, &StudioTray::quitRequested, this, &BackgroundMode::quitRequested);
}

void BackgroundMode::setLinkName(const std::optional<QString> &name)
{
    // The old name is copied before it is overwritten, because the unlink message still needs it:
    // going from "A" to none says that A is no longer linked. Setting "A" twice raises no
    // notification.
    const std::optional<QString> previous = m_linkName;
    m_linkName = name;
    if (m_tray)
        m_tray->setLinkName(name);
    if (previous == name || !m_notifier || !_windowHidden())
        return;
    if (name)
        m_notifier->notify(tr("Phone linked"), tr("Linked to %1").arg(*name));
    else
        m_notifier->notify(tr("Phone unlinked"), tr("%1 is no longer linked").arg(previous.value_or(QString())));
}

void BackgroundMode::showWindow()
{
    // Once the user has asked for the window, a tray that arrives later must not hide it again in
    // setTray.
    m_startedMinimized = false;
    m_window.show();
    // Only the minimised bit is cleared, so a window that was maximised before it was minimised
    // comes back maximised.
    m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window.raise();
    m_window.activateWindow();
}

void BackgroundMode::startMinimized()
{
    m_startedMinimized = true;
    if (m_tray)
        m_window.hide();
    else
        m_window.showMinimized();
}

void BackgroundMode::openSettings()
{
    // The dialog deletes itself on closing, which resets the QPointer. The next call therefore
    // builds a new one that reads the settings and the autostart entry afresh.
    if (!m_settingsDialog) {
        m_settingsDialog = new SettingsDialog(m_settings, AutostartEntry(), m_tray != nullptr);
        m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_settingsDialog, &SettingsDialog::keysFromPhoneChanged, this, &BackgroundMode::keysFromPhoneChanged);
    }
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}

bool BackgroundMode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Close) {
        // The studio never closes its window itself: it exits (the window goes with it).
        event->ignore();
        _closeRequested();
        // Returning true keeps the event from reaching the window's own close handling.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The checks run from staying alive to quitting, so a linked phone matters only when the window
// can't be kept in a tray or minimised. With no tray, no waiting and a link to "A" the user is
// asked; without a link quitRequested goes out at once.
void BackgroundMode::_closeRequested()
{
    if (m_tray && m_settings.closeToTray()) {
        m_settings.setWindowGeometry(m_window.saveGeometry());
        m_window.hide();
        // Without a notifier the notice is not marked as shown, so it still appears at a later
        // close that has one.
        if (!m_settings.trayNoticeShown() && m_notifier) {
            m_notifier->notify(tr("Zentile Studio is still running"),
                               tr("The phone's keys keep working. Use Quit in the tray menu to stop the studio."));
            m_settings.setTrayNoticeShown(true);
        }
        qCDebug(lcDesktop) << "window hidden to the tray";
        return;
    }
    if (m_waitingForTray && m_settings.closeToTray()) {
        // No tray yet, but one may still come up: quitting now would stop the phone's keys.
        m_settings.setWindowGeometry(m_window.saveGeometry());
        m_window.showMinimized();
        qCDebug(lcDesktop) << "window minimised while waiting for a tray";
        return;
    }
    if (m_linkName) {
        _askBeforeQuitting();
        return;
    }
    Q_EMIT quitRequested();
}

void BackgroundMode::_askBeforeQuitting()
{
    // A second close while the question is open brings it forward instead of starting another
    // coroutine.
    if (m_question) {
        m_question->raise();
        return;
    }
    async::startDetached(_quitIfConfirmed(), QStringLiteral("question before quitting"));
}

QCoro::Task<> BackgroundMode::_quitIfConfirmed()
{
    // This object may be destroyed while the coroutine waits for the answer, so self is checked
    // before the signal is emitted.
    const QPointer<BackgroundMode> self(this);
    Question question;
    question.title = tr("Quit Zentile Studio?");
    question.body = tr("Closing stops the phone's keys");
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {tr("Quit"), QStringLiteral("quit"), ButtonKind::Filled, QDialog::Accepted}};
    question.enter = Question::Enter::LastAnswer;
    const int answer = co_await ask(&m_window, std::move(question), [this](QuestionDialog &dialog) { m_question = &dialog; });
    if (self && answer == QDialog::Accepted)
        Q_EMIT quitRequested();
}

bool BackgroundMode::_windowHidden() const
{
    // Qt still reports a minimised window as visible, so that state is tested separately.
    return !m_window.isVisible() || m_window.isMinimized();
}

} // namespace zentile::ui
