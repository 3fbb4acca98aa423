/*
 * Checks the text a screen reader gets for a cell and the accessible tree a grid widget exposes.
 * The name test builds a key from each table row and passes it to cellAccessibleName() with a
 * one-entry icon catalog. The tree tests register a callback that supplies the cells and then
 * query through QAccessible as a client would. The callback's current answer decides the tree, so
 * changing the cells changes later queries.
 */
#include "ui/cells/cell_accessibility.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

using namespace zentile;
using domain::LayerWidgetType;

Q_DECLARE_METATYPE(LayerWidgetType)

namespace {

domain::SmartKeyPtr makeKey(LayerWidgetType type, std::string label = {}, std::optional<int64_t> icon = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = std::move(label);
    fields.icon = icon;
    return domain::SmartKey::create(std::move(fields));
}

// A catalog with one entry; nullopt for any other code point makes the name fall back to the key's
// type.
std::optional<QString> playOnly(int codePoint)
{
    return codePoint == 0xE4CB ? std::optional<QString>(QStringLiteral("Play")) : std::nullopt;
}

} // namespace

class CellAccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void names_data();
    void names();
    void gridHasOneChildPerCell();
    void otherWidgetsKeepTheirOwn();
};

void CellAccessibilityTest::names_data()
{
    QTest::addColumn<LayerWidgetType>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("icon"); // 0: none
    QTest::addColumn<QString>("name");
    QTest::newRow("labelled key") << LayerWidgetType::key << "Copy" << 0 << "Copy, key";
    QTest::newRow("label wins over icon") << LayerWidgetType::key << "Start" << 0xE4CB << "Start, key";
    QTest::newRow("icon named by the catalog") << LayerWidgetType::toggle << "" << 0xE4CB << "Play, toggle";
    // The label is empty and the catalog has no name for 0xE001, so only the type is left. It then
    // starts with a capital instead of following a comma in lower case.
    QTest::newRow("icon outside the catalog") << LayerWidgetType::key << "" << 0xE001 << "Key";
    QTest::newRow("two lines read as one") << LayerWidgetType::slider << "Master\nvolume" << 0
                                           << "Master volume, slider";
    QTest::newRow("blank jog dial") << LayerWidgetType::jogDial << "  " << 0 << "Jog dial";
    QTest::newRow("empty label") << LayerWidgetType::label << "" << 0 << "Label";
    // Read out, and measured by whatever reads it, only as far as a screen shows it.
    QTest::newRow("megabyte label") << LayerWidgetType::key << QString(1024 * 1024, QLatin1Char('x')) << 0
                                    << QString(299, QLatin1Char('x')) + QStringLiteral("\u2026, key");
}

void CellAccessibilityTest::names()
{
    QFETCH(LayerWidgetType, type);
    QFETCH(QString, label);
    QFETCH(int, icon);
    QFETCH(QString, name);
    // Zero in the table becomes no icon at all, not an icon with code point 0.
    const auto key = makeKey(type, label.toStdString(), icon ? std::optional<int64_t>(icon) : std::nullopt);
    QCOMPARE(ui::cellAccessibleName(*key, playOnly), name);
}

void CellAccessibilityTest::gridHasOneChildPerCell()
{
    QWidget grid;
    grid.resize(300, 100);
    std::vector<ui::AccessibleCell> cells{
        {QStringLiteral("Copy, key"), QRect(0, 0, 100, 100), false},
        {QStringLiteral("Paste, key"), QRect(100, 0, 100, 100), true},
    };
    // The lambda refers to the local vector and copies it on each call, so the pop_back() further
    // down reaches the grid without registering again.
    ui::setAccessibleCells(&grid, [&cells] { return cells; });
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QAccessibleInterface *gridInterface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(gridInterface);
    QCOMPARE(gridInterface->childCount(), 2);
    QAccessibleInterface *paste = gridInterface->child(1);
    QVERIFY(paste && paste->isValid());
    QCOMPARE(paste->text(QAccessible::Name), QStringLiteral("Paste, key"));
    QCOMPARE(paste->role(), QAccessible::Cell);
    QVERIFY(paste->state().selected);
    QVERIFY(!gridInterface->child(0)->state().selected);
    QCOMPARE(paste->parent(), gridInterface);
    QCOMPARE(gridInterface->indexOfChild(paste), 1);
    QCOMPARE(paste->rect(), QRect(grid.mapToGlobal(QPoint(100, 0)), QSize(100, 100)));
    QCOMPARE(gridInterface->childAt(grid.mapToGlobal(QPoint(150, 50)).x(), grid.mapToGlobal(QPoint(150, 50)).y()),
             paste);
    // The grid is 300 wide but its cells end at x = 200, so x = 250 is inside the widget and on no
    // cell.
    QCOMPARE(gridInterface->childAt(grid.mapToGlobal(QPoint(250, 50)).x(), grid.mapToGlobal(QPoint(250, 50)).y()),
             nullptr);

    // The cells follow what is drawn now: a removed cell's interface is no longer valid.
    cells.pop_back();
    QCOMPARE(gridInterface->childCount(), 1);
    // A client may still hold the pointer to a removed cell; isValid() is what tells it that the
    // cell is gone.
    QVERIFY(!paste->isValid());
    QCOMPARE(gridInterface->child(1), nullptr);
}

// A widget with other child objects but no cells is not taken for a grid.
void CellAccessibilityTest::otherWidgetsKeepTheirOwn()
{
    QWidget grid;
    // Registering comes first, so that the plain widget is queried when the process already has a
    // registered grid. An empty cell list still gives the Table role.
    ui::setAccessibleCells(&grid, [] { return std::vector<ui::AccessibleCell>{}; });
    QWidget plain;
    new QObject(&plain);
    QAccessibleInterface *plainInterface = QAccessible::queryAccessibleInterface(&plain);
    QVERIFY(plainInterface);
    QCOMPARE(plainInterface->role(), QAccessible::Client);
    QCOMPARE(QAccessible::queryAccessibleInterface(&grid)->role(), QAccessible::Table);
}

QTEST_MAIN(CellAccessibilityTest)
#include "cell_accessibility_test.moc"
