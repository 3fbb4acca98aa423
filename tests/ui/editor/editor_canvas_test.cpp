// The canvas's cells as a screen reader sees them, and what a change repaints.
#include "ui/editor/editor_canvas.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace zentile;

namespace {

// Shows a real canvas on a small layer and checks it from outside, through its accessibility
// interface and through the paint events it receives. makeKey() gives the widgets no position, and
// they fill the grid in list order, so an index also tells the cell. For the repaint test, a
// StateChange from the data row edits the EditorState, the canvas schedules its updates, and
// PaintRecorder adds up their regions while events are processed. The recorder must be installed
// after the first paint has been handled, or that full paint would count too.
domain::SmartKeyPtr makeKey(domain::LayerWidgetType type, std::string label, std::optional<int64_t> icon = {})
{
    domain::SmartKey::Fields fields;
    fields.type = type;
    fields.label = std::move(label);
    fields.icon = icon;
    return domain::SmartKey::create(std::move(fields));
}

// Collects the regions a widget repaints.
class PaintRecorder : public QObject
{
public:
    // The union of all paint events since the filter was installed; nothing resets it, so each row
    // uses a new recorder.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on, so the canvas still paints while it is being watched.
        return false;
    }
};

using StateChange = std::function<void(ui::EditorState &)>;

} // namespace

// Lets QTest store the function in a data column. It has to stand outside the anonymous namespace,
// since the macro specializes a Qt template.
Q_DECLARE_METATYPE(StateChange)

class EditorCanvasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsHaveNamesRolesAndSelection();
    void changesRepaintWhatTheyChange_data();
    void changesRepaintWhatTheyChange();
};

void EditorCanvasTest::cellsHaveNamesRolesAndSelection()
{
    testing::LinkedPhone idle(false);
    ui::EditorState editor(*idle.layers,
                           testing::layerOf(2, 1, {makeKey(domain::LayerWidgetType::key, "Copy"),
                                                   makeKey(domain::LayerWidgetType::key, "", 0xE4CB)}));
    ui::EditorCanvas canvas(editor);
    // Two columns and one row on 200 x 100 give cells of 100 x 100, which the rectangle check at
    // the end relies on.
    canvas.resize(200, 100);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    editor.interaction().selectIndex(1);

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&canvas);
    QVERIFY(grid);
    QCOMPARE(grid->childCount(), 2);
    QCOMPARE(grid->child(0)->text(QAccessible::Name), QStringLiteral("Copy, key"));
    // This key has an empty label, so its spoken name is taken from its icon.
    QCOMPARE(grid->child(1)->text(QAccessible::Name), QStringLiteral("Play, key"));
    QCOMPARE(grid->child(1)->role(), QAccessible::Cell);
    QVERIFY(grid->child(1)->state().selected);
    QVERIFY(!grid->child(0)->state().selected);
    // Accessible rectangles are in screen coordinates, hence the mapping of the second cell's
    // corner.
    QCOMPARE(grid->child(1)->rect(), QRect(canvas.mapToGlobal(QPoint(100, 0)), QSize(100, 100)));
}

void EditorCanvasTest::changesRepaintWhatTheyChange_data()
{
    QTest::addColumn<StateChange>("change");
    // What is repainted, on the 300 x 200 canvas of a 3 x 2 grid with the first widget selected.
    QTest::addColumn<QList<QRect>>("repainted");
    const QRect first(0, 0, 100, 100);
    // Index 2 is the third cell of the first row: 300 / 3 = 100 per column, so it starts at x =
    // 200.
    const QRect third(200, 0, 100, 100);
    const QRect grid(0, 0, 300, 200);
    // The old cell loses its selection mark and the new one gains it; the cell between them must
    // stay untouched.
    QTest::newRow("another widget selected")
        << StateChange([](ui::EditorState &s) { s.interaction().selectIndex(2); }) << QList<QRect>{first, third};
    QTest::newRow("selection cleared") << StateChange([](ui::EditorState &s) { s.interaction().clearSelection(); })
                                       << QList<QRect>{first};
    QTest::newRow("same widget selected again")
        << StateChange([](ui::EditorState &s) { s.interaction().selectIndex(0); }) << QList<QRect>{};
    // An edit of the layer itself repaints the whole grid, unlike a mere change of selection.
    QTest::newRow("selected widget moved")
        << StateChange([](ui::EditorState &s) { s.interaction().moveSelectionBy(1, 1); }) << QList<QRect>{grid};
    QTest::newRow("widget deleted") << StateChange([](ui::EditorState &s) { s.interaction().deleteSelection(); })
                                    << QList<QRect>{grid};
}

void EditorCanvasTest::changesRepaintWhatTheyChange()
{
    QFETCH(StateChange, change);
    QFETCH(QList<QRect>, repainted);
    testing::LinkedPhone idle(false);
    ui::EditorState editor(*idle.layers, testing::layerOf(3, 2, {makeKey(domain::LayerWidgetType::key, "Copy"),
                                                                 makeKey(domain::LayerWidgetType::key, "Paste"),
                                                                 makeKey(domain::LayerWidgetType::toggle, "Mute", 0xE4CB)}));
    editor.interaction().selectIndex(0);
    ui::EditorCanvas canvas(editor);
    canvas.resize(300, 200);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Handles paint events still waiting from showing the window, so that the recorder sees only
    // what the change causes.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    canvas.installEventFilter(&recorder);

    change(editor);
    QCoreApplication::processEvents();
    // An empty list leaves an empty region, which then demands that nothing at all was repainted.
    QRegion expected;
    for (const QRect &box : repainted)
        expected += box;
    QCOMPARE(recorder.painted, expected);
    // What the window shows is what a full repaint draws.
    const QImage shown = canvas.screen()->grabWindow(canvas.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // grab() paints the whole canvas again, and the recorder would see that, so it comes after the
    // region check. Both images use one format, so the comparison is about pixels alone; a cell
    // left stale by too small a repaint would differ here.
    const QImage full = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), full.size());
    QVERIFY(shown == full);
}

QTEST_MAIN(EditorCanvasTest)
#include "editor_canvas_test.moc"
