// The window beside the tray: closing hides or quits (asking first while linked), the
// one-time notice, notifications while hidden, and the tray's look, tooltip and menu.
#include "state/app_settings.h"
#include "ui/desktop/background_mode.h"
#include "ui/desktop/desktop_notifier.h"
#include "ui/desktop/studio_tray.h"

#include <QAction>
#include <QMenu>
#include <QLabel>
#include "ui/theme/question_dialog.h"
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace zentile;

namespace {

// Puts a real window, a BackgroundMode and, where asked, a tray through closing, link changes and
// late tray arrival, then checks what is on screen and which signals came out. The tests build
// their own Fixture, which wires these parts together and hands BackgroundMode a notifier that
// writes to a string list instead of the desktop. Link state goes in through setLinkName, and
// requests come out as quitRequested and unlinkRequested, counted by spies that must exist before
// the action under test. Minimizing is waited for with QTRY_VERIFY, while hiding is checked at
// once.
class RecordingNotifier final : public ui::DesktopNotifier
{
public:
    // The list is shared because the notifier itself is handed over to BackgroundMode, while the
    // test still has to read what was shown.
    explicit RecordingNotifier(std::shared_ptr<QStringList> shown)
        : m_shown(std::move(shown))
    {
    }
    // Title and body become one string, so a single comparison checks both: "Phone linked" and
    // "Linked to Pixel 9" give "Phone linked | Linked to Pixel 9".
    void notify(const QString &title, const QString &body) override { m_shown->append(title + QStringLiteral(" | ") + body); }

private:
    std::shared_ptr<QStringList> m_shown;
};

// The order of the members matters. They are built from top to bottom and destroyed in reverse, so
// mode goes before the tray, window and settings it was given.
struct Fixture
{
    explicit Fixture(bool withTray)
        : settings(dir.filePath(QStringLiteral("settings.ini")))
        , shown(std::make_shared<QStringList>())
    {
        // Without a tray the pointer stays empty, and tray.get() below passes null to
        // BackgroundMode.
        if (withTray)
            tray = std::make_unique<ui::StudioTray>();
        mode = std::make_unique<ui::BackgroundMode>(window, settings, tray.get(), std::make_unique<RecordingNotifier>(shown));
        // Tests start with the window in view. Those about a minimized start hide it again first.
        window.show();
    }
    // Comes first because the path of settings is built from it, and because its folder must
    // outlive the settings file kept in it.
    QTemporaryDir dir;
    state::AppSettings settings;
    std::shared_ptr<QStringList> shown;
    QWidget window;
    // The fixture keeps ownership, as mode gets a plain pointer.
    std::unique_ptr<ui::StudioTray> tray;
    std::unique_ptr<ui::BackgroundMode> mode;
};

// Searches the whole tree of children for an exact match of the text and returns null when there
// is none, so callers check the result before clicking.
QPushButton *buttonNamed(QDialog &box, const QString &text)
{
    for (QPushButton *button : box.findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the test
// of the same name, which then runs once per row with a fresh Fixture.
class BackgroundModeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingHidesToTheTrayWithOneNotice();
    void closingQuits_data();
    void closingQuits();
    void closingWhileLinkedAsksFirst_data();
    void closingWhileLinkedAsksFirst();
    void notificationsOnlyWhileHidden();
    void trayFollowsTheLink();
    void trayMenuActs();
    void minimizedStart_data();
    void minimizedStart();
    void closingMinimizesWhileWaitingForTray();
    void lateTrayIsUsed();
    void minimizedStartMovesIntoLateTray();
};

void BackgroundModeTest::closingHidesToTheTrayWithOneNotice()
{
    Fixture f(true);
    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    f.window.resize(640, 480);
    f.window.close();
    QVERIFY(!f.window.isVisible());
    QCOMPARE(quit.count(), 0);
    QCOMPARE(*f.shown, QStringList{"Zentile Studio is still running | The phone's keys keep working. Use Quit in the tray menu to stop the studio."});
    QVERIFY(f.settings.trayNoticeShown());
    // Hiding to the tray stores the window's place at once, unlike a close that quits.
    QVERIFY(!f.settings.windowGeometry().isEmpty());

    // Shown again from the tray and closed again: no second notice, now or in a later run.
    f.mode->showWindow();
    QVERIFY(f.window.isVisible());
    f.window.close();
    QVERIFY(!f.window.isVisible());
    // Still the one entry from the first close.
    QCOMPARE(f.shown->size(), 1);
    // A second AppSettings on the same path plays the later run, so the flag cannot live just in
    // f.settings.
    QVERIFY(state::AppSettings(f.settings.filePath()).trayNoticeShown());
}

void BackgroundModeTest::closingQuits_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::newRow("no tray") << false;
    QTest::newRow("tray, close-to-tray off") << true;
}

void BackgroundModeTest::closingQuits()
{
    QFETCH(bool, withTray);
    Fixture f(withTray);
    // Applies to both rows. A close without a tray and with the setting left alone is covered by
    // closingWhileLinkedAsksFirst.
    f.settings.setCloseToTray(false);
    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    f.window.close();
    QCOMPARE(quit.count(), 1);
    // No link name was set, so there is nothing to ask about.
    QVERIFY(!f.mode->closeQuestion());
    QVERIFY(f.shown->isEmpty());
    // The clean exit saves the window's place once held keys are released, not the close.
    QVERIFY(f.settings.windowGeometry().isEmpty());
}

void BackgroundModeTest::closingWhileLinkedAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    // The number of quitRequested signals expected once the question is answered.
    QTest::addColumn<int>("quits");
    QTest::newRow("quit") << QStringLiteral("Quit") << 1;
    QTest::newRow("cancel") << QStringLiteral("Cancel") << 0;
}

void BackgroundModeTest::closingWhileLinkedAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(int, quits);
    Fixture f(false);
    // The link is what makes the close ask. It has to be set before the window is closed.
    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    f.window.close();
    // The pointer is null while no question is open, so it is checked before use.
    ui::QuestionDialog *question = f.mode->closeQuestion();
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QCOMPARE(question->bodyLabel()->text(), QStringLiteral("Closing stops the phone's keys"));
    QCOMPARE(quit.count(), 0);
    // A second close while it is open asks nothing more.
    f.window.close();
    QCOMPARE(f.mode->closeQuestion(), question);

    QPushButton *button = buttonNamed(*question, answer);
    QVERIFY(button);
    button->click();
    // The answer is handled once the dialog has closed.
    QTRY_VERIFY(!f.mode->closeQuestion());
    QCOMPARE(quit.count(), quits);
    // The window stays up even after "Quit": the answer leads to a signal, and here just the spy
    // listens to it.
    QVERIFY(f.window.isVisible());
}

void BackgroundModeTest::notificationsOnlyWhileHidden()
{
    Fixture f(false);
    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    QVERIFY(f.shown->isEmpty()); // the window is in view

    // A minimized window counts as out of view, just like a hidden one. The window system may take
    // a moment to minimize it, hence the wait before the link changes.
    f.window.showMinimized();
    QTRY_VERIFY(f.window.isMinimized());
    // The notice names the phone that was linked until now, so the old name must still be known
    // when the link is cleared.
    f.mode->setLinkName(std::nullopt);
    f.window.hide();
    f.mode->setLinkName(QStringLiteral("Pixel 9"));
    f.mode->setLinkName(QStringLiteral("Pixel 9")); // no change, no notification
    // Four link changes and a repeat would be too many: the first call came with the window in
    // view and the last changed nothing, which leaves the unlink while minimized and the link
    // while hidden.
    QCOMPARE(*f.shown, (QStringList{"Phone unlinked | Pixel 8 is no longer linked", "Phone linked | Linked to Pixel 9"}));
}

void BackgroundModeTest::trayFollowsTheLink()
{
    Fixture f(true);
    ui::StudioTray &tray = *f.tray;
    QCOMPARE(tray.icon().toolTip(), QStringLiteral("Zentile Studio — not linked"));
    QVERIFY(!tray.showsLinked());
    QVERIFY(!tray.unlinkAction().isEnabled());
    // Kept as pixels from before the link. The later picture is taken at the same size, so a
    // difference comes from the drawing and not the scale.
    const QImage unlinked = tray.icon().icon().pixmap(32, 32).toImage();

    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    QCOMPARE(tray.icon().toolTip(), QStringLiteral("Zentile Studio — linked to Pixel 8"));
    QVERIFY(tray.showsLinked());
    QVERIFY(tray.unlinkAction().isEnabled());
    QVERIFY(tray.icon().icon().pixmap(32, 32).toImage() != unlinked);

    f.mode->setLinkName(std::nullopt);
    QCOMPARE(tray.icon().toolTip(), QStringLiteral("Zentile Studio — not linked"));
    QVERIFY(!tray.unlinkAction().isEnabled());
}

void BackgroundModeTest::trayMenuActs()
{
    Fixture f(true);
    ui::StudioTray &tray = *f.tray;
    QStringList texts;
    // Separators carry no text of interest and are skipped. The order of the other entries is part
    // of the check.
    for (QAction *action : tray.menu().actions())
        if (!action->isSeparator())
            texts << action->text();
    QCOMPARE(texts, (QStringList{"Show", "Settings…", "Unlink", "Quit"}));

    f.window.hide();
    tray.showAction().trigger();
    QVERIFY(f.window.isVisible());

    QSignalSpy unlink(f.mode.get(), &ui::BackgroundMode::unlinkRequested);
    // Linking first enables the Unlink entry, which is disabled without a phone.
    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    tray.unlinkAction().trigger();
    QCOMPARE(unlink.count(), 1);

    tray.settingsAction().trigger();
    QVERIFY(f.mode->settingsDialog());
    QTRY_VERIFY(f.mode->settingsDialog()->isVisible());

    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    tray.quitAction().trigger();
    // Pixel 8 is still linked here, yet Quit in the menu signals at once. The question belongs to
    // closing the window.
    QCOMPARE(quit.count(), 1);
}

void BackgroundModeTest::minimizedStart_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void BackgroundModeTest::minimizedStart()
{
    QFETCH(bool, withTray);
    Fixture f(withTray);
    // The fixture has already shown the window, so it is hidden to begin as a program start would.
    f.window.hide();
    f.mode->startMinimized();
    if (withTray) {
        QVERIFY(!f.window.isVisible());
    } else {
        // Qt counts a minimized window as visible. Without a tray the window has to stay
        // reachable, so it is minimized and not hidden.
        QVERIFY(f.window.isVisible());
        QTRY_VERIFY(f.window.isMinimized());
    }
}

void BackgroundModeTest::closingMinimizesWhileWaitingForTray()
{
    Fixture f(false);
    f.mode->setWaitingForTray(true);
    // Linked on purpose: while a tray is awaited, closing minimizes and asks nothing even with a
    // phone linked.
    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    f.window.close();
    QTRY_VERIFY(f.window.isMinimized());
    // Tells minimized from hidden, since a hidden window would fail here.
    QVERIFY(f.window.isVisible());
    QCOMPARE(quit.count(), 0);
    QVERIFY(!f.mode->closeQuestion());
    QVERIFY(!f.settings.windowGeometry().isEmpty());

    // With close-to-tray off, closing quits as it always did.
    f.mode->showWindow();
    f.settings.setCloseToTray(false);
    // Unlinked again, or the close would open the question and not signal directly.
    f.mode->setLinkName(std::nullopt);
    f.window.close();
    QCOMPARE(quit.count(), 1);

    // No tray came up in time: closing quits (asking first while linked).
    f.settings.setCloseToTray(true);
    // With close-to-tray back on, the end of the wait is what makes the next close quit.
    f.mode->setWaitingForTray(false);
    f.window.close();
    // The spy keeps counting through the whole test: 0 after the minimizing close, then 1, then 2.
    QCOMPARE(quit.count(), 2);
}

void BackgroundModeTest::lateTrayIsUsed()
{
    Fixture f(false);
    f.mode->setWaitingForTray(true);
    f.mode->setLinkName(QStringLiteral("Pixel 8"));
    ui::StudioTray tray;
    // Handing over the tray also ends the wait, so no separate setWaitingForTray(false) is needed.
    f.mode->setTray(&tray);
    QVERIFY(f.mode->hasTray());
    QVERIFY(!f.mode->isWaitingForTray());
    // The tray shows the link that was there before it.
    QCOMPARE(tray.icon().toolTip(), QStringLiteral("Zentile Studio — linked to Pixel 8"));
    QVERIFY(tray.unlinkAction().isEnabled());

    // Closing now hides the window into the tray, and the tray's menu acts.
    QSignalSpy quit(f.mode.get(), &ui::BackgroundMode::quitRequested);
    f.window.close();
    QVERIFY(!f.window.isVisible());
    QCOMPARE(quit.count(), 0);
    tray.showAction().trigger();
    QVERIFY(f.window.isVisible());
    tray.quitAction().trigger();
    QCOMPARE(quit.count(), 1);
}

void BackgroundModeTest::minimizedStartMovesIntoLateTray()
{
    Fixture f(false);
    f.window.hide();
    f.mode->setWaitingForTray(true);
    f.mode->startMinimized();
    QTRY_VERIFY(f.window.isMinimized());
    QVERIFY(f.window.isVisible());
    ui::StudioTray tray;
    f.mode->setTray(&tray);
    // The window was minimized merely for want of a tray, so it is hidden as soon as one arrives.
    QVERIFY(!f.window.isVisible());

    // A window the user brought back stays where it is when the tray comes up.
    Fixture shown(false);
    shown.window.hide();
    shown.mode->setWaitingForTray(true);
    shown.mode->startMinimized();
    // Showing the window cancels the pending move into the tray. Without this call the window
    // would be hidden as in the first half.
    shown.mode->showWindow();
    ui::StudioTray laterTray;
    shown.mode->setTray(&laterTray);
    QVERIFY(shown.window.isVisible());
}

// Creates a QApplication, which widgets and the tray need.
QTEST_MAIN(BackgroundModeTest)
#include "background_mode_test.moc"
