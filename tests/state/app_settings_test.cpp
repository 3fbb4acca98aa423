// The settings file: defaults, values kept across runs, where the file lives, and who may
// read it.
#include "state/app_settings.h"
#include "state/providers.h"
#include "support/scoped_config_home.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentile;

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
};

void AppSettingsTest::defaultsBeforeAnythingIsStored()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    QVERIFY(settings.windowGeometry().isEmpty());
    QVERIFY(settings.closeToTray());
    QVERIFY(!settings.startAtLogin());
    QVERIFY(!settings.trayNoticeShown());
    QVERIFY(settings.portalRestoreToken().isEmpty());
    QVERIFY(!QFile::exists(settings.filePath()));
}

void AppSettingsTest::valuesSurviveARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Zentile/s.ini"));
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
    state::AppSettings third(path);
    QVERIFY(third.portalRestoreToken().isEmpty());
    QVERIFY(!third.value(QStringLiteral("pairing/wlan0")).isValid());
}

void AppSettingsTest::fileIsPrivateToItsOwner()
{
    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    settings.setPortalRestoreToken(QStringLiteral("token"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(settings.filePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void AppSettingsTest::defaultPathFollowsXdgConfigHome_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/Zentile/Zentile Studio.ini");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/u/.config/Zentile/Zentile Studio.ini");
    QTest::newRow("relative is ignored") << QByteArray("cfg") << QStringLiteral("/home/u/.config/Zentile/Zentile Studio.ini");
}

void AppSettingsTest::defaultPathFollowsXdgConfigHome()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    const testing::ScopedConfigHome configHome(xdgConfigHome);
    const QString path = state::AppSettings::defaultFilePath();
    QCOMPARE(path, expected);
}

void AppSettingsTest::unwritableFileIsReported()
{
    QTemporaryDir dir;
    // A plain file where the settings folder should be.
    QFile blocker(dir.filePath(QStringLiteral("Zentile")));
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
    QCOMPARE(&container.settingsProvider(), &settings);
    settings.setStartAtLogin(true);
    QVERIFY(state::AppSettings(path).startAtLogin());
}

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "app_settings_test.moc"
