// The language follows the locale: German texts with the German translation, the English
// texts exactly as written otherwise, and switching back and forth switches what is shown.
// The German translation is complete: every text has a finished translation that keeps the
// placeholders, and the translation built into the studio carries it.
#include "state/app_settings.h"
#include "state/layers_controller.h"
#include "ui/desktop/autostart_entry.h"
#include "ui/desktop/settings_dialog.h"
#include "ui/desktop/studio_tray.h"
#include "ui/desktop/translations.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace zentile;

// Checks the German translation from two sides: the texts that new objects show once a locale is
// installed, and the translation file compared message by message with what the program looks up
// at run time. Each data row of the first test installs the opposite language, then its own
// locale, and only then builds a settings dialog and a tray to read from. The second test parses
// the .ts file with readTs() and asks QCoreApplication::translate() for the same texts, so German
// has to be installed before that loop runs.
class TranslationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void switchingTheLocaleSwitchesTheTexts_data();
    void switchingTheLocaleSwitchesTheTexts();
    void germanTranslationIsComplete();
};

namespace {

struct TsMessage
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// Every message of a Qt Linguist file; nothing and `error` set when it cannot be read.
QList<TsMessage> readTs(const QString &path, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    QList<TsMessage> messages;
    QXmlStreamReader xml(&file);
    // Kept outside the loop because the file names a context once, ahead of its messages; it holds
    // until the next name element.
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // A fresh record, so that no source or translation of the message before is carried
            // over.
            message = {context, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Read before readElementText(), which moves the reader past this start tag. A type
            // such as "unfinished" leaves `finished` false; only a missing or empty one sets it.
            const QStringView type = xml.attributes().value(QLatin1String("type"));
            message.finished = type.isEmpty();
            message.translation = xml.readElementText();
            // The translation completes the record, so the source element has to come before it.
            messages.append(message);
        }
    }
    // atEnd() is also true after an error, so the loop ends the same way for broken XML. The
    // messages read up to then are dropped, and the caller sees an empty list with the reason.
    if (xml.hasError()) {
        error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
        return {};
    }
    return messages;
}

// Sorted, because a translation may reorder its placeholders but not drop or repeat one: "%2 of
// %1" and "%1: %2" both give {%1, %2}, while "%1 %1" gives {%1, %1}.
QStringList placeholders(const QString &text)
{
    QStringList found;
    for (const QRegularExpressionMatch &match : QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

} // namespace

void TranslationsTest::switchingTheLocaleSwitchesTheTexts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("startAtLogin");
    QTest::addColumn<QString>("presetBadge");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << true
                            << QStringLiteral("Zentile Studio — nicht verbunden") << QStringLiteral("Beim Anmelden starten")
                            << QStringLiteral("Vorlage");
    QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << true
                                     << QStringLiteral("Zentile Studio — nicht verbunden") << QStringLiteral("Beim Anmelden starten")
                                     << QStringLiteral("Vorlage");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << false
                             << QStringLiteral("Zentile Studio — not linked") << QStringLiteral("Start at login")
                             << QStringLiteral("Preset");
    // A locale without a translation has to fall back to the source texts, even though this row
    // starts from German.
    QTest::newRow("French, no translation") << QLocale(QLocale::French, QLocale::France) << false
                                            << QStringLiteral("Zentile Studio — not linked") << QStringLiteral("Start at login")
                                            << QStringLiteral("Preset");
}

void TranslationsTest::switchingTheLocaleSwitchesTheTexts()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, translated);
    QFETCH(QString, tooltip);
    QFETCH(QString, startAtLogin);
    QFETCH(QString, presetBadge);

    ui::Translations translations;
    // Start from the other language, so that each row switches.
    QCOMPARE(translations.install(translated ? QLocale(QLocale::English) : QLocale(QLocale::German)), !translated);
    // install() tells whether a translation is now in use. For French the German one goes in first
    // (true), then this call returns false and must take it out again.
    QCOMPARE(translations.install(locale), translated);

    QTemporaryDir dir;
    state::AppSettings settings(dir.filePath(QStringLiteral("s.ini")));
    // Built after the switch, so it takes its texts in the new language. Its settings and
    // autostart paths lie in the temporary directory, away from the user's own files.
    ui::SettingsDialog dialog(settings, ui::AutostartEntry(dir.filePath(QStringLiteral("a.desktop"))), true);
    QCOMPARE(dialog.startAtLoginSwitch().text(), startAtLogin);
    ui::StudioTray tray;
    QCOMPARE(tray.icon().toolTip(), tooltip);
    tray.setLinkName(QStringLiteral("Pixel 8"));
    // Only the end is compared, since the words before the device name depend on the language.
    QCOMPARE(tray.icon().toolTip().endsWith(QStringLiteral("Pixel 8")), true);
    QCOMPARE(state::layerKindLabel(state::LayerKind::Preset), presetBadge);
}

void TranslationsTest::germanTranslationIsComplete()
{
    QString error;
    const QList<TsMessage> messages = readTs(QStringLiteral(ZENTILE_I18N_DIR "/zentile-studio_de.ts"), error);
    // Without this check an unreadable or empty file would pass, as the loop below would find
    // nothing to complain about.
    QVERIFY2(!messages.isEmpty(), qPrintable(error));
    ui::Translations translations;
    QVERIFY(translations.install(QLocale(QLocale::German, QLocale::Germany)));
    // Collected rather than failing at the first one, so that a single run lists every message
    // that needs work.
    QStringList faults;
    for (const TsMessage &message : messages) {
        const QString where = message.context + QStringLiteral(": \"") + message.source + QLatin1Char('"');
        // The checks form a chain, so a message is reported once, for the first thing wrong with
        // it. The last one relies on translate() returning the source text when it finds no entry.
        if (!message.finished || message.translation.trimmed().isEmpty())
            faults << where + QStringLiteral(" is not translated");
        else if (placeholders(message.translation) != placeholders(message.source))
            faults << where + QStringLiteral(" has other placeholders in German");
        else if (QCoreApplication::translate(message.context.toUtf8().constData(), message.source.toUtf8().constData())
                 != message.translation)
            faults << where + QStringLiteral(" is not in the built-in translation");
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
