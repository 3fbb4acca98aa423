/*
 * Drives the icon picker dialog with simulated key, mouse and wheel events and checks what it
 * shows and returns. Several tests build the dialog on the stack, wait until its window is
 * exposed, type into the search field and then read tiles(), which holds just the tiles that match
 * the query. The closing tests go through the coroutine choose() instead, which opens a modal
 * dialog as a child of a window and ends with the icon to keep. Focus, layout and deletion may
 * settle in a later pass of the event loop, hence the QTRY macros around such checks.
 */
#include "ui/icons/icon_library.h"

#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace zentile;

namespace {

// Searches the tiles shown for the present query, so a name that the search filters out gives a
// null pointer just like an unknown one.
ui::IconTile *tileNamed(const ui::IconPickerDialog &dialog, const QString &name)
{
    for (ui::IconTile *tile : dialog.tiles())
        if (tile->entry().name == name)
            return tile;
    return nullptr;
}

QStringList currentTiles(const ui::IconPickerDialog &dialog)
{
    QStringList names;
    for (ui::IconTile *tile : dialog.tiles())
        if (tile->isCurrent())
            names << tile->entry().name;
    return names;
}

} // namespace

class IconPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithFocusedEmptySearchAndWholeCatalog();
    void tilesFormSquareGrid();
    void currentTileOutlined_data();
    void currentTileOutlined();
    void typingFilters();
    void gridScrollsAfterNoMatchCleared_data();
    void gridScrollsAfterNoMatchCleared();
    void keyboard_data();
    void keyboard();
    void noMatchesText_data();
    void noMatchesText();
    void closing_data();
    void closing();
    void parentGoneKeepsTheIcon();
};

void IconPickerTest::opensWithFocusedEmptySearchAndWholeCatalog()
{
    ui::IconPickerDialog dialog(0xE4CB);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose icon"));
    QCOMPARE(dialog.searchField()->placeholderText(), QStringLiteral("Search icons\u2026"));
    // The window system may hand over focus after the window is exposed, so this is polled rather
    // than checked once.
    QTRY_VERIFY(dialog.searchField()->hasFocus());
    QCOMPARE(dialog.searchField()->parentWidget()->size(), QSize(440, 420));
    QCOMPARE(dialog.query(), QString());
    QCOMPARE(dialog.tiles().size(), 74);
    QCOMPARE(dialog.tiles().first()->toolTip(), QStringLiteral("Play"));
    QCOMPARE(dialog.tiles().last()->toolTip(), QStringLiteral("Dot"));
    QVERIFY(!dialog.emptyLabel()->isVisible());
    QCOMPARE(dialog.noIconButton()->text(), QStringLiteral("No icon (text label)"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
}

// Reads the layout from tile positions: index 5 still sits in the first row and index 6 starts the
// second, which makes six columns with gaps of 8 pixels.
void IconPickerTest::tilesFormSquareGrid()
{
    ui::IconPickerDialog dialog(std::nullopt);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<ui::IconTile *> tiles = dialog.tiles();
    const QRect first = tiles[0]->geometry();
    QVERIFY(first.width() > 40);
    QCOMPARE(first.width(), first.height());
    QCOMPARE(tiles[1]->geometry().left() - first.left(), first.width() + 8);
    QCOMPARE(tiles[5]->geometry().top(), first.top());
    QCOMPARE(tiles[6]->geometry().topLeft(), first.topLeft() + QPoint(0, first.height() + 8));
    // Six columns fill the grid's width.
    QVERIFY(tiles[5]->geometry().right() <= tiles[0]->parentWidget()->width());
    // QRect::right() is left + width - 1. In a grid 400 pixels wide, six tiles of 60 and five gaps
    // of 8 fill it, the last right edge is 399, and 399 > 394 holds. The slack allows for widths
    // that don't divide evenly by six.
    QVERIFY(tiles[5]->geometry().right() > tiles[0]->parentWidget()->width() - 6);
}

void IconPickerTest::currentTileOutlined_data()
{
    QTest::addColumn<std::optional<int>>("current");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("outlined");
    QTest::newRow("play") << std::optional<int>(0xE4CB) << "" << QStringList{"Play"};
    QTest::newRow("play hidden by search") << std::optional<int>(0xE4CB) << "arrow" << QStringList{};
    QTest::newRow("terminal among matches") << std::optional<int>(0xF0589) << "t" << QStringList{"Terminal"};
    QTest::newRow("outside catalog") << std::optional<int>(0xE001) << "" << QStringList{};
    QTest::newRow("no icon") << std::optional<int>() << "" << QStringList{};
}

// setQuery() is called on a dialog that was not shown, so the tiles and their outline must be up
// to date without a window on screen.
void IconPickerTest::currentTileOutlined()
{
    QFETCH(std::optional<int>, current);
    QFETCH(QString, query);
    QFETCH(QStringList, outlined);
    ui::IconPickerDialog dialog(current);
    dialog.setQuery(query);
    QCOMPARE(currentTiles(dialog), outlined);
}

void IconPickerTest::typingFilters()
{
    ui::IconPickerDialog dialog(std::nullopt);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.searchField(), QStringLiteral("cam"));
    QCOMPARE(dialog.query(), QStringLiteral("cam"));
    QCOMPARE(dialog.tiles().size(), 3);
    QCOMPARE(dialog.tiles()[2]->toolTip(), QStringLiteral("Camera shutter"));
    dialog.searchField()->clear();
    QCOMPARE(dialog.tiles().size(), 74);
}

void IconPickerTest::gridScrollsAfterNoMatchCleared_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("wheel") << "wheel";
    QTest::newRow("scroll bar") << "scroll bar";
    QTest::newRow("tab") << "tab";
}

// A search without a match hides the grid; once the field is cleared again, the whole
// catalog must be reachable down to its last tile.
void IconPickerTest::gridScrollsAfterNoMatchCleared()
{
    QFETCH(QString, how);
    ui::IconPickerDialog dialog(std::nullopt);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Typed key by key, the way a person does: a few matches that fit without scrolling,
    // then none; the whole field is then cleared at once.
    for (const char key : {'z', 'q'}) {
        QTest::keyClick(dialog.searchField(), key);
        QCoreApplication::processEvents();
    }
    QVERIFY(dialog.emptyLabel()->isVisible());
    // Selecting all and pressing Backspace goes from "zq" to the empty field in one change,
    // skipping the state with just "z" and its few tiles.
    dialog.searchField()->selectAll();
    QTest::keyClick(dialog.searchField(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.tiles().size(), 74);

    ui::IconTile *last = dialog.tiles().last();
    auto *scroll = dialog.findChild<QScrollArea *>();
    QVERIFY(scroll);
    QWidget *viewport = scroll->viewport();
    const auto lastShown = [&] {
        const QRect onViewport(last->mapTo(viewport, QPoint(0, 0)), last->size());
        return viewport->rect().contains(onViewport);
    };
    // Without this check the loops below could end before their first step and prove nothing about
    // scrolling.
    QVERIFY(!lastShown());
    if (how == "wheel") {
        for (int step = 0; step < 40 && !lastShown(); ++step) {
            const QPoint at = viewport->rect().center();
            // An angle delta of -120 is one notch of a common mouse wheel turned towards the user.
            // The limit of 40 steps ends the loop if the grid doesn't move.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
    } else if (how == "scroll bar") {
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        const QPoint nearEnd(bar->width() / 2, bar->height() - 2);
        for (int step = 0; step < 40 && !lastShown(); ++step)
            QTest::mouseClick(bar, Qt::LeftButton, {}, nearEnd);
    } else {
        // From the search field it takes 74 Tabs to reach the last of 74 tiles, since the first
        // Tab lands on the first tile; 80 leaves a few spare. The loop stops on the tile itself,
        // so it doesn't run on into the buttons.
        for (int step = 0; step < 80 && !last->hasFocus(); ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(last->hasFocus());
    }
    QTRY_VERIFY(lastShown());
}

void IconPickerTest::keyboard_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused"); // a tile's name, "search" or "no icon"
    QTest::addColumn<QString>("picked");  // empty: still open
    QTest::newRow("tab from the search to the first tile") << "" << QList<int>{Qt::Key_Tab} << "Play" << "";
    QTest::newRow("down from the search to the first tile") << "" << QList<int>{Qt::Key_Down} << "Play" << "";
    QTest::newRow("tab through the matches to the buttons")
        << "cam" << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << "no icon" << "";
    // Tiles count from 0 in catalog order: Tab goes to 0, Right to 1 and 2, Left back to 1, which
    // is Pause.
    QTest::newRow("right and left") << "" << QList<int>{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
                                    << "Pause" << "";
    QTest::newRow("left stops at the first tile") << "" << QList<int>{Qt::Key_Tab, Qt::Key_Left} << "Play" << "";
    QTest::newRow("right stops at the last tile")
        << "cam" << QList<int>{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << "Camera shutter" << "";
    QTest::newRow("down a row") << "" << QList<int>{Qt::Key_Tab, Qt::Key_Down} << "Fast forward" << "";
    // Tab and five Rights reach index 5, the last column. Straight below would be index 11, but
    // the last row is shorter, so focus goes to the final match, and a second Down leaves it
    // there.
    QTest::newRow("down into a shorter last row, then stays")
        << "ra"
        << QList<int>{Qt::Key_Tab,   Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                      Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,  Qt::Key_Down}
        << "Camera shutter" << "";
    QTest::newRow("up from the first row to the search") << "" << QList<int>{Qt::Key_Tab, Qt::Key_Up} << "search"
                                                         << "";
    // Down enters the grid at 0 and then goes six tiles on to 6, Right goes to 7, and Up to 7 - 6
    // = 1.
    QTest::newRow("down and up") << "" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}
                                 << "Pause" << "";
    // Return on the main block and Enter on the keypad are separate key codes in Qt; this row and
    // the next use one each. The focused column stays empty, as keyboard() has no use for it once
    // a tile is picked.
    QTest::newRow("enter in the search picks the first match") << "mic" << QList<int>{Qt::Key_Return} << ""
                                                               << "Mic";
    QTest::newRow("enter picks the focused tile") << "mic" << QList<int>{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Enter}
                                                  << "" << "Mic off";
    QTest::newRow("enter without a match picks nothing") << "zq" << QList<int>{Qt::Key_Return} << "search" << "";
}

// Types the query into the search field, then sends each key to whichever widget has focus at that
// moment, because a key can move the focus for the next one.
void IconPickerTest::keyboard()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    QFETCH(QString, picked);

    ui::IconPickerDialog dialog(std::nullopt);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(dialog.searchField()->hasFocus());
    QTest::keyClicks(dialog.searchField(), query);
    QSignalSpy picks(&dialog, &ui::IconPickerDialog::picked);
    for (const int key : keys) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key));
    }

    if (picked.isEmpty()) {
        QCOMPARE(picks.count(), 0);
        QVERIFY(dialog.isVisible());
        QWidget *focus = QApplication::focusWidget();
        if (focused == "search") {
            QCOMPARE(focus, dialog.searchField());
        } else if (focused == "no icon") {
            QCOMPARE(focus, dialog.noIconButton());
        } else {
            auto *tile = qobject_cast<ui::IconTile *>(focus);
            QVERIFY(tile);
            QCOMPARE(tile->entry().name, focused);
            // The focused tile is scrolled into view.
            QWidget *viewport = tile->parentWidget()->parentWidget();
            // QScrollArea places its content widget inside the viewport, which is why the tile's
            // grandparent is the viewport.
            QVERIFY(viewport->rect().contains(QRect(tile->mapTo(viewport, QPoint(0, 0)), tile->size())));
        }
    } else {
        QCOMPARE(picks.count(), 1);
        QCOMPARE(dialog.pick().kind, ui::IconPick::Kind::Icon);
        QCOMPARE(dialog.pick().codePoint, tileNamed(dialog, picked)->entry().codePoint);
    }
}

void IconPickerTest::noMatchesText_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::newRow("category name") << "media" << "No icons match \"media\"";
    QTest::newRow("blanks kept as typed") << " zz " << "No icons match \" zz \"";
    QTest::newRow("markup shown as typed") << "<b>zz</b>" << "No icons match \"<b>zz</b>\"";
}

void IconPickerTest::noMatchesText()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    ui::IconPickerDialog dialog(0xE4CB);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.searchField(), query);
    QVERIFY(dialog.tiles().isEmpty());
    QVERIFY(dialog.emptyLabel()->isVisible());
    QCOMPARE(dialog.emptyLabel()->text(), text);
    // text() returns the raw string for a rich text label too, so it is the format that shows that
    // tags are displayed as typed and not as markup.
    QCOMPARE(dialog.emptyLabel()->textFormat(), Qt::PlainText);
}

// The words "no icon", "cancel" and "escape" name a way to close; closing() takes anything else as
// the name of a tile to click. The expected value is what choose() returns, so an empty optional
// can mean an icon removed or none kept.
void IconPickerTest::closing_data()
{
    QTest::addColumn<std::optional<int>>("current");
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("tile") << std::optional<int>(0xE4CB) << "Mic" << std::optional<int>(0xE3E1);
    QTest::newRow("tile above U+FFFF") << std::optional<int>() << "Terminal" << std::optional<int>(0xF0589);
    QTest::newRow("no icon") << std::optional<int>(0xE4CB) << "no icon" << std::optional<int>();
    QTest::newRow("cancel keeps icon") << std::optional<int>(0xE4CB) << "cancel" << std::optional<int>(0xE4CB);
    QTest::newRow("cancel keeps none") << std::optional<int>() << "cancel" << std::optional<int>();
    QTest::newRow("escape keeps foreign icon") << std::optional<int>(0xE001) << "escape"
                                               << std::optional<int>(0xE001);
}

void IconPickerTest::closing()
{
    QFETCH(std::optional<int>, current);
    QFETCH(QString, how);
    QFETCH(std::optional<int>, expected);

    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A QCoro task starts running at the call, so the dialog already exists as a child of the
    // window when choose() first suspends and returns here.
    QCoro::Task<std::optional<int>> task = ui::IconPickerDialog::choose(&window, current);
    auto *dialog = window.findChild<ui::IconPickerDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());

    if (how == "no icon") {
        QTest::mouseClick(dialog->noIconButton(), Qt::LeftButton);
    } else if (how == "cancel") {
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    } else if (how == "escape") {
        QTest::keyClick(dialog->searchField(), Qt::Key_Escape);
    } else {
        ui::IconTile *tile = tileNamed(*dialog, how);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    // waitFor() runs the event loop until the coroutine ends. The dialog may be deleted after
    // that, so its absence is polled.
    QCOMPARE(QCoro::waitFor(std::move(task)), expected);
    QTRY_VERIFY(!window.findChild<ui::IconPickerDialog *>());
}

// The window is held by a unique_ptr so that it can be destroyed while choose() is still
// suspended. The dialog, its child, goes with it, and the task must still finish with the icon it
// was given, whatever was typed.
void IconPickerTest::parentGoneKeepsTheIcon()
{
    auto window = std::make_unique<QWidget>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoro::Task<std::optional<int>> task = ui::IconPickerDialog::choose(window.get(), 0xE4CB);
    auto *dialog = window->findChild<ui::IconPickerDialog *>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->searchField(), QStringLiteral("mic"));
    window.reset();
    QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>(0xE4CB));
}

QTEST_MAIN(IconPickerTest)
#include "icon_picker_test.moc"
