/*
 * Checks how domain::packWidgets places widgets on a grid, using a table in which input and result
 * are both short text. The helpers build widgets from a line such as "1,0 1x1; -,- 2x1" and write
 * the placed result back as text that names widgets by their input index. The rows pin down the
 * rules: widgets with both a column and a row go first, in list order, the others then fill free
 * cells in reading order, and what finds no room is left out. The closing test compares object
 * identity and repeats the call to show that the input is not altered.
 */
#include "domain/layers/grid_packing.h"

#include <QTest>

using namespace zentile;

namespace {

// A widget written as "col,row WxH"; "-" for an absent col or row, e.g. "-,- 2x2", "1,0 1x1".
domain::SmartKeyPtr widget(const QString &text)
{
    // Trimmed because a list is split at ";" alone and leaves a space before later entries. For
    // "3,1 1x1" the parts are "3,1" and "1x1".
    const QStringList parts = text.trimmed().split(u' ');
    const QStringList position = parts.value(0).split(u',');
    const QStringList span = parts.value(1).split(u'x');
    // A lone "-" means absent, while "-1" is read as the number -1, so rows can tell a floating
    // widget from one with a negative position.
    const auto coordinate = [](const QString &value) {
        return value == u"-" ? std::nullopt : std::optional<int64_t>(value.toLongLong());
    };
    domain::SmartKey::Fields fields;
    fields.label = text.toStdString();
    fields.col = coordinate(position.value(0));
    fields.row = coordinate(position.value(1));
    // Spans are passed on as written, so "0x-3" hands 0 and -3 to the widget and leaves the
    // correction to the code under test.
    fields.colSpan = span.value(0).toLongLong();
    fields.rowSpan = span.value(1).toLongLong();
    return domain::SmartKey::create(std::move(fields));
}

std::vector<domain::SmartKeyPtr> widgets(const QString &list)
{
    std::vector<domain::SmartKeyPtr> keys;
    // Empty parts are skipped, so an empty input string gives an empty list and not one malformed
    // widget.
    for (const QString &entry : list.split(u';', Qt::SkipEmptyParts))
        keys.push_back(widget(entry));
    return keys;
}

// The result as "index@col,row WxH; ...", index into the input list.
QString describe(const std::vector<domain::PlacedWidget> &placed, const std::vector<domain::SmartKeyPtr> &keys)
{
    QStringList entries;
    for (const domain::PlacedWidget &p : placed) {
        // Compares pointers, not contents, so two widgets with the same text keep separate
        // indexes.
        const auto found = std::find(keys.begin(), keys.end(), p.key);
        // A placed object that is not from the input shows as -1, which matches no expected text.
        const auto index = found == keys.end() ? -1 : std::distance(keys.begin(), found);
        entries << QStringLiteral("%1@%2,%3 %4x%5").arg(index).arg(p.column).arg(p.row).arg(p.columnSpan).arg(p.rowSpan);
    }
    return entries.join(QStringLiteral("; "));
}

} // namespace

class GridPackingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pack_data();
    void pack();
    void keepsTheSameObjectsAndLeavesInputAlone();
};

void GridPackingTest::pack_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("placed");

    QTest::newRow("empty list") << 4 << 2 << "" << "";
    QTest::newRow("floating widgets in reading order")
        << 4 << 2 << "-,- 1x1; -,- 1x1; -,- 1x1" << "0@0,0 1x1; 1@1,0 1x1; 2@2,0 1x1";
    QTest::newRow("big floating widget then a small one") << 3 << 2 << "-,- 2x2; -,- 1x1" << "0@0,0 2x2; 1@2,0 1x1";
    QTest::newRow("fixed widget keeps its cell") << 4 << 2 << "3,1 1x1" << "0@3,1 1x1";
    // The second widget finds 1,1 taken and goes to the first free cell, 0,0.
    QTest::newRow("two fixed at one cell: the first keeps it")
        << 4 << 2 << "1,1 1x1; 1,1 1x1" << "0@1,1 1x1; 1@0,0 1x1";
    // The result is in placing order, not input order: the fixed widget 1 comes before the
    // floating widget 0.
    QTest::newRow("floating earlier in the list goes around a fixed one")
        << 3 << 1 << "-,- 1x1; 0,0 1x1" << "1@0,0 1x1; 0@1,0 1x1";
    QTest::newRow("fixed widget sticking out falls back to first fit")
        << 4 << 2 << "0,0 1x1; 3,0 2x1" << "0@0,0 1x1; 1@1,0 2x1";
    QTest::newRow("too wide is shrunk to the grid") << 4 << 2 << "-,- 10x1" << "0@0,0 4x1";
    QTest::newRow("too tall is shrunk to the grid") << 2 << 3 << "-,- 1x9" << "0@0,0 1x3";
    QTest::newRow("shrunk fixed widget keeps its cell when it still fits")
        << 4 << 2 << "0,1 10x1" << "0@0,1 4x1";
    // The width 10 is cut to 4 first. From column 2 it would reach column 5 of a grid that ends at
    // 3, so it moves to 0,0.
    QTest::newRow("shrunk fixed widget that no longer fits from its cell")
        << 4 << 2 << "2,0 10x1" << "0@0,0 4x1";
    QTest::newRow("spans below 1 count as 1") << 2 << 2 << "-,- 0x-3" << "0@0,0 1x1";
    // Widget 3 takes 0,0 although it is last in the list, widget 0 gets the other cell, and 1 and
    // 2 are absent from the result.
    QTest::newRow("full grid leaves the rest out")
        << 2 << 1 << "-,- 1x1; -,- 1x1; -,- 1x1; 0,0 1x1" << "3@0,0 1x1; 0@1,0 1x1";
    // The two fixed widgets leave 2,0 and 0,1 free. No 2x2 block is left, but skipping that widget
    // does not end the search for the next one.
    QTest::newRow("no room for a big one, a small one still fits")
        << 3 << 2 << "0,0 2x1; 1,1 2x1; -,- 2x2; -,- 1x1" << "0@0,0 2x1; 1@1,1 2x1; 3@2,0 1x1";
    // The wide widget needs all of row 1. The small one after it still gets 1,0, so the search
    // begins again at the top for it.
    QTest::newRow("first free cell too narrow for a wide widget")
        << 3 << 2 << "0,0 1x1; -,- 3x1; -,- 1x1" << "0@0,0 1x1; 1@0,1 3x1; 2@1,0 1x1";
    QTest::newRow("hole before taken cells is found") << 3 << 1 << "1,0 1x1; 2,0 1x1; -,- 1x1" << "0@1,0 1x1; 1@2,0 1x1; 2@0,0 1x1";
    QTest::newRow("col without row floats") << 3 << 1 << "2,- 1x1; 1,0 1x1" << "1@1,0 1x1; 0@0,0 1x1";
    QTest::newRow("row without col floats") << 3 << 1 << "-,0 1x1; 0,0 1x1" << "1@0,0 1x1; 0@1,0 1x1";
    // A misplaced fixed widget falls back at its own turn. Widget 0 takes 0,0 before widget 1 asks
    // for that cell, and widget 1 moves to 1,0.
    QTest::newRow("fallback takes a cell a later fixed widget wanted")
        << 2 << 1 << "5,5 1x1; 0,0 1x1" << "0@0,0 1x1; 1@1,0 1x1";
    QTest::newRow("negative column falls back to first fit") << 3 << 1 << "-1,0 1x1; 0,0 1x1" << "0@0,0 1x1; 1@1,0 1x1";
    QTest::newRow("negative row falls back to first fit") << 3 << 2 << "1,-1 1x1" << "0@0,0 1x1";
    QTest::newRow("negative position with a big span is placed inside the grid")
        << 3 << 2 << "-1,-1 2x2; 2,1 1x1" << "0@0,0 2x2; 1@2,1 1x1";
    // The column is the largest int64, so adding the span of 2 to test the right edge would
    // overflow.
    QTest::newRow("huge positions do not overflow") << 2 << 2 << "9223372036854775807,0 2x1" << "0@0,0 2x1";
    QTest::newRow("grid without cells places nothing") << 0 << 3 << "-,- 1x1; 0,0 1x1" << "";
    QTest::newRow("grid larger than a layer") << 20 << 20 << "19,19 1x1; -,- 30x2" << "0@19,19 1x1; 1@0,0 20x2";
}

void GridPackingTest::pack()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, input);
    QFETCH(QString, placed);
    const auto keys = widgets(input);
    QCOMPARE(describe(domain::packWidgets(columns, rows, keys), keys), placed);
}

void GridPackingTest::keepsTheSameObjectsAndLeavesInputAlone()
{
    const auto keys = widgets("1,0 1x1; -,- 2x1");
    // Copies the pointers, so the comparison below covers the order and identity of the list
    // entries but not their fields.
    const auto copy = keys;
    const auto placed = domain::packWidgets(2, 2, keys);
    QCOMPARE(placed.size(), std::size_t{2});
    QCOMPARE(placed[0].key.get(), keys[0].get());
    QCOMPARE(placed[1].key.get(), keys[1].get());
    QCOMPARE(keys, copy);
    // The place found is reported in the result and not written back to the widget, which still
    // floats.
    QCOMPARE(keys[1]->col(), std::nullopt);
    // A second call gives the same result: nothing survives between calls.
    QCOMPARE(describe(domain::packWidgets(2, 2, keys), keys), describe(placed, keys));
}

QTEST_APPLESS_MAIN(GridPackingTest)
#include "grid_packing_test.moc"
