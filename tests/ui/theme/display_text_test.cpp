// Texts from a layer, cut to what a screen can show before anything measures or paints them.
#include "ui/theme/display_text.h"

#include <QTest>

using namespace zentile;
using ui::displayText;
using ui::kMaxDisplayCharacters;

class DisplayTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsToTheCap_data();
    void cutsToTheCap();
    void hugeUtf8TextIsCut();
};

void DisplayTextTest::cutsToTheCap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << QStringLiteral("Play") << QStringLiteral("Play");
    QTest::newRow("exactly the cap") << QString(kMaxDisplayCharacters, QLatin1Char('a'))
                                     << QString(kMaxDisplayCharacters, QLatin1Char('a'));
    QTest::newRow("one over the cap") << QString(kMaxDisplayCharacters + 1, QLatin1Char('a'))
                                      << QString(kMaxDisplayCharacters - 1, QLatin1Char('a')) + QChar(0x2026);
    // Two UTF-16 units each: the cap counts characters, and no pair is split.
    QTest::newRow("emoji at the cap") << emoji.repeated(kMaxDisplayCharacters) << emoji.repeated(kMaxDisplayCharacters);
    QTest::newRow("emoji over the cap") << emoji.repeated(kMaxDisplayCharacters + 5)
                                        << emoji.repeated(kMaxDisplayCharacters - 1) + QChar(0x2026);
    QTest::newRow("mixed, pair at the cut") << QString(kMaxDisplayCharacters - 2, QLatin1Char('a')) + emoji.repeated(4)
                                            << QString(kMaxDisplayCharacters - 2, QLatin1Char('a')) + emoji + QChar(0x2026);
    QTest::newRow("megabyte") << QString(1024 * 1024, QLatin1Char('x'))
                              << QString(kMaxDisplayCharacters - 1, QLatin1Char('x')) + QChar(0x2026);
}

void DisplayTextTest::cutsToTheCap()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(displayText(text), shown);
    // From UTF-8, the same.
    QCOMPARE(displayText(text.toStdString()), shown);
}

void DisplayTextTest::hugeUtf8TextIsCut()
{
    // 15 MB of three-byte characters: only the shown part is decoded.
    std::string huge;
    for (int i = 0; i < 5 * 1024 * 1024; ++i)
        huge += "\u20ac";
    const QString shown = displayText(huge);
    QCOMPARE(shown, QString(kMaxDisplayCharacters - 1, QChar(0x20ac)) + QChar(0x2026));
    // A sequence cut at the end of the decoded prefix never shows.
    QVERIFY(!shown.contains(QChar::ReplacementCharacter));
}

QTEST_MAIN(DisplayTextTest)
#include "display_text_test.moc"
