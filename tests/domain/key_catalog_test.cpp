/*
 * Checks the key catalog, which pairs key names with numeric usages, in both directions. The
 * listing test fixes its size, order and uniqueness; the two table tests then look up usages by
 * name and names by usage. The directions are not symmetric: a usage outside the catalog gets a
 * generated hex name, but such a generated name is not accepted back.
 */
#include "domain/layers/key_catalog.h"

#include <QTest>

#include <set>

using namespace zentile;

class KeyCatalogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listing();
    void nameToUsage_data();
    void nameToUsage();
    void usageToName_data();
    void usageToName();
};

void KeyCatalogTest::listing()
{
    const auto &keys = domain::allKeys();
    // The listing below adds up to this: 14 editing and movement keys, 12 function keys, 26
    // letters, 10 digits, 11 signs and 16 keypad keys.
    QCOMPARE(keys.size(), std::size_t{89});
    QCOMPARE(keys.front().first, std::string("Enter"));
    QCOMPARE(keys.back().first, std::string("Num ."));

    // Every name and every usage occurs once, so the map reads both ways.
    std::set<std::string> names;
    std::set<int> usages;
    for (const auto &[name, usage] : keys) {
        names.insert(name);
        usages.insert(usage);
    }
    // A set drops duplicates, so equal sizes mean that no name occurs twice.
    QCOMPARE(names.size(), keys.size());
    QCOMPARE(usages.size(), keys.size());
    // This gap inside the range of listed usages is deliberate for the lookups: 50 has to take the
    // hex path, as a row further down expects.
    QVERIFY(!usages.contains(50));

    // The whole order, as the drop-downs show it.
    QStringList listed;
    for (const auto &entry : keys)
        listed << QString::fromStdString(entry.first);
    // Joined with "|", which occurs in none of the names. The order is for display and not by
    // usage: Enter (40) stands before A (4).
    const QString expected = QStringLiteral(
        "Enter|Esc|Backspace|Tab|Space|Delete|→ Arrow|← Arrow|↓ Arrow|↑ Arrow|Home|End|Page Up|Page Down|"
        "F1|F2|F3|F4|F5|F6|F7|F8|F9|F10|F11|F12|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z|"
        "0|1|2|3|4|5|6|7|8|9|-|=|[|]|\\|;|'|`|,|.|/|"
        "Num /|Num *|Num -|Num +|Num Enter|Num 1|Num 2|Num 3|Num 4|Num 5|Num 6|Num 7|Num 8|Num 9|Num 0|Num .");
    QCOMPARE(listed.join(u'|'), expected);
}

void KeyCatalogTest::nameToUsage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("usage"); // -1: not in the catalog
    QTest::newRow("Enter") << "Enter" << 40;
    QTest::newRow("right arrow") << "→ Arrow" << 79;
    QTest::newRow("up arrow") << "↑ Arrow" << 82;
    QTest::newRow("Page Down") << "Page Down" << 78;
    QTest::newRow("F1") << "F1" << 58;
    QTest::newRow("F12") << "F12" << 69;
    QTest::newRow("A") << "A" << 4;
    QTest::newRow("Z") << "Z" << 29;
    // The listing shows 0 before 1, but its usage follows that of 9: the digits 1 to 9 have 30 to
    // 38 and 0 has 39. The keypad does the same with 89 to 98.
    QTest::newRow("0") << "0" << 39;
    QTest::newRow("1") << "1" << 30;
    QTest::newRow("9") << "9" << 38;
    QTest::newRow("backslash") << "\\" << 49;
    QTest::newRow("slash") << "/" << 56;
    QTest::newRow("Num Enter") << "Num Enter" << 88;
    QTest::newRow("Num 1") << "Num 1" << 89;
    QTest::newRow("Num 0") << "Num 0" << 98;
    QTest::newRow("Num .") << "Num ." << 99;
    QTest::newRow("lower case is another name") << "enter" << -1;
    // keyNameForUsage makes this very text for 100, yet the way back knows only catalog names.
    QTest::newRow("name made by the hex rule") << "Key 0x64" << -1;
    QTest::newRow("empty") << "" << -1;
}

void KeyCatalogTest::nameToUsage()
{
    QFETCH(QString, name);
    QFETCH(int, usage);
    // The table uses -1 for "no result", since a column of type int cannot hold an empty optional.
    QCOMPARE(domain::usageForKeyName(name.toStdString()), usage < 0 ? std::nullopt : std::optional<int>(usage));
}

void KeyCatalogTest::usageToName_data()
{
    QTest::addColumn<bool>("hasUsage");
    QTest::addColumn<qint64>("usage");
    QTest::addColumn<QString>("name");
    QTest::newRow("no usage gives the fallback") << false << qint64(0) << "(none)";
    QTest::newRow("up arrow") << true << qint64(82) << "↑ Arrow";
    QTest::newRow("A") << true << qint64(4) << "A";
    QTest::newRow("keypad dot") << true << qint64(99) << "Num .";
    // Zero is a usage like others and must not be taken for an absent one, which is why the table
    // has a separate hasUsage column.
    QTest::newRow("0 by the hex rule") << true << qint64(0) << "Key 0x0";
    QTest::newRow("50 is not in the catalog") << true << qint64(50) << "Key 0x32";
    QTest::newRow("100") << true << qint64(100) << "Key 0x64";
    QTest::newRow("255 in lower case") << true << qint64(255) << "Key 0xff";
    QTest::newRow("beyond 32 bits") << true << qint64(0x1234567890) << "Key 0x1234567890";
    // 26 is 0x1a, and the sign goes after the prefix, not before it.
    QTest::newRow("negative by sign and magnitude") << true << qint64(-26) << "Key 0x-1a";
    // The magnitude, 2 to the power 63, does not fit in a signed 64-bit integer, so plain negation
    // would overflow here.
    QTest::newRow("lowest 64-bit value") << true << std::numeric_limits<qint64>::min() << "Key 0x-8000000000000000";
}

void KeyCatalogTest::usageToName()
{
    QFETCH(bool, hasUsage);
    QFETCH(qint64, usage);
    QFETCH(QString, name);
    const auto given = hasUsage ? std::optional<int64_t>(usage) : std::nullopt;
    QCOMPARE(QString::fromStdString(domain::keyNameForUsage(given, "(none)")), name);
}

QTEST_APPLESS_MAIN(KeyCatalogTest)
#include "key_catalog_test.moc"
