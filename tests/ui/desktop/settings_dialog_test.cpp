// The settings dialog and the autostart entry it writes: the switch writes and removes
// the XDG autostart file, follows XDG_CONFIG_HOME, shows failures, and the close-to-tray
// switch is stored.
#include "state/app_settings.h"
#include "ui/desktop/autostart_entry.h"
#include "ui/desktop/settings_dialog.h"
#include "support/scoped_config_home.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentile;

// Clicks the switches and choices of real settings dialogs and checks what reaches the disk. The
// tests keep their files in temporary folders and pass the dialog an AppSettings and an
// AutostartEntry with an explicit path, so the user's own login entry stays untouched. Storing is
// checked by opening a second dialog or settings object on the same path. The tests that change
// the environment or the umask put it back before they compare, because a failed check leaves the
// function at once.
class SettingsDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startAtLoginWritesAndRemovesTheEntry();
    void entryPathFollowsXdgConfigHome_data();
    void entryPathFollowsXdgConfigHome();
    void failureIsShownAndTheSwitchStaysOff();
    void closeToTraySwitch_data();
    void closeToTraySwitch();
    void startAtLoginIsPrivateWhateverTheUmask();
    void noHomeIsSaid();
    void keysFromPhoneChoice();
};

void SettingsDialogTest::startAtLoginWritesAndRemovesTheEntry()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    // Neither config nor autostart exists yet, so switching on has to create both folders.
    const QString entryPath = dir.filePath(QStringLiteral("config/autostart/io.zentile.Studio.desktop"));
    // The last argument says whether a tray is available, which decides if the close-to-tray
    // switch is shown.
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(entryPath), true);
    QVERIFY(!dialog.startAtLoginSwitch().isChecked());
    QCOMPARE(dialog.startAtLoginSwitch().text(), QStringLiteral("Start at login"));

    dialog.startAtLoginSwitch().click();
    QVERIFY(QFile::exists(entryPath));
    QVERIFY(settings.startAtLogin());
    // A valid entry that starts the studio hidden.
    QSettings entry(entryPath, QSettings::IniFormat);
    // The entry has the layout of an INI file, so QSettings can read its simple keys by group.
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("zentile-studio --minimized"));
    QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("io.zentile.Studio"));
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Zentile Studio"));
    // Skipped at login once the studio is removed; named in German too.
    QFile text(entryPath);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // Compared as raw lines, since the language tag in brackets is part of the key. A whole line
    // must match, so "TryExec=zentile-studio --minimized" would not pass.
    const QList<QByteArray> lines = text.readAll().split('\n');
    for (const char *line : {"TryExec=zentile-studio", "GenericName=Phone Input Studio", "GenericName[de]=Handy-Eingabestudio"})
        QVERIFY2(lines.contains(line), line);
    QProcess validate;
    // Both output channels are read as one, so a message on either is noticed.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY2(validate.waitForFinished(), "desktop-file-validate is needed (package desktop-file-utils)");
    // Output counts as a failure even with exit code 0, so warnings are caught along with errors.
    QVERIFY2(validate.exitCode() == 0 && validate.readAll().isEmpty(), qPrintable(entryPath));

    // A new dialog reads the entry on disk.
    ui::SettingsDialog reopened(settings, ui::AutostartEntry(entryPath), true);
    // The entry written by the first dialog decides the switch's state here.
    QVERIFY(reopened.startAtLoginSwitch().isChecked());
    reopened.startAtLoginSwitch().click();
    QVERIFY(!QFile::exists(entryPath));
    // Switching off undoes both halves: the file is removed and the stored setting cleared.
    QVERIFY(!settings.startAtLogin());
    QVERIFY(reopened.errorText().isEmpty());
}

void SettingsDialogTest::entryPathFollowsXdgConfigHome_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    // An absolute folder is used as it stands, with autostart and the file name added to it.
    QTest::newRow("set") << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/autostart/io.zentile.Studio.desktop");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/u/.config/autostart/io.zentile.Studio.desktop");
    // The XDG rules accept absolute paths alone, so "cfg" gives the same result as an unset
    // variable.
    QTest::newRow("relative is ignored") << QByteArray("cfg") << QStringLiteral("/home/u/.config/autostart/io.zentile.Studio.desktop");
}

void SettingsDialogTest::entryPathFollowsXdgConfigHome()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    // Needs a name to last until the end of the function. A temporary would be gone before the
    // path is asked for.
    const testing::ScopedConfigHome configHome(xdgConfigHome);
    const QString path = ui::AutostartEntry::defaultFilePath();
    QCOMPARE(path, expected);
}

void SettingsDialogTest::failureIsShownAndTheSwitchStaysOff()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    // A plain file where the autostart folder should be.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    // Opening for writing creates the empty file, and no folder can then be made under that name.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("autostart/x.desktop"))), true);
    dialog.show();
    dialog.startAtLoginSwitch().click();
    // The click turned the switch on, so the failed write has to turn it back to match the disk.
    QVERIFY(!dialog.startAtLoginSwitch().isChecked());
    QVERIFY(!settings.startAtLogin());
    // Just the fixed beginning is compared, as the reason after it may differ between systems.
    QVERIFY2(dialog.errorText().startsWith(QStringLiteral("Could not change the start at login: ")), qPrintable(dialog.errorText()));
}

void SettingsDialogTest::closeToTraySwitch_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void SettingsDialogTest::closeToTraySwitch()
{
    QFETCH(bool, trayAvailable);
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("a.desktop"))), trayAvailable);
    // A child of a dialog that is not shown is never visible, so without this the row with a tray
    // would fail.
    dialog.show();
    QCOMPARE(dialog.closeToTraySwitch().isVisible(), trayAvailable);
    // Close-to-tray is on in fresh settings, even where the switch is hidden.
    QVERIFY(dialog.closeToTraySwitch().isChecked());
    // With no tray there is no visible switch to click, so the row ends here.
    if (!trayAvailable)
        return;
    dialog.closeToTraySwitch().click();
    QVERIFY(!state::AppSettings(settings.filePath()).closeToTray());
}

void SettingsDialogTest::startAtLoginIsPrivateWhateverTheUmask()
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString entryPath = config + QStringLiteral("/autostart/io.zentile.Studio.desktop");
    const QString settingsPath = config + QStringLiteral("/Zentile/Zentile Studio.ini");
    // A umask of 0 removes no permission bits, so the modes below are what the code itself asks
    // for. Under 022, a file created with 0666 would come out as 0644 and look right by chance.
    const mode_t previous = ::umask(0);
    {
        // The block ends the dialog and the settings before the umask returns, so anything they
        // write on destruction falls under it too.
        state::AppSettings settings(settingsPath);
        ui::SettingsDialog dialog(settings, ui::AutostartEntry(entryPath), true);
        dialog.startAtLoginSwitch().click();
    }
    ::umask(previous);
    // Keeps the permission bits and drops the file type: 0100644 becomes 0644. A missing path
    // gives -1, which matches no expected mode.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // No other user may change what runs at login, nor read the settings.
    QCOMPARE(modeOf(config), 0700);
    QCOMPARE(modeOf(config + QStringLiteral("/autostart")), 0700);
    // Others may read the entry, but just its owner may write it.
    QCOMPARE(modeOf(entryPath), 0644);
    QCOMPARE(modeOf(config + QStringLiteral("/Zentile")), 0700);
    // The settings file is stricter than the entry: others may not even read it.
    QCOMPARE(modeOf(settingsPath), 0600);
}

void SettingsDialogTest::noHomeIsSaid()
{
    // Both variables are saved because the tests share one process.
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    // The path is worked out while the variables are unset. It is still empty once they are back,
    // so the constructor settles it.
    ui::AutostartEntry entry;
    // Put back before the checks, as a failing one returns early and would leave later tests
    // without a home.
    qputenv("HOME", home);
    // An unset variable reads as empty, and setting it to an empty value would not be the same as
    // leaving it unset.
    if (!configHome.isEmpty())
        qputenv("XDG_CONFIG_HOME", configHome);
    // Never "/.config/autostart".
    QVERIFY2(entry.filePath().isEmpty(), qPrintable(entry.filePath()));
    QVERIFY(!entry.isEnabled());
    // With no path there is nowhere to write, so the call reports failure and the message names
    // the missing variable.
    QVERIFY(!entry.setEnabled(true));
    QVERIFY2(entry.errorString().contains(QStringLiteral("HOME")), qPrintable(entry.errorString()));
}

// "Keys from the phone": two choices, characters by default; a choice is stored at once
// and announced, and a new dialog shows the stored one.
void SettingsDialogTest::keysFromPhoneChoice()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("entry.desktop"))), false);
    QCOMPARE(dialog.typeCharactersChoice().text(), QStringLiteral("Type the characters the keys show"));
    QCOMPARE(dialog.pressPositionsChoice().text(),
             QStringLiteral("Press the same key positions, like a US keyboard (for games)"));
    QVERIFY(dialog.typeCharactersChoice().isChecked());
    QVERIFY(!dialog.pressPositionsChoice().isChecked());

    // Created before the click, or the signal would be missed.
    QSignalSpy changed(&dialog, &ui::SettingsDialog::keysFromPhoneChanged);
    dialog.pressPositionsChoice().click();
    QCOMPARE(settings.keysFromPhone(), state::KeysFromPhone::Positions);
    // One click flips two radio buttons, one on and one off, yet the change is announced once.
    QCOMPARE(changed.size(), 1);
    // The first index picks the signal, the second its argument.
    QCOMPARE(changed.at(0).at(0).value<state::KeysFromPhone>(), state::KeysFromPhone::Positions);
    QVERIFY(!dialog.typeCharactersChoice().isChecked());

    ui::SettingsDialog reopened(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("entry.desktop"))), false);
    QVERIFY(reopened.pressPositionsChoice().isChecked());
    reopened.typeCharactersChoice().click();
    QCOMPARE(settings.keysFromPhone(), state::KeysFromPhone::Characters);
    // Reads the raw key, which pins its name and the stored word. Changing either would make
    // choices already saved unreadable.
    QCOMPARE(QSettings(settings.filePath(), QSettings::IniFormat).value(QStringLiteral("input/keysFromPhone")).toString(),
             QStringLiteral("characters"));
}

// The dialogs are widgets and need the QApplication this creates.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
