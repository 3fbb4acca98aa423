// The language follows the locale: German texts with the German translation, the English
// texts exactly as written otherwise, and switching back and forth switches what is shown.
#include "state/app_settings.h"
#include "ui/desktop/autostart_entry.h"
#include "ui/desktop/settings_dialog.h"
#include "ui/desktop/studio_tray.h"
#include "ui/desktop/translations.h"

#include <QCheckBox>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace zentile;

class TranslationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchingTheLocaleSwitchesTheTexts_data();
    void switchingTheLocaleSwitchesTheTexts();
};

void TranslationsTest::switchingTheLocaleSwitchesTheTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("startAtLogin");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << true
                            << QStringLiteral("Zentile Studio — nicht verbunden") << QStringLiteral("Beim Anmelden starten");
    QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << true
                                     << QStringLiteral("Zentile Studio — nicht verbunden") << QStringLiteral("Beim Anmelden starten");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << false
                             << QStringLiteral("Zentile Studio — not linked") << QStringLiteral("Start at login");
    QTest::newRow("French, no translation") << QLocale(QLocale::French, QLocale::France) << false
                                            << QStringLiteral("Zentile Studio — not linked") << QStringLiteral("Start at login");
}

void TranslationsTest::switchingTheLocaleSwitchesTheTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, translated);
    QFETCH(QString, tooltip);
    QFETCH(QString, startAtLogin);

    ui::Translations translations;
    // Start from the other language, so that each row switches.
    QCOMPARE(translations.install(translated ? QLocale(QLocale::English) : QLocale(QLocale::German)), !translated);
    QCOMPARE(translations.install(locale), translated);

    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("a.desktop"))), true);
    QCOMPARE(dialog.startAtLoginSwitch().text(), startAtLogin);
    ui::StudioTray tray;
    QCOMPARE(tray.icon().toolTip(), tooltip);
    tray.setLinkName(QStringLiteral("Pixel 8"));
    QCOMPARE(tray.icon().toolTip().endsWith(QStringLiteral("Pixel 8")), true);
}

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
