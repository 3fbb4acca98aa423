// The settings file: defaults, values kept across runs, where the file lives, and who may
// read it.
#include "state/app_settings.h"
#include "state/providers.h"
#include "state/state_overrides.h"
#include "support/scoped_config_home.h"
#include "support/special_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentile;

// Checks the settings object against real files, each test in its own temporary folder, so that no
// test depends on another. The usual path is to change values through one object, then open the
// same path with a second one or look at the file's mode and inode. Paths that cannot be used are
// covered as well: there the values hold for the run and the status or isStored() tells the
// difference. Tests that change the umask or the environment put them back before their checks,
// since these belong to the whole process.
class AppSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsBeforeAnythingIsStored();
    void valuesSurviveARestart();
    void fileIsPrivateToItsOwner();
    void defaultPathFollowsXdgConfigHome_data();
    void defaultPathFollowsXdgConfigHome();
    void unwritableFileIsReported();
    void containerUsesTheGivenFile();
    void specialFileIsLeftAlone_data();
    void specialFileIsLeftAlone();
    void unchangedValuesAreNotWritten();
    void folderAndFileArePrivateWhateverTheUmask();
    void noHomeKeepsSettingsForThisRun();
};

void AppSettingsTest::defaultsBeforeAnythingIsStored()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    QVERIFY(settings.windowGeometry().isEmpty());
    // The one flag here that starts as true. The tests below store false in it, so that a lost
    // value cannot pass for the default.
    QVERIFY(settings.closeToTray());
    QVERIFY(!settings.startAtLogin());
    QVERIFY(!settings.trayNoticeShown());
    QVERIFY(settings.portalRestoreToken().isEmpty());
    // Opening and reading create nothing; the file appears with the first change.
    QVERIFY(!QFile::exists(settings.filePath()));
}

void AppSettingsTest::valuesSurviveARestart()
{
    QTemporaryDir dir;
    // The subfolder does not exist yet, so the first write has to create it.
    const QString path = dir.filePath(QStringLiteral("Zentile/s.ini"));
    // The length is given because of the zero byte: 4 raw bytes and 9 of text make 13. Without it
    // the array would end after two bytes.
    const QByteArray geometry("\x01\x02\x00\xff geometry", 13);
    {
        state::AppSettings settings(path);
        settings.setWindowGeometry(geometry);
        settings.setCloseToTray(false);
        settings.setStartAtLogin(true);
        settings.setTrayNoticeShown(true);
        settings.setPortalRestoreToken(QStringLiteral("token-1"));
        settings.setValue(QStringLiteral("pairing/wlan0"), QStringLiteral("192.168.1.23"));
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    // Written through: the file holds the values before the object goes, and a new one reads them.
    state::AppSettings reread(path);
    QCOMPARE(reread.windowGeometry(), geometry);
    QVERIFY(!reread.closeToTray());
    QVERIFY(reread.startAtLogin());
    QVERIFY(reread.trayNoticeShown());
    QCOMPARE(reread.portalRestoreToken(), QStringLiteral("token-1"));
    QCOMPARE(reread.value(QStringLiteral("pairing/wlan0")).toString(), QStringLiteral("192.168.1.23"));

    reread.setPortalRestoreToken({});
    reread.remove(QStringLiteral("pairing/wlan0"));
    // The previous object is still alive, so the two removals must have reached the file without
    // the help of its destructor.
    state::AppSettings third(path);
    QVERIFY(third.portalRestoreToken().isEmpty());
    // An invalid value means that the key is gone; a key stored with an empty text would still be
    // valid.
    QVERIFY(!third.value(QStringLiteral("pairing/wlan0")).isValid());
}

void AppSettingsTest::fileIsPrivateToItsOwner()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    settings.setPortalRestoreToken(QStringLiteral("token"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(settings.filePath()).constData(), &info), 0);
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600: read and
    // write for the owner, nothing for others.
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void AppSettingsTest::defaultPathFollowsXdgConfigHome_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/Zentile/Zentile Studio.ini");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/u/.config/Zentile/Zentile Studio.ini");
    // The XDG rules call a relative path invalid, so the result is the same as with the variable
    // unset.
    QTest::newRow("relative is ignored") << QByteArray("cfg") << QStringLiteral("/home/u/.config/Zentile/Zentile Studio.ini");
}

void AppSettingsTest::defaultPathFollowsXdgConfigHome()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    // Has to stay in scope while the path is computed, as the environment is read during that
    // call.
    const testing::ScopedConfigHome configHome(xdgConfigHome);
    const QString path = state::AppSettings::defaultFilePath();
    QCOMPARE(path, expected);
}

void AppSettingsTest::unwritableFileIsReported()
{
    QTemporaryDir dir;
    // A plain file where the settings folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Zentile")));
    // Opening creates the file, and no folder can then take its name. Unlike removed permissions,
    // this stops root as well.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state::AppSettings settings(dir.filePath(QStringLiteral("Zentile/s.ini")));
    settings.setStartAtLogin(true);
    QCOMPARE(settings.status(), QSettings::AccessError);
}

void AppSettingsTest::containerUsesTheGivenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    state::StateOverrides overrides;
    overrides.settingsFilePath = path;
    state::StateContainer container(std::move(overrides));
    state::AppSettings &settings = container.settingsProvider();
    // The same address twice: the container hands out one object, so a change made through one
    // reference is seen through the other.
    QCOMPARE(&container.settingsProvider(), &settings);
    settings.setStartAtLogin(true);
    // Read by a separate object while the container still lives, which shows both that the given
    // path is used and that the change is already on disk.
    QVERIFY(state::AppSettings(path).startAtLogin());
}

void AppSettingsTest::specialFileIsLeftAlone_data()
{
    testing::addSpecialFileRows();
}

void AppSettingsTest::specialFileIsLeftAlone()
{
    QFETCH(testing::SpecialFile, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    ZENTILE_MAKE_SPECIAL_FILE(kind, path, state::AppSettings::kMaxFileBytes);
    struct stat before {};
    // lstat describes the path itself, so a symbolic link would be compared as a link and not as
    // its target.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    QElapsedTimer clock;
    clock.start();
    {
        // A FIFO would block here for good, a device would be read for ever.
        state::AppSettings settings(path);
        QVERIFY(!settings.isStored());
        QCOMPARE(settings.status(), QSettings::AccessError);
        // The settings work for this run; nothing is written.
        settings.setCloseToTray(false);
        QVERIFY(!settings.closeToTray());
        settings.setWindowGeometry("g");
        QCOMPARE(settings.windowGeometry(), QByteArray("g"));
    }
    // The block has closed, so the time covers opening, changing and destroying the settings. The
    // text shows the measured milliseconds on failure.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    // An equal inode shows that no new file was renamed over the path; mode and size cover changes
    // made in place.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
}

void AppSettingsTest::unchangedValuesAreNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray geometry("\x01\x02 geometry", 11);
    {
        state::AppSettings settings(path);
        settings.setWindowGeometry(geometry);
        settings.setCloseToTray(false);
        settings.setPortalRestoreToken(QStringLiteral("t"));
    }
    const auto inodeOf = [&path] {
        struct stat info {};
        // 0 stands for a missing file, and the check below rules it out before the number is used
        // for comparison.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t written = inodeOf();
    QVERIFY(written != 0);
    {
        // A new run sets what is stored already, as every exit does with the geometry; the
        // file is not replaced (a rewrite renames a new file into place).
        state::AppSettings settings(path);
        settings.setWindowGeometry(geometry);
        settings.setCloseToTray(false);
        settings.setPortalRestoreToken(QStringLiteral("t"));
        // Removing a key that is not there must count as no change too.
        settings.remove(QStringLiteral("never/stored"));
        QCOMPARE(inodeOf(), written);
        // A real change is written.
        settings.setCloseToTray(true);
        // The old file still exists while its replacement is created, so the two cannot share an
        // inode number.
        QVERIFY(inodeOf() != written);
    }
    QVERIFY(state::AppSettings(path).closeToTray());
}

void AppSettingsTest::folderAndFileArePrivateWhateverTheUmask()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/Zentile/s.ini"));
    // A umask of 0 takes no permission bits away, so the modes below must come from the settings
    // code itself. The old mask is restored before the checks, because a failing one leaves the
    // function at once.
    const mode_t previous = ::umask(0);
    {
        state::AppSettings settings(path);
        settings.setStartAtLogin(true);
    }
    ::umask(previous);
    const auto modeOf = [](const QString &file) {
        struct stat info {};
        // 07777 also keeps the set-id and sticky bits, so a stray one would fail the comparison.
        // -1 matches no mode and marks a missing file.
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // The temporary folder starts empty, so both levels are created by the write, and each one
    // must be private.
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("config"))), 0700);
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("config/Zentile"))), 0700);
    QCOMPARE(modeOf(path), 0600);
    QVERIFY(state::AppSettings(path).startAtLogin());
}

void AppSettingsTest::noHomeKeepsSettingsForThisRun()
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString path = state::AppSettings::defaultFilePath();
    // Restored before the first check, which would return from the function on failure and leave
    // later tests without a home.
    qputenv("HOME", home);
    if (!configHome.isEmpty())
        qputenv("XDG_CONFIG_HOME", configHome);
    // Never "/.config/...".
    QVERIFY2(path.isEmpty(), qPrintable(path));
    // The empty path goes straight into the settings: nothing can be stored, yet a value set here
    // can still be read back.
    state::AppSettings settings(path);
    QVERIFY(!settings.isStored());
    settings.setTrayNoticeShown(true);
    QVERIFY(settings.trayNoticeShown());
}

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "app_settings_test.moc"
