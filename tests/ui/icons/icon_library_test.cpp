/*
 * Checks the icon catalog, its text search and the rule that turns the outcome of a pick into the
 * icon to keep. No window is opened: the tests call free functions and compare whole lists, so
 * content and order are both fixed. Slots ending in _data fill a table, and Qt Test runs the slot
 * of the same name once per row, where QFETCH reads the columns by name. Counts and code points
 * are written out here, so a change to the catalog needs a matching change in these tests.
 */
#include "ui/icons/icon_library.h"
#include "ui/theme/ui_icon.h"

#include <QSet>
#include <QTest>

using namespace zentile;

namespace {

// Keeps the order of the entries, so comparing the result also checks the order of a search.
// Comparing names instead of entries makes a failed row readable.
QStringList names(const QList<ui::IconCatalogEntry> &entries)
{
    QStringList result;
    for (const ui::IconCatalogEntry &entry : entries)
        result << entry.name;
    return result;
}

} // namespace

class IconLibraryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogShape();
    void everyCatalogGlyphDraws();
    void search_data();
    void search();
    void blankQueryGivesWholeCatalog_data();
    void blankQueryGivesWholeCatalog();
    void iconAfterPick_data();
    void iconAfterPick();
};

void IconLibraryTest::catalogShape()
{
    const QList<ui::IconCategory> &catalog = ui::iconCatalog();
    QStringList categories;
    QList<int> sizes;
    QSet<QString> seen;
    for (const ui::IconCategory &category : catalog) {
        categories << category.name;
        sizes << int(category.entries.size());
        for (const ui::IconCatalogEntry &entry : category.entries)
            QVERIFY2(!seen.contains(entry.name), qPrintable(entry.name));
        for (const ui::IconCatalogEntry &entry : category.entries)
            seen.insert(entry.name);
    }
    QCOMPARE(categories, (QStringList{"Media", "Arrows & navigation", "Editing & tools",
                                      "Communication & presence", "Symbols & misc"}));
    // The five sizes add up to 16 + 16 + 19 + 8 + 15 = 74, the total that
    // blankQueryGivesWholeCatalog() expects. Since QCOMPARE leaves the function on a mismatch, the
    // indexed reads below stay within range.
    QCOMPARE(sizes, (QList<int>{16, 16, 19, 8, 15}));
    QCOMPARE(catalog[2].entries[15], (ui::IconCatalogEntry{"Terminal", 0xF0589}));
    QCOMPARE(catalog[4].entries[12], (ui::IconCatalogEntry{"Screenshot", 0xF0710}));
}

// Collects the names without a glyph instead of stopping at the first, so that one failed run
// lists them all. The empty query stands for the whole catalog, which
// blankQueryGivesWholeCatalog() checks.
void IconLibraryTest::everyCatalogGlyphDraws()
{
    QStringList missing;
    for (const ui::IconCatalogEntry &entry : ui::searchIconCatalog(QString()))
        if (!ui::materialIcon(entry.codePoint).hasGlyph())
            missing << entry.name;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
}

void IconLibraryTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("arrow") << "arrow" << QStringList{"Arrow left", "Arrow right", "Arrow up", "Arrow down"};
    // Upper and lower case count as equal, and a match may sit anywhere in the name. "Up" equals
    // the query but still comes last, because results stay in catalog order.
    QTest::newRow("up: catalog order, not ranked") << "up" << QStringList{"Volume up", "Arrow up", "Up"};
    QTest::newRow("blanks and case ignored") << "  MIC " << QStringList{"Mic", "Mic off"};
    QTest::newRow("slash") << "/"
                           << QStringList{"Razor / split", "Bug / debug", "Leave / logout", "BRB / away",
                                          "Light / dark"};
    QTest::newRow("camera") << "camera" << QStringList{"Camera", "Camera off", "Camera shutter"};
    QTest::newRow("inner blank kept") << "arrow u" << QStringList{"Arrow up"};
    QTest::newRow("category names not searched") << "media" << QStringList{};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void IconLibraryTest::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(names(ui::searchIconCatalog(query)), expected);
}

void IconLibraryTest::blankQueryGivesWholeCatalog_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("tab and newline") << "\t\n";
}

void IconLibraryTest::blankQueryGivesWholeCatalog()
{
    QFETCH(QString, query);
    QList<ui::IconCatalogEntry> all;
    for (const ui::IconCategory &category : ui::iconCatalog())
        all += category.entries;
    const QList<ui::IconCatalogEntry> found = ui::searchIconCatalog(query);
    QCOMPARE(found.size(), 74);
    QCOMPARE(found, all);
    QCOMPARE(found.first().name, QStringLiteral("Play"));
    QCOMPARE(found.last().name, QStringLiteral("Dot"));
}

// The kind travels as an int and is cast back in iconAfterPick(). For NoIcon and Dismissed the
// chosen value is 0 and must not reach the result: NoIcon yields an empty optional, Dismissed
// yields the current value, whether or not the catalog has it.
void IconLibraryTest::iconAfterPick_data()
{
    using Kind = ui::IconPick::Kind;
    QTest::addColumn<std::optional<int>>("current");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("tile chosen") << std::optional<int>(0xE4CB) << int(Kind::Icon) << 0xE3E1
                                 << std::optional<int>(0xE3E1);
    QTest::newRow("tile chosen, had none") << std::optional<int>() << int(Kind::Icon) << 0xF0589
                                           << std::optional<int>(0xF0589);
    QTest::newRow("no icon removes it") << std::optional<int>(0xE4CB) << int(Kind::NoIcon) << 0
                                        << std::optional<int>();
    QTest::newRow("dismissed keeps icon") << std::optional<int>(0xE4CB) << int(Kind::Dismissed) << 0
                                          << std::optional<int>(0xE4CB);
    QTest::newRow("dismissed keeps none") << std::optional<int>() << int(Kind::Dismissed) << 0
                                          << std::optional<int>();
    QTest::newRow("dismissed keeps code point outside catalog")
        << std::optional<int>(0xE001) << int(Kind::Dismissed) << 0 << std::optional<int>(0xE001);
}

void IconLibraryTest::iconAfterPick()
{
    QFETCH(std::optional<int>, current);
    QFETCH(int, kind);
    QFETCH(int, chosen);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(ui::iconAfterPick(current, {ui::IconPick::Kind(kind), chosen}), expected);
}

QTEST_MAIN(IconLibraryTest)
#include "icon_library_test.moc"
