/*
 * Drives the editor state as the user interface would and checks what comes out: hovers, drops,
 * taps, arrow keys and pastes go in through interaction(), pushes through push(), and the results
 * are read from document(), its placed widgets and its undo stack. Widgets are written as short
 * texts, turned into keys, put in a layer and handed to makeState, which also gives the state a
 * canvas of known size. States that do not push share one idle controller made in initTestCase;
 * the push tests pass the controller of their own LinkedPhone instead.
 */
#include "ui/editor/editor_state.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using testing::LinkedPhone;

// Test columns keep their values in a QVariant, so both types have to be declared as metatypes, at
// global scope and before the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(LayerWidgetType)
Q_DECLARE_METATYPE(ui::DragData)

namespace {

// Canvas cells are 100 x 80 units and the canvas sits at (100, 50) in the window, so every
// position below goes through the window-to-canvas conversion.
constexpr qreal kCellWidth = 100;
// Differs from the width, so a mix-up of the two axes ends in another cell.
constexpr qreal kCellHeight = 80;
const QPointF kOrigin(100, 50);

// Takes fractions and values off the grid, which the rounding and edge tests need: cellPoint(1.5,
// 0) is (250, 50) in the window, and cellPoint(4, 1) is (500, 130), exactly on the right edge of a
// four-column canvas.
QPointF cellPoint(qreal columns, qreal rows)
{
    return kOrigin + QPointF(columns * kCellWidth, rows * kCellHeight);
}

// With col and row left out the key floats, and the document chooses its place when it packs the
// grid. The sub label is derived from the label, so a test can tell whether a widget kept its
// other fields when it was moved.
SmartKeyPtr makeKey(const std::string &label, int colSpan = 1, int rowSpan = 1, std::optional<int> col = std::nullopt,
                    std::optional<int> row = std::nullopt, LayerWidgetType type = LayerWidgetType::key)
{
    SmartKey::Fields fields;
    fields.type = type;
    fields.label = label;
    fields.colSpan = colSpan;
    fields.rowSpan = rowSpan;
    // Any key made here carries a real action. That is what sets it apart from a blank filler,
    // even when its label is the same dot.
    fields.action = std::make_shared<const domain::KeystrokeAction>(4, 0);
    // Column and row are set one by one and stay empty when not given; a 0 in their place would
    // pin the key to the first column or row instead of letting it float.
    if (col)
        fields.col = *col;
    if (row)
        fields.row = *row;
    fields.subLabel = "sub " + label;
    return SmartKey::create(std::move(fields));
}

// Sets the label and nothing else. Without an action and without a place of its own such a key
// counts as blank, and the document may give it up to make room for a real widget.
SmartKeyPtr makeFiller()
{
    SmartKey::Fields fields;
    fields.label = "\u00B7";
    return SmartKey::create(std::move(fields));
}

// Keys from a compact text: "·" a blank filler, "·k" a filler look-alike with a keystroke,
// "K@1,0" a key fixed at (1, 0), "K" a floating key, "P:2x2@0,0" a 2 x 2 trackpad.
std::vector<SmartKeyPtr> keysFrom(const QString &layout)
{
    // The text is taken to be well formed: the parts are indexed without a check, so an "@" needs
    // two numbers with a comma after it, and a ":" two numbers with an "x".
    std::vector<SmartKeyPtr> keys;
    // Each item is a copy, because the part from "@" on is cut off further down before the spans
    // are read.
    for (QString item : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Compared as a whole, so that "·k" does not pass for a blank filler and reaches the next
        // test.
        if (item == QStringLiteral("\u00B7")) {
            keys.push_back(makeFiller());
            continue;
        }
        if (item == QStringLiteral("\u00B7k")) {
            // Same label as a filler, but makeKey adds a keystroke, so the editor has to keep it.
            keys.push_back(makeKey("\u00B7"));
            continue;
        }
        // Either both get a value below or neither does; keysFrom has no form for a key fixed in
        // one direction.
        std::optional<int> col;
        std::optional<int> row;
        // The place has to come off before the spans are read. "P:2x2@0,0" gives "P:2x2" and
        // "0,0", then "P" and "2x2"; the other way round the row span would be read from "2@0,0",
        // which toInt turns into 0.
        if (item.contains(QLatin1Char('@'))) {
            const QStringList parts = item.split(QLatin1Char('@'));
            const QStringList cell = parts[1].split(QLatin1Char(','));
            col = cell[0].toInt();
            row = cell[1].toInt();
            item = parts[0];
        }
        // An item with spans becomes a trackpad whatever its label; a plain one is a 1 x 1 key.
        if (item.contains(QLatin1Char(':'))) {
            const QStringList parts = item.split(QLatin1Char(':'));
            const QStringList spans = parts[1].split(QLatin1Char('x'));
            keys.push_back(makeKey(parts[0].toStdString(), spans[0].toInt(), spans[1].toInt(), col, row,
                                   LayerWidgetType::trackpad));
        } else {
            keys.push_back(makeKey(item.toStdString(), 1, 1, col, row));
        }
    }
    return keys;
}

// label@col,row of every placed widget, in packing order.
QString layoutOf(const ui::EditorState &state)
{
    // A widget without a place on the grid does not show up here, so an expected text also tells
    // which widgets were pushed off: "A@1,0 B@0,1" for a layer of three keys means that the third
    // has no place.
    QStringList placedLayout;
    for (const auto &placed : state.document().placed())
        placedLayout.append(QStringLiteral("%1@%2,%3")
                                .arg(QString::fromStdString(placed.key->label()))
                                .arg(placed.column)
                                .arg(placed.row));
    return placedLayout.join(QLatin1Char(' '));
}

// Goes by the order of the list, not by place, and includes widgets that have no place on the
// grid.
QStringList labelsOf(const std::vector<SmartKeyPtr> &keys)
{
    QStringList labels;
    for (const auto &key : keys)
        labels.append(QString::fromStdString(key->label()));
    return labels;
}

// The default id has the form of a custom layer. Tests for which the kind of layer matters pass an
// id such as "media", since the wording of the replace dialog depends on it.
domain::LayerDefinition layerOf(int cols, int rows, std::vector<SmartKeyPtr> keys, const std::string &id = "custom_1",
                                const std::string &name = "Editing")
{
    return testing::layerOf(cols, rows, std::move(keys), id, name);
}

// Matches the pointer, not the content, so the key has to be the object the document holds at this
// moment. The result is a copy and stays valid when the document changes. It is empty for a widget
// that is off the grid or no longer in the layer, so dereference it just where the test has made
// sure of a place.
std::optional<domain::PlacedWidget> placedOf(const ui::EditorState &state, const SmartKeyPtr &key)
{
    for (const auto &placed : state.document().placed()) {
        if (placed.key == key)
            return placed;
    }
    return std::nullopt;
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name and
// the suffix _data. Every test builds its own EditorState, so selection, undo steps and hover do
// not leak from one row to the next; the members below are shared by all of them.
class EditorStateTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the controller that is built on it: members are destroyed in reverse order,
    // so the controller goes first.
    std::unique_ptr<link::LinkServer> m_idleServer;
    // Stands in wherever a test passes no controller to makeState. No phone is linked to it here,
    // so a test that pushes to a phone needs the one from LinkedPhone.
    std::unique_ptr<state::LayersController> m_idleLayers;
    // Handed to the idle server as its secret directory; QTemporaryDir removes the directory
    // together with the test object.
    QTemporaryDir m_secrets;

    // Without a layer the state starts in create mode, with one it edits that layer and will
    // replace it on a push. A controller passed in has to outlive the state, which is why the push
    // tests declare their LinkedPhone first.
    std::unique_ptr<ui::EditorState> makeState(std::optional<domain::LayerDefinition> layer,
                                               state::LayersController *layers = nullptr)
    {
        auto state = std::make_unique<ui::EditorState>(layers ? *layers : *m_idleLayers, std::move(layer));
        ui::EditorState *raw = state.get();
        // Captures the raw pointer, since the unique_ptr is a local that is moved out on return
        // while the object itself stays where it is. The handler is held by the state it points
        // to.
        state->interaction().setCanvasHandle([raw] {
            // Worked out anew on each call, so the canvas follows a resize: 4 x 4 cells give 400 x
            // 320 units, 6 x 4 give 600 x 320.
            const QSizeF size(raw->document().cols() * kCellWidth, raw->document().rows() * kCellHeight);
            return std::optional<QRectF>(QRectF(kOrigin, size));
        });
        return state;
    }

private Q_SLOTS:
    // Qt Test calls this slot once, ahead of all the others, so the tests can rely on both idle
    // objects.
    void initTestCase()
    {
        link::LinkServer::Options options;
        // By socket convention port 0 asks the system for any free port, so no fixed number is
        // claimed here.
        options.port = 0;
        options.secretDirectory = m_secrets.path();
        m_idleServer = std::make_unique<link::LinkServer>(options);
        m_idleLayers = std::make_unique<state::LayersController>(*m_idleServer);
    }

    // Other tests build on these defaults: a state made from std::nullopt is taken to be an empty
    // 4 x 4 grid without looking again.
    void createModeStartsEmpty()
    {
        const auto state = makeState(std::nullopt);
        QCOMPARE(state->document().name(), QStringLiteral("My Layer"));
        QCOMPARE(state->document().cols(), 4);
        QCOMPARE(state->document().rows(), 4);
        QVERIFY(state->document().keys().empty());
        QVERIFY(!state->document().isReplaceMode());
        QVERIFY(!state->interaction().selection());
    }

    // The grid corner nearest to the drag image's corner: where a 1 x 1 palette key's
    // outline shows and where it lands.
    void nearestCorner_data()
    {
        // The canvas width is a column of its own, apart from the number of columns, so that a row
        // can ask for cells that are not 100 units wide.
        QTest::addColumn<int>("cols");
        QTest::addColumn<qreal>("canvasWidth");
        QTest::addColumn<QPointF>("position");
        // A row with -1 expects no outline, and a drop there that adds nothing.
        QTest::addColumn<int>("column"); // -1: no cell
        QTest::addColumn<int>("row");
        // The point (250, 50) lies 150 units right of the canvas corner, which is 1.5 cells and
        // rounds to column 2.
        QTest::newRow("1.5 cells rounds away from zero") << 4 << 400.0 << cellPoint(1.5, 0) << 2 << 0;
        QTest::newRow("1.49 cells rounds down") << 4 << 400.0 << cellPoint(1.49, 2.2) << 1 << 2;
        QTest::newRow("origin") << 4 << 400.0 << cellPoint(0, 0) << 0 << 0;
        // 3.9 rounds to 4, which is no column of a four-column grid, so the result is pulled back
        // to 3 in both directions.
        QTest::newRow("near the right edge is clamped") << 4 << 400.0 << cellPoint(3.9, 3.9) << 3 << 3;
        // The point is tested against the canvas before it is rounded; rounding first would turn
        // -0.01 into column 0 and accept it.
        QTest::newRow("left of the canvas") << 4 << 400.0 << cellPoint(-0.01, 1) << -1 << -1;
        QTest::newRow("above the canvas") << 4 << 400.0 << cellPoint(1, -0.01) << -1 << -1;
        // The canvas reaches from 0 up to but not including 4 cells. 3.9 above is still inside and
        // gets clamped, while exactly 4 is outside.
        QTest::newRow("right edge excluded") << 4 << 400.0 << cellPoint(4, 1) << -1 << -1;
        QTest::newRow("bottom edge excluded") << 4 << 400.0 << cellPoint(1, 4) << -1 << -1;
        // 116 / 7 units per cell is no exact binary fraction; 58 units is exactly 3.5 cells.
        QTest::newRow("half-way corner on an uneven cell width") << 7 << 116.0 << kOrigin + QPointF(58, 0) << 4 << 0;
    }
    void nearestCorner()
    {
        QFETCH(int, cols);
        QFETCH(qreal, canvasWidth);
        QFETCH(QPointF, position);
        QFETCH(int, column);
        QFETCH(int, row);
        // No widgets in the layer, so whatever is in the list after the drop came from the drop.
        const auto state = makeState(layerOf(cols, 4, {}));
        ui::EditorInteraction &interaction = state->interaction();
        // Replaces the handler that makeState installed, because that one derives the width from
        // the column count. With 116 units for 7 columns a cell is about 16.57 wide, and a
        // conversion that ends a hair below 3.5 would give column 3 instead of 4.
        interaction.setCanvasHandle(
            [canvasWidth] { return std::optional<QRectF>(QRectF(kOrigin, QSizeF(canvasWidth, 4 * kCellHeight))); });
        const ui::DragData data(LayerWidgetType::key);
        interaction.updateHover(data, position);
        // The spans are 1 x 1 because that is the default size of a palette key.
        const std::optional<ui::HoverTarget> outline =
            column < 0 ? std::nullopt : std::optional<ui::HoverTarget>(ui::HoverTarget{column, row, 1, 1});
        QCOMPARE(interaction.hoverTarget(), outline);
        // Uses the same position as the hover, so the checks below show that the key lands where
        // the outline was.
        interaction.drop(data, position);
        if (column < 0) {
            QVERIFY(state->document().keys().empty());
            return;
        }
        QCOMPARE(state->document().keys().size(), size_t(1));
        // A dropped key is fixed to its cell, unlike one added by a tap, which keeps floating.
        QCOMPARE(state->document().keys()[0]->col(), std::optional<int64_t>(column));
        QCOMPARE(state->document().keys()[0]->row(), std::optional<int64_t>(row));
    }
    // Builds the state directly, since makeState would give it a canvas. Two cases follow: no
    // handler at all, and a handler that has no rectangle to report. In both there is no cell to
    // point at, so neither hover nor drop has an effect.
    void noCellBeforeLayout()
    {
        ui::EditorState state(*m_idleLayers, std::nullopt);
        const ui::DragData data(LayerWidgetType::key);
        state.interaction().updateHover(data, QPointF(10, 10));
        QVERIFY(!state.interaction().hoverTarget());
        state.interaction().setCanvasHandle([] { return std::optional<QRectF>(); });
        state.interaction().updateHover(data, QPointF(10, 10));
        QVERIFY(!state.interaction().hoverTarget());
        state.interaction().drop(data, QPointF(10, 10));
        QVERIFY(state.document().keys().empty());
    }

    // The outline carries the dragged item's spans, not limited to the grid.
    void outlineSpans_data()
    {
        // All rows run against a 4 x 4 layer with a single widget, so 0 is the one valid index.
        // Data that leads to no widget still gets an outline, of 1 x 1, instead of none.
        QTest::addColumn<ui::DragData>("data");
        QTest::addColumn<int>("colSpan");
        QTest::addColumn<int>("rowSpan");
        QTest::newRow("palette slider: its default span") << ui::DragData(LayerWidgetType::slider) << 1 << 2;
        // The widget is 12 columns wide on a grid of 4, and the outline reports 12.
        QTest::newRow("widget: its spans, not clamped") << ui::DragData(0) << 12 << 3;
        QTest::newRow("index past the list") << ui::DragData(1) << 1 << 1;
        QTest::newRow("negative index") << ui::DragData(-1) << 1 << 1;
        QTest::newRow("foreign data") << ui::DragData() << 1 << 1;
    }
    void outlineSpans()
    {
        QFETCH(ui::DragData, data);
        QFETCH(int, colSpan);
        QFETCH(int, rowSpan);
        const auto state = makeState(layerOf(4, 4, {makeKey("Wide", 12, 3)}));
        state->interaction().updateHover(data, cellPoint(1, 1));
        const std::optional<ui::HoverTarget> hover = state->interaction().hoverTarget();
        // QVERIFY leaves the test function when it fails, so the lines below do not dereference an
        // empty optional.
        QVERIFY(hover);
        QCOMPARE(hover->columnSpan, colSpan);
        QCOMPARE(hover->rowSpan, rowSpan);
    }

    // The anchoring examples: hover outline and drop agree on where a widget lands.
    void anchoring_data()
    {
        // Palette items and moved widgets are anchored differently. A moved widget puts its corner
        // on the nearest grid corner, less the grab offset; a 2 x 2 palette item lands one cell
        // further up and left. Both are then shifted until they fit in the grid.
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fromPalette"); // else the one existing widget is moved
        QTest::addColumn<int>("colSpan");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<QPointF>("corner"); // in cells from the canvas's top-left corner
        QTest::addColumn<int>("anchorColumn");
        QTest::addColumn<int>("anchorRow");
        // (2.8, 3.1) rounds to (3, 3), and one cell up and left of it is (2, 2).
        QTest::newRow("palette D-pad nearest corner (3, 3)") << 4 << 4 << true << 2 << 2 << QPointF(2.8, 3.1) << 2 << 2;
        // Rounds to (0, 0); one cell up and left would be (-1, -1), so it is pulled back to the
        // first cell.
        QTest::newRow("palette D-pad nearest corner (0, 0)") << 4 << 4 << true << 2 << 2 << QPointF(0.2, 0.3) << 0 << 0;
        // Rounds to (1, 3), but two rows starting at row 3 would end below a grid of 4, so the row
        // becomes 4 - 2 = 2.
        QTest::newRow("moved slider clamped to row 2") << 4 << 4 << false << 1 << 2 << QPointF(1.1, 2.8) << 1 << 2;
        // This row and the next share the corner, which rounds to (3, 1): the moved widget lands
        // there, the palette item on (2, 0).
        QTest::newRow("6x4: moved 2x2 at 2.6, 1.4") << 6 << 4 << false << 2 << 2 << QPointF(2.6, 1.4) << 3 << 1;
        QTest::newRow("6x4: palette 2x2 at 2.6, 1.4") << 6 << 4 << true << 2 << 2 << QPointF(2.6, 1.4) << 2 << 0;
        // Rounds to column 3; three columns from there would need six, so the column becomes 4 - 3
        // = 1.
        QTest::newRow("moved key sticking out is pulled in") << 4 << 4 << false << 3 << 1 << QPointF(3.2, 0.1) << 1 << 0;
    }
    void anchoring()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(bool, fromPalette);
        QFETCH(int, colSpan);
        QFETCH(int, rowSpan);
        QFETCH(QPointF, corner);
        QFETCH(int, anchorColumn);
        QFETCH(int, anchorRow);

        // For a palette item the type decides the size, and the palette rows expect 2 x 2, the
        // default of a D-pad. For a moved widget the spans are passed to makeKey as they are, so a
        // slider can be 3 x 1 here.
        const LayerWidgetType type = colSpan == 2 ? LayerWidgetType::dpad : LayerWidgetType::slider;
        std::vector<SmartKeyPtr> keys;
        if (!fromPalette)
            keys.push_back(makeKey("Moved", colSpan, rowSpan, 0, 0, type));
        const auto state = makeState(layerOf(cols, rows, keys));
        const ui::DragData data = fromPalette ? ui::DragData(type) : ui::DragData(0);
        if (!fromPalette) {
            // A cell drag reports its first move at the cell's own top-left corner.
            state->interaction().updateHover(data, cellPoint(0, 0));
            // The widget sits at (0, 0) and the first move is reported there as well, so the
            // offset is zero and does not disturb the places expected below.
            QCOMPARE(state->interaction().grabOffset(), ui::GrabOffset({0, 0}));
        }
        const QPointF position = cellPoint(corner.x(), corner.y());
        state->interaction().updateHover(data, position);
        const ui::HoverTarget expected{anchorColumn, anchorRow, colSpan, rowSpan};
        QCOMPARE(state->interaction().hoverTarget(), std::optional<ui::HoverTarget>(expected));

        state->interaction().drop(data, position);
        // A drop also ends the drag: outline and grab offset are both gone. A leftover offset
        // would shift the next widget that is dragged.
        QVERIFY(!state->interaction().hoverTarget());
        QVERIFY(!state->interaction().grabOffset());
        // One widget in either case: the palette item is the first in an empty layer, and a move
        // replaces the existing widget instead of adding another.
        QCOMPARE(int(state->document().keys().size()), 1);
        const SmartKeyPtr &dropped = state->document().keys().front();
        QCOMPARE(dropped->col(), std::optional<int64_t>(anchorColumn));
        QCOMPARE(dropped->row(), std::optional<int64_t>(anchorRow));
        QCOMPARE(state->interaction().selection(), std::optional<int>(0));
        if (fromPalette)
            QCOMPARE(dropped->type(), type);
    }

    void grabOffsetFromInsideTheWidget()
    {
        // A widget at (1, 1) whose first reported move lies one cell right of its corner
        // keeps that offset: the widget moves with the pointer, not with its corner.
        const auto state = makeState(layerOf(4, 4, {makeKey("Big", 2, 2, 1, 1, LayerWidgetType::dpad)}));
        // Without a beginDrag the first hover fixes the offset: reported corner (2, 1) less the
        // widget's place (1, 1) gives (1, 0).
        state->interaction().updateHover(ui::DragData(0), cellPoint(2, 1));
        QCOMPARE(state->interaction().grabOffset(), ui::GrabOffset({1, 0}));
        // Corner (3, 3) less the offset (1, 0) is (2, 3); a 2 x 2 widget does not fit at row 3, so
        // the row is clamped to 2.
        state->interaction().updateHover(ui::DragData(0), cellPoint(3, 3));
        QCOMPARE(state->interaction().hoverTarget()->column, 2);
        QCOMPARE(state->interaction().hoverTarget()->row, 2);
        // Hover and drag end separately. The pointer may leave the canvas and come back during one
        // drag, so clearHover drops the outline and keeps the offset until endDrag.
        state->interaction().clearHover();
        QVERIFY(!state->interaction().hoverTarget());
        QVERIFY(state->interaction().grabOffset()); // leaving the canvas keeps the offset
        state->interaction().endDrag();
        QVERIFY(!state->interaction().grabOffset());
    }

    void hoverRedrawsOnlyOnChange()
    {
        const auto state = makeState(std::nullopt);
        // Counts how often the interaction asks to be redrawn, not how often the pointer moved.
        QSignalSpy changed(&state->interaction(), &ui::EditorInteraction::changed);
        const ui::DragData data(LayerWidgetType::key);
        state->interaction().updateHover(data, cellPoint(1.1, 1.1));
        // (1.1, 1.1) and (1.2, 0.9) both round to cell (1, 1), so the outline is the same and no
        // second signal comes.
        state->interaction().updateHover(data, cellPoint(1.2, 0.9));
        QCOMPARE(changed.count(), 1);
        state->interaction().updateHover(data, cellPoint(2.1, 1.1));
        QCOMPARE(changed.count(), 2);
        // Losing the outline is a change as well and has to be signalled, or the old outline would
        // stay on the screen.
        state->interaction().updateHover(data, cellPoint(-1, 1));
        QVERIFY(!state->interaction().hoverTarget());
        QCOMPARE(changed.count(), 3);
    }

    void dropOffCanvasChangesNothing_data()
    {
        // What counts is the corner of the dragged item. The overhang is small, and rounding alone
        // would put it back at cell 0, so these rows fail if the edge test is left out.
        QTest::addColumn<bool>("fromPalette");
        QTest::addColumn<QPointF>("corner");
        QTest::newRow("palette item, corner left of the canvas") << true << QPointF(-0.3, 1);
        QTest::newRow("palette item, corner above the canvas") << true << QPointF(1, -0.2);
        QTest::newRow("moved widget, corner left of the canvas") << false << QPointF(-0.3, 1);
    }
    void dropOffCanvasChangesNothing()
    {
        QFETCH(bool, fromPalette);
        QFETCH(QPointF, corner);
        // One fixed and one floating widget, so a change to either kind would show.
        const std::vector<SmartKeyPtr> keys = keysFrom(QStringLiteral("A@0,0 B"));
        const auto state = makeState(layerOf(4, 4, keys));
        const ui::DragData data = fromPalette ? ui::DragData(LayerWidgetType::dpad) : ui::DragData(0);
        // Sets up an outline, and for the widget a grab offset too, so that the checks below prove
        // that the failed drop clears them.
        state->interaction().updateHover(data, cellPoint(1, 1));
        state->interaction().drop(data, cellPoint(corner.x(), corner.y()));
        // The elements are pointers, so equality means the same widget objects in the same order,
        // not just equal looks.
        QVERIFY(state->document().keys() == keys);
        QVERIFY(!state->interaction().hoverTarget());
        QVERIFY(!state->interaction().grabOffset());
        QVERIFY(!state->interaction().selection());
    }

    void dropOfOtherDataChangesNothing()
    {
        const std::vector<SmartKeyPtr> keys = keysFrom(QStringLiteral("A@0,0"));
        const auto state = makeState(layerOf(4, 4, keys));
        // The first drop carries neither a type nor an index, the second an index far past a list
        // of one. Both aim at a free cell, so the place is no reason to refuse them.
        state->interaction().drop(ui::DragData(), cellPoint(1, 1));
        state->interaction().drop(ui::DragData(7), cellPoint(1, 1));
        QVERIFY(state->document().keys() == keys);
        QVERIFY(!state->interaction().selection());
    }

    // A drop on a widget of the same size swaps the two; otherwise the widgets in the way
    // move to the nearest free places, and every other widget stays where it is shown.
    void dropOverOtherWidgets_data()
    {
        // A text with a filler runs on a 2 x 2 grid that its four widgets fill up, any other text
        // on 4 x 4.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("dragged"); // -1: a key from the palette
        QTest::addColumn<QPointF>("corner");
        QTest::addColumn<QString>("layout"); // label@col,row of every placed widget after the drop
        QTest::newRow("same size swaps") << "A@0,0 B@2,0" << 1 << QPointF(0, 0) << "A@2,0 B@0,0";
        // A has no place of its own and is shown at (0, 0) because that is the first free cell.
        // The swap has to use the place shown and leaves A at B's old one.
        QTest::newRow("floating widget of the same size swaps") << "A B@2,0" << 1 << QPointF(0, 0) << "A@2,0 B@0,0";
        QTest::newRow("widget beside the drop stays") << "A@1,0 B@3,3" << 1 << QPointF(0, 0) << "A@1,0 B@0,0";
        // For A at (2, 1) the cells (2, 0), (1, 1), (3, 1) and (2, 2) are all free and one step
        // away; (2, 0) is the one taken.
        QTest::newRow("palette key moves a widget to the nearest place")
            << "A@2,1 B@3,3" << -1 << QPointF(2, 1) << "A@2,0 B@3,3 Key@2,1";
        // K covers one of the four cells of the trackpad, which therefore moves as a whole, two
        // columns to the right.
        QTest::newRow("key on a trackpad's corner keeps the trackpad")
            << "Pad:2x2@0,0 K@3,3" << 1 << QPointF(1, 1) << "Pad@2,0 K@1,1";
        // Same size, yet no swap: Q at P's old place would overlap P, which now covers columns 1
        // and 2. Column 3 is too narrow for Q, so it goes down to row 2.
        QTest::newRow("2x2 moved half onto its neighbour")
            << "P:2x2@0,0 Q:2x2@2,0" << 0 << QPointF(1, 0) << "P@1,0 Q@2,2";
        // When A leaves (0, 0), packing afresh would let B, C and D slide one cell to the left.
        // They have to stay where the user sees them.
        QTest::newRow("floating widgets stay where they are shown")
            << "A B C D" << 0 << QPointF(0, 3) << "A@0,3 B@1,0 C@2,0 D@3,0";
        // The grid is full. The filler gives up (1, 1), and A, pushed away by the new key, moves
        // there.
        QTest::newRow("a filler makes room") << "A@0,0 B@1,0 C@0,1 \u00B7" << -1 << QPointF(0, 0)
                                             << "A@1,1 B@1,0 C@0,1 Key@0,0";
        // The key lands on the filler itself and there is no other free cell, so the filler
        // disappears without a question to the user.
        QTest::newRow("a filler without room goes") << "A@0,0 B@1,0 C@0,1 \u00B7" << -1 << QPointF(1, 1)
                                                    << "A@0,0 B@1,0 C@0,1 Key@1,1";
    }
    void dropOverOtherWidgets()
    {
        QFETCH(QString, keys);
        QFETCH(int, dragged);
        QFETCH(QPointF, corner);
        QFETCH(QString, layout);

        const std::vector<SmartKeyPtr> before = keysFrom(keys);
        const int size = keys.contains(QChar(0x00B7)) ? 2 : 4;
        const auto state = makeState(layerOf(size, size, before));
        int questions = 0;
        // Says yes to everything, so a needless question would not stop the drop; the count below
        // is what gives it away.
        state->interaction().setOffGridConfirmer([&](int) -> QCoro::Task<bool> {
            ++questions;
            co_return true;
        });
        const ui::DragData data = dragged < 0 ? ui::DragData(LayerWidgetType::key) : ui::DragData(dragged);
        // The first hover at the widget's own place makes the grab offset (0, 0), so the corner in
        // the row is where the widget is meant to land. The place comes from placedOf because a
        // floating widget has no column or row of its own.
        if (dragged >= 0) {
            const auto placed = placedOf(*state, before[size_t(dragged)]);
            state->interaction().updateHover(data, cellPoint(placed->column, placed->row));
        }
        state->interaction().drop(data, cellPoint(corner.x(), corner.y()));

        QCOMPARE(questions, 0);
        QCOMPARE(layoutOf(*state), layout);
        // The selection has to follow the widget that was dropped, not one that was pushed aside
        // or that now has its old index.
        const SmartKeyPtr selected = state->interaction().selectedKey();
        QVERIFY(selected);
        QCOMPARE(QString::fromStdString(selected->label()), dragged < 0 ? QStringLiteral("Key") : QString::fromStdString(before[size_t(dragged)]->label()));
        // Moved widgets keep everything but their place.
        for (const SmartKeyPtr &now : state->document().keys()) {
            // Pairs are found by label. A new key from the palette and a filler that was removed
            // have no partner and are passed over.
            for (const SmartKeyPtr &was : before) {
                if (was->label() == now->label()) {
                    QCOMPARE(now->subLabel(), was->subLabel());
                    QCOMPARE(now->action(), was->action());
                    QCOMPARE(now->colSpan(), was->colSpan());
                }
            }
        }
        // One step, and undo restores everything.
        QCOMPARE(state->document().undoStack().count(), 1);
        state->document().undoStack().undo();
        QVERIFY(state->document().keys() == before);
    }

    // A widget leaves the grid only when the user says so.
    void dropPushingOffTheGridAsks_data()
    {
        // Dragging and Shift+arrow must lead to the same question and the same result, so both run
        // through the same checks.
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("drop, cancelled") << false << false;
        QTest::newRow("drop, confirmed") << false << true;
        QTest::newRow("Shift+arrow, cancelled") << true << false;
        QTest::newRow("Shift+arrow, confirmed") << true << true;
    }
    void dropPushingOffTheGridAsks()
    {
        QFETCH(bool, keyboard);
        QFETCH(bool, confirm);
        // 3 x 2: a key moved onto the trackpad's corner leaves the trackpad no place.
        const std::vector<SmartKeyPtr> before = keysFrom(QStringLiteral("A@0,0 P:2x2@1,0 B@0,1"));
        // All six cells are taken. Once A is at (1, 0) the free cells are (0, 0), (2, 0), (1, 1)
        // and (2, 1), which hold no 2 x 2 block, so the trackpad has nowhere to go.
        const auto state = makeState(layerOf(3, 2, before));
        QList<int> asked;
        // The coroutine returns without waiting for anything, so the answer is there before the
        // move or drop returns and the checks can follow at once.
        state->interaction().setOffGridConfirmer([&](int widgets) -> QCoro::Task<bool> {
            asked.append(widgets);
            co_return confirm;
        });
        if (keyboard) {
            state->interaction().selectIndex(0);
            state->interaction().moveSelectionBy(1, 0);
        } else {
            // Pressing at the corner of A gives a zero grab offset, so the drop at (1, 0) means
            // the same step as one arrow key to the right.
            state->interaction().beginDrag(0, cellPoint(0, 0));
            state->interaction().drop(ui::DragData(0), cellPoint(1, 0));
        }
        // One question in all, and its argument is the number of widgets that would lose their
        // place.
        QCOMPARE(asked, QList<int>({1}));
        if (!confirm) {
            QVERIFY(state->document().keys() == before);
            // A cancelled move must not leave an empty step on the undo stack.
            QCOMPARE(state->document().undoStack().count(), 0);
            return;
        }
        QCOMPARE(layoutOf(*state), QStringLiteral("A@1,0 B@0,1"));
        // The trackpad keeps index 1 in the list and is merely without a place, so a larger grid
        // could show it again.
        QCOMPARE(state->document().unplacedIndexes(), std::vector<int>({1}));
        QCOMPARE(int(state->document().keys().size()), 3); // still in the layer, and pushed
        QCOMPARE(state->document().undoStack().count(), 1);
        state->document().undoStack().undo();
        QVERIFY(state->document().keys() == before);
    }

    void dropOnFullGridWithoutAConfirmerChangesNothing()
    {
        // The toggle falls on D in a full 2 x 2 grid, so a widget would have to leave the grid. No
        // confirmer is set, and without an answer the drop does not happen.
        const std::vector<SmartKeyPtr> before = keysFrom(QStringLiteral("A@0,0 B@1,0 C@0,1 D@1,1"));
        const auto state = makeState(layerOf(2, 2, before));
        state->interaction().drop(ui::DragData(LayerWidgetType::toggle), cellPoint(1, 1));
        QVERIFY(state->document().keys() == before);
        QCOMPARE(state->document().undoStack().count(), 0);
    }

    void addWidgetMakesRoom_data()
    {
        // The keys in these rows float, apart from none: the packing fills the grid row by row.
        // The expected labels are in list order, where a new widget comes last.
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("notice");
        QTest::newRow("room left") << 2 << 1 << "A" << LayerWidgetType::key << QStringList{"A", "Key"} << false;
        // Both cells hold fillers. Removing the last one is enough, so the first one stays.
        QTest::newRow("last filler removed") << 2 << 1 << "\u00B7 \u00B7" << LayerWidgetType::key
                                             << QStringList{"\u00B7", "Key"} << false;
        // A slider needs two free cells in one column. Without the last filler (1, 1) is free,
        // without the next also (0, 1), but these lie side by side. It takes the removal of the
        // third filler to open a column.
        QTest::newRow("fillers removed from the end until it fits")
            << 2 << 2 << "\u00B7 A \u00B7 \u00B7" << LayerWidgetType::slider
            << QStringList{"A", "Slider"} << false;
        // Without room the grid stays exactly as it was: nothing added, nothing removed.
        QTest::newRow("no filler: notice") << 1 << 1 << "A" << LayerWidgetType::key << QStringList{"A"} << true;
        // The dot with a keystroke looks blank but does something, so it may not be removed and
        // the grid counts as full.
        QTest::newRow("look-alike with an action is no filler")
            << 1 << 1 << "\u00B7k" << LayerWidgetType::key << QStringList{"\u00B7"} << true;
        // A D-pad needs all four cells, and A would still hold one of them after every filler is
        // gone. The fillers are therefore left alone instead of being removed for nothing.
        QTest::newRow("fillers kept when removing them would not help")
            << 2 << 2 << "\u00B7 A \u00B7 \u00B7" << LayerWidgetType::dpad
            << QStringList{"\u00B7", "A", "\u00B7", "\u00B7"} << true;
    }
    void addWidgetMakesRoom()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QString, keys);
        QFETCH(LayerWidgetType, type);
        QFETCH(QStringList, after);
        QFETCH(bool, notice);

        const auto state = makeState(layerOf(cols, rows, keysFrom(keys)));
        // The notice is asked for through the push object although the widget is added through the
        // interaction, so this is where to listen.
        QSignalSpy notices(&state->push(), &ui::EditorPush::noticeRequested);
        const std::vector<SmartKeyPtr> before = state->document().keys();
        state->interaction().addWidget(type);
        QCOMPARE(labelsOf(state->document().keys()), after);
        QCOMPARE(notices.count(), notice ? 1 : 0);
        if (notice) {
            // Refusing means that not even a trial removal of fillers is left behind: same
            // objects, no selection and nothing to undo.
            QVERIFY(state->document().keys() == before);
            QVERIFY(!state->interaction().selection());
            QVERIFY(!state->document().undoStack().canUndo());
        } else {
            // The new widget is appended, so its index is one less than the length of the list
            // after the change.
            const int added = int(after.size()) - 1;
            QCOMPARE(state->interaction().selection(), std::optional<int>(added));
            QVERIFY(placedOf(*state, state->document().keys()[size_t(added)]));
        }
        if (notice) {
            QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Grid is full — remove a key first"));
            QCOMPARE(notices.first().at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(4000));
        }
    }

    void tappedWidgetsGoToFirstFreePlace()
    {
        const auto state = makeState(std::nullopt);
        // A jog dial is 2 x 2 and takes columns 0 and 1 of the first two rows. The slider added
        // next finds its first free column of two cells at (2, 0).
        state->interaction().addWidget(LayerWidgetType::jogDial);
        QCOMPARE(state->interaction().selection(), std::optional<int>(0));
        const SmartKeyPtr jog = state->document().keys()[0];
        QCOMPARE(jog->label(), std::string("Jog"));
        QCOMPARE(placedOf(*state, jog)->column, 0);
        QCOMPARE(placedOf(*state, jog)->columnSpan, 2);
        QCOMPARE(placedOf(*state, jog)->rowSpan, 2);
        state->interaction().addWidget(LayerWidgetType::slider);
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        const auto slider = placedOf(*state, state->document().keys()[1]);
        QCOMPARE(slider->column, 2);
        QCOMPARE(slider->row, 0);
        QCOMPARE(slider->rowSpan, 2);
    }

    void newWidget_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<QString>("label");
        // Compared as the dumped text, so the order of the entries and the form of numbers such as
        // 2.0 matter along with the values.
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("colSpan");
        QTest::addColumn<int>("rowSpan");
        QTest::newRow("key") << LayerWidgetType::key << "Key" << "{}" << 1 << 1;
        QTest::newRow("slider") << LayerWidgetType::slider << "Slider" << R"({"up":82,"down":81,"stepPx":24})" << 1 << 2;
        QTest::newRow("jog dial") << LayerWidgetType::jogDial << "Jog" << R"({"left":80,"right":79,"detents":24})" << 2
                                  << 2;
        QTest::newRow("d-pad") << LayerWidgetType::dpad << "D-Pad" << R"({"up":82,"down":81,"left":80,"right":79})"
                               << 2 << 2;
        QTest::newRow("toggle") << LayerWidgetType::toggle << "Toggle" << "{}" << 1 << 1;
        QTest::newRow("label") << LayerWidgetType::label << "Label" << "{}" << 1 << 1;
        QTest::newRow("trackpad") << LayerWidgetType::trackpad << "Trackpad" << R"({"gain":2.0})" << 2 << 2;
    }
    void newWidget()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(QString, label);
        QFETCH(QString, params);
        QFETCH(int, colSpan);
        QFETCH(int, rowSpan);
        const auto state = makeState(std::nullopt); // an empty 4 x 4 grid: every type fits
        state->interaction().addWidget(type);
        QCOMPARE(state->document().keys().size(), size_t(1));
        const SmartKeyPtr key = state->document().keys()[0];
        QCOMPARE(key->type(), type);
        QCOMPARE(QString::fromStdString(key->label()), label);
        QCOMPARE(QString::fromStdString(key->params()->dump()), params);
        QCOMPARE(key->colSpan(), colSpan);
        QCOMPARE(key->rowSpan(), rowSpan);
        // A new widget does nothing until the user assigns an action; it gets the shared no-op
        // instance and not a missing action.
        QCOMPARE(key->action(), domain::SmartKeyActionPtr(domain::NoopAction::instance()));
        QVERIFY(!key->subLabel() && !key->icon() && !key->backgroundColorValue() && !key->labelColorValue());
        // A tapped widget has no fixed cell, so packing may still move it. A dropped one gets a
        // column and a row.
        QVERIFY(!key->col() && !key->row());
    }

    void resizeDownAndBackKeepsKeys()
    {
        // A and B are fixed in columns that the smaller grids below do not have; C floats, and D
        // stays within reach for longest.
        const std::vector<SmartKeyPtr> keys = keysFrom(QStringLiteral("A@5,0 B@3,2 C D@0,3"));
        const auto state = makeState(layerOf(6, 4, keys));
        // Selects B at index 1, to see at the end that the selection survived all the resizing.
        state->interaction().selectPlaced(*placedOf(*state, keys[1]));
        // Hides the helper of the same name inside this test and lists places without labels, in
        // packing order.
        const auto layoutOf = [&] {
            QStringList layout;
            for (const auto &placed : state->document().placed())
                layout.append(QStringLiteral("%1,%2").arg(placed.column).arg(placed.row));
            return layout;
        };
        const QStringList before = layoutOf();
        // The rows come first, then the columns: this makes the 6 x 4 grid 3 columns wide, so
        // column 5 of A and column 3 of B no longer exist.
        state->document().resize(4, 3);
        QVERIFY(state->document().keys() == keys);
        QCOMPARE(state->document().placed().size(), size_t(4)); // A and B are packed elsewhere
        // A single column with 4 rows has exactly one cell for each of the four widgets.
        state->document().resize(4, 1);
        QVERIFY(state->document().keys() == keys);
        QCOMPARE(state->document().placed().size(), size_t(4));
        // Back at 6 columns, A and B return to their fixed places, because the keys kept their
        // columns while these were out of reach.
        state->document().resize(4, 6);
        QVERIFY(state->document().keys() == keys);
        QCOMPARE(layoutOf(), before);
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        // A layer made for the phone has to contain all the widgets, whatever the grid went
        // through before.
        const domain::LayerDefinition pushed = state->document().definitionFor("custom_2", QStringLiteral("x"));
        QCOMPARE(pushed.keys.size(), keys.size());
    }

    void selectionActions()
    {
        const std::vector<SmartKeyPtr> keys = keysFrom(QStringLiteral("A B C"));
        const auto state = makeState(layerOf(4, 4, keys));
        // The count reaches 4 by the end: selecting B, deleting it, selecting C and clearing.
        // Selecting B again and applying a change to it add nothing.
        QSignalSpy selections(&state->interaction(), &ui::EditorInteraction::selectionChanged);
        state->interaction().selectPlaced(*placedOf(*state, keys[1]));
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        state->interaction().selectPlaced(*placedOf(*state, keys[1])); // same widget: the panel stays
        QCOMPARE(selections.count(), 1);

        const SmartKeyPtr replacement = makeKey("B2");
        // Puts the replacement at the same index. The selection is an index, so it stays valid and
        // no signal is sent.
        state->interaction().applyToSelection(replacement);
        QCOMPARE(state->document().keys()[1], replacement);
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        QCOMPARE(selections.count(), 1);

        state->interaction().deleteSelection();
        QCOMPARE(labelsOf(state->document().keys()), QStringList({"A", "C"}));
        QVERIFY(!state->interaction().selection());
        // After the deletion C is at index 1 instead of 2; finding it by its pointer gets the
        // right one all the same.
        state->interaction().selectPlaced(*placedOf(*state, keys[2]));
        state->interaction().clearSelection();
        QVERIFY(!state->interaction().selection());
        QCOMPARE(selections.count(), 4);
    }

    void replaceDialogTexts_data()
    {
        // Both rows open a layer with the same name and grid, so the id alone decides between the
        // wording for a preset and that for a custom layer.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("preset") << "media" << "Replace preset on phone?"
                                << "This overwrites the built-in \"Media Keys\" preset on the phone with your changes. "
                                   "You can revert to the original anytime from the layer list.";
        QTest::newRow("custom layer") << "custom_1700000000000" << "Replace layer on phone?"
                                      << "This replaces \"Media Keys\" on the phone with your changes.";
    }
    void replaceDialogTexts()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const auto state = makeState(layerOf(4, 4, {}, id.toStdString(), "Media Keys"));
        state->document().setName(QStringLiteral("Renamed")); // the texts name the layer as opened
        const ui::ReplaceDialogTexts texts = state->push().replaceDialogTexts();
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.body, body);
    }

    void pushSendsLayerAndActivates_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("create mode") << false;
        QTest::newRow("replace mode") << true;
    }
    void pushSendsLayerAndActivates()
    {
        QFETCH(bool, replace);
        // Declared before the state, so it is destroyed after it; the state works with the
        // controller in here.
        LinkedPhone linked;
        std::optional<domain::LayerDefinition> layer;
        if (replace)
            layer = layerOf(3, 2, keysFrom(QStringLiteral("A@2,1 B")), "media", "Media Keys");
        const auto state = makeState(layer, linked.layers.get());
        int confirmations = 0;
        state->push().setReplaceConfirmer([&](ui::ReplaceDialogTexts) -> QCoro::Task<bool> {
            ++confirmations;
            co_return true;
        });
        // The blanks around the name have to be gone in the definition that is sent.
        state->document().setName(QStringLiteral("  Studio Keys  "));
        // In create mode the 4 x 4 grid is empty and the trackpad fits. In the 3 x 2 preset A is
        // at (2, 1) and B is shown at (0, 0), so both possible 2 x 2 blocks are blocked and the
        // widget is refused.
        state->interaction().addWidget(LayerWidgetType::trackpad);
        QSignalSpy pushed(&state->push(), &ui::EditorPush::pushed);
        QSignalSpy saving(&state->push(), &ui::EditorPush::savingChanged);

        // A new layer gets its id from the clock, so the number in it has to lie between this time
        // and the one taken after the push.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // Runs the event loop until the push coroutine has finished, so the phone's answers can
        // come in meanwhile.
        QCoro::waitFor(state->push().pushLayer());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(confirmations, replace ? 1 : 0);
        QCOMPARE(pushed.count(), 1);
        // One signal when saving starts and one when it ends.
        QCOMPARE(saving.count(), 2);
        QVERIFY(!state->push().isSaving());
        const QList<domain::Json> commands = linked.commands();
        // The order matters: the layer has to be on the phone before it can be made the active
        // one, and both commands must carry the same id.
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands[0]["cmd"].get<std::string>(), std::string("putLayer"));
        const domain::Json &definition = commands[0]["definition"];
        const std::string id = definition["id"];
        if (replace) {
            QCOMPARE(id, std::string("media"));
        } else {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^custom_(\\d+)$")).match(QString::fromStdString(id));
            QVERIFY(match.hasMatch());
            QVERIFY(match.captured(1).toLongLong() >= before && match.captured(1).toLongLong() <= after);
        }
        QCOMPARE(definition["schemaVersion"].get<int>(), 2);
        QCOMPARE(definition["displayName"].get<std::string>(), std::string("Studio Keys"));
        QCOMPARE(definition["columns"].get<int>(), replace ? 3 : 4);
        QCOMPARE(definition["rows"].get<int>(), replace ? 2 : 4);
        // The name "x" plays no part, as just the keys of the two definitions are compared.
        QCOMPARE(definition["keys"].dump(), state->document().definitionFor(id, QStringLiteral("x")).toJson()["keys"].dump());
        // The full preset has no room for the trackpad: it stays as it was.
        QCOMPARE(definition["keys"].back()["type"].get<std::string>(), std::string(replace ? "key" : "trackpad"));
        QCOMPARE(commands[1]["cmd"].get<std::string>(), std::string("setActiveLayer"));
        QCOMPARE(commands[1]["id"].get<std::string>(), id);
        QCOMPARE(linked.phone->activeLayerId(), QString::fromStdString(id));
    }

    // An import replaces the content of the layer being edited and keeps its push target;
    // only with no layer open does it make a new layer. Undo takes back content and header.
    void importKeepsThePushTarget_data()
    {
        QTest::addColumn<QString>("opened"); // id of the opened layer; empty: a new layer
        QTest::addColumn<int>("confirmations");
        QTest::newRow("preset") << "media" << 1;
        QTest::newRow("custom layer") << "custom_9" << 1;
        QTest::newRow("new layer") << "" << 0;
    }
    void importKeepsThePushTarget()
    {
        QFETCH(QString, opened);
        QFETCH(int, confirmations);
        LinkedPhone linked;
        std::optional<domain::LayerDefinition> layer;
        // An empty id stands for a state without an opened layer, which is create mode.
        if (!opened.isEmpty())
            layer = layerOf(3, 2, keysFrom(QStringLiteral("A@2,1 B")), opened.toStdString(), "Media Keys");
        const auto state = makeState(layer, linked.layers.get());
        // Taken before the import, for the comparison after the undo; it covers the name and grid
        // as well as the widgets.
        const ui::EditorSnapshot before = state->document().snapshot();
        QStringList asked;
        state->push().setReplaceConfirmer([&](ui::ReplaceDialogTexts texts) -> QCoro::Task<bool> {
            asked.append(texts.title);
            co_return true;
        });

        // The file has an id of its own. It must show up neither as the push target of an opened
        // layer nor as the id of a new one.
        domain::LayerDefinition file = layerOf(5, 1, keysFrom(QStringLiteral("Z@4,0")), "custom_77", "Shared");
        state->interaction().importLayer(file, QStringLiteral("shared.json"));
        QCOMPARE(state->document().name(), QStringLiteral("Shared"));
        QCOMPARE(state->document().cols(), 5);
        QCOMPARE(state->document().importedFrom(), QStringLiteral("shared.json"));
        // Whether a push replaces something depends on the layer that was opened, not on the
        // imported file.
        QCOMPARE(state->document().isReplaceMode(), !opened.isEmpty());

        // Undo restores content and header together, and the target is still the opened layer.
        state->document().undoStack().undo();
        QVERIFY(state->document().snapshot() == before);
        QVERIFY(state->document().importedFrom().isEmpty());
        QCOMPARE(state->document().isReplaceMode(), !opened.isEmpty());
        // The import has to be in force again, since the push below is expected to send the
        // imported content.
        state->document().undoStack().redo();
        QCOMPARE(state->document().importedFrom(), QStringLiteral("shared.json"));

        QCoro::waitFor(state->push().pushLayer());
        QCOMPARE(int(asked.size()), confirmations);
        const QList<domain::Json> commands = linked.commands();
        QCOMPARE(commands.size(), 2);
        const std::string id = commands[0]["definition"]["id"];
        // With no layer opened the push makes a fresh id: the usual prefix, but not the number
        // from the file.
        if (opened.isEmpty()) {
            QVERIFY(QString::fromStdString(id).startsWith(QStringLiteral("custom_")));
            QVERIFY(id != "custom_77");
        } else {
            QCOMPARE(QString::fromStdString(id), opened);
            // The dialog speaks of the opened layer: the title for a custom layer goes with
            // "custom_9", the one for a preset with "media", although the file came from a custom
            // layer.
            QCOMPARE(asked.first(), opened.startsWith(QStringLiteral("custom_")) ? QStringLiteral("Replace layer on phone?")
                                                                                : QStringLiteral("Replace preset on phone?"));
        }
        QCOMPARE(commands[0]["definition"]["displayName"].get<std::string>(), std::string("Shared"));
        QCOMPARE(commands[0]["definition"]["columns"].get<int>(), 5);
    }

    void pushDoesNothing_data()
    {
        // Blank names are paired with a confirmer that would agree, so the name is the sole reason
        // for the push to stop.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("name of blanks") << "   " << true;
        QTest::newRow("empty name") << "" << true;
        QTest::newRow("replace dialog cancelled") << "Fine" << false;
    }
    void pushDoesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        LinkedPhone linked;
        const auto state = makeState(layerOf(4, 4, keysFrom(QStringLiteral("A"))), linked.layers.get());
        int confirmations = 0;
        state->push().setReplaceConfirmer([&](ui::ReplaceDialogTexts) -> QCoro::Task<bool> {
            ++confirmations;
            co_return confirm;
        });
        state->document().setName(name);
        QSignalSpy pushed(&state->push(), &ui::EditorPush::pushed);
        QSignalSpy saving(&state->push(), &ui::EditorPush::savingChanged);
        QCoro::waitFor(state->push().pushLayer());
        // The name is checked before the user is asked: no dialog for a name that is empty after
        // trimming, one dialog for "Fine", which is then cancelled.
        QCOMPARE(confirmations, name.trimmed().isEmpty() ? 0 : 1);
        QCOMPARE(pushed.count(), 0);
        // Saving starts after both checks have passed, so a push stopped by either of them does
        // not flicker through a saving state.
        QCOMPARE(saving.count(), 0);
        QVERIFY(linked.commandNamesBeforeProbe().isEmpty());
    }

    void pushFailureKeepsEdits_data()
    {
        QTest::addColumn<bool>("linkPhone");
        QTest::addColumn<QString>("failOn"); // the request that fails, or how the phone fails
        QTest::addColumn<QString>("notice");
        QTest::newRow("no phone linked") << false << "" << "No phone linked: link your phone and push again";
        QTest::newRow("phone refuses putLayer") << true << "putLayer" << "The phone refused the layer (storage_full)";
        QTest::newRow("phone refuses setActiveLayer") << true << "setActiveLayer" << "The phone refused the layer (busy)";
        QTest::newRow("phone goes silent") << true << "silent"
                                           << "The phone did not answer in time: check the link and push again";
        QTest::newRow("phone closes the link during putLayer")
            << true << "lost" << "The phone closed the link while receiving the layer";
    }
    void pushFailureKeepsEdits()
    {
        QFETCH(bool, linkPhone);
        QFETCH(QString, failOn);
        QFETCH(QString, notice);
        // With false the phone is not linked, which is the case of the first row.
        LinkedPhone linked(linkPhone);
        const auto state = makeState(std::nullopt, linked.layers.get());
        state->interaction().addWidget(LayerWidgetType::dpad);
        // Rows first, so this makes 5 columns and 3 rows, as checked at the end.
        state->document().resize(3, 5);
        state->document().setName(QStringLiteral("Draft"));
        const std::vector<SmartKeyPtr> keys = state->document().keys();
        // Set before the push, so it hits the first request, putLayer. Making setActiveLayer fail
        // has to wait until that request comes in, because the setting applies to the next reply.
        if (failOn == QStringLiteral("putLayer")) {
            linked.phone->failNextReply(QStringLiteral("storage_full"));
        } else if (failOn == QStringLiteral("setActiveLayer")) {
            // Emitted before the answer is made, so the knob applies to this very request.
            connect(linked.phone.get(), &tools::PhoneSimulator::requestReceived, this, [&](const QString &line) {
                if (line.contains(QStringLiteral("setActiveLayer")))
                    linked.phone->failNextReply(QStringLiteral("busy"));
            });
        } else if (failOn == QStringLiteral("silent")) {
            // The phone takes the requests and does not answer, so the push ends through the
            // time-out.
            linked.phone->setSilent(true);
        } else if (failOn == QStringLiteral("lost")) {
            // Cuts the link at the moment the request arrives, while the push is still waiting for
            // its reply.
            connect(linked.phone.get(), &tools::PhoneSimulator::requestReceived, this, [&](const QString &line) {
                if (line.contains(QStringLiteral("putLayer")))
                    linked.phone->unlink();
            });
        }
        QSignalSpy pushed(&state->push(), &ui::EditorPush::pushed);
        QSignalSpy failed(&state->push(), &ui::EditorPush::pushFailed);
        QSignalSpy notices(&state->push(), &ui::EditorPush::noticeRequested);
        QCoro::waitFor(state->push().pushLayer());
        QCOMPARE(pushed.count(), 0);
        QCOMPARE(failed.count(), 1);
        // Exactly one notice, whichever way the push failed; a second message for the same failure
        // would show up here.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(), notice);
        // After a failure the user must be able to push again: the changes still count as not
        // pushed, saving is over, and widgets, name, grid and selection are as before.
        QVERIFY(state->document().hasUnpushedChanges());
        QVERIFY(!state->push().isSaving());
        QVERIFY(state->document().keys() == keys);
        QCOMPARE(state->document().name(), QStringLiteral("Draft"));
        QCOMPARE(state->document().cols(), 5);
        QCOMPARE(state->document().rows(), 3);
        QCOMPARE(state->interaction().selection(), std::optional<int>(0));
    }

    void pushFailureNotices_data()
    {
        // These rows turn a failure straight into its text, without a phone, which also covers
        // codes that would be hard to provoke over a link.
        QTest::addColumn<QString>("code"); // "": a failure that is no link failure
        QTest::addColumn<QString>("notice");
        QTest::newRow("bad_layer") << "bad_layer" << "The phone refused the layer (bad_layer)";
        QTest::newRow("not_linked, also a link lost while waiting")
            << "not_linked" << "No phone linked: link your phone and push again";
        QTest::newRow("time-out") << "timeout" << "The phone did not answer in time: check the link and push again";
        QTest::newRow("the phone closed the link during the push")
            << "link_closed" << "The phone closed the link while receiving the layer";
        // A code that looks like another failure's words is still the phone's code.
        QTest::newRow("phone code with words of a time-out") << "didn't answer in time"
                                                            << "The phone refused the layer (didn't answer in time)";
        QTest::newRow("anything else") << "" << "The push failed: bad reply";
    }
    void pushFailureNotices()
    {
        QFETCH(QString, code);
        QFETCH(QString, notice);
        // An empty code stands for an exception of another type, whose own message is expected in
        // the general text.
        const std::exception_ptr failure = code.isEmpty() ? std::make_exception_ptr(std::runtime_error("bad reply"))
                                                          : std::make_exception_ptr(link::LinkException(code));
        QCOMPARE(ui::EditorPush::pushFailureNotice(failure), notice);
    }

    void undoRedoEveryChange()
    {
        const auto state = makeState(layerOf(4, 4, {makeKey("A", 1, 1, 0, 0), makeKey("B", 1, 1, 2, 1)}));
        QVERIFY(!state->document().hasUnpushedChanges());
        // Element 0 is the state before any change, so after n undo steps that remain element n
        // has to match.
        QList<ui::EditorSnapshot> seen{state->document().snapshot()};
        const auto step = [&](const std::function<void()> &change) {
            change();
            seen.append(state->document().snapshot());
        };
        step([&] { state->interaction().addWidget(LayerWidgetType::slider); });
        // Moves A from (0, 0) to (3, 3) without a hover before it.
        step([&] { state->interaction().drop(ui::DragData(0), cellPoint(3, 3)); });
        step([&] { state->document().resize(5, 6); });
        step([&] {
            // Selecting is no step of its own; the block adds one entry for the applied change.
            state->interaction().selectIndex(1);
            state->interaction().applyToSelection(makeKey("B2", 1, 1, 2, 1));
        });
        step([&] { state->document().setName(QStringLiteral("Ren")); });
        step([&] { state->document().setName(QStringLiteral("Renamed")); }); // merged with the one before
        step([&] {
            state->interaction().selectIndex(1);
            state->interaction().deleteSelection();
        });
        QVERIFY(state->document().hasUnpushedChanges());
        // Seven steps were made, but the two renames share one entry, so six remain.
        QCOMPARE(state->document().undoStack().count(), 6);
        // Elements 0 to 7 are the start and the seven steps; 5 holds the name "Ren", which no undo
        // or redo stops at. Without it seven snapshots are left for six entries.
        seen.removeAt(5); // the merged rename
        for (int i = int(seen.size()) - 2; i >= 0; --i) {
            state->document().undoStack().undo();
            QVERIFY2(state->document().snapshot() == seen[i], qPrintable(QStringLiteral("undo to step %1").arg(i)));
        }
        // Going all the way back makes the document count as unchanged again, not as changed once
        // more.
        QVERIFY(!state->document().hasUnpushedChanges());
        // The restored widgets are the very objects, at their places.
        QCOMPARE(state->document().keys()[1]->col(), std::optional<int64_t>(2));
        // Starts at 1, since element 0 is where the undo loop has ended.
        for (int i = 1; i < int(seen.size()); ++i) {
            state->document().undoStack().redo();
            QVERIFY2(state->document().snapshot() == seen[i], qPrintable(QStringLiteral("redo to step %1").arg(i)));
        }
    }

    void undoOfDeleteRestoresTheWidget()
    {
        const auto state = makeState(layerOf(4, 4, keysFrom(QStringLiteral("A@1,1 B C@3,3"))));
        const std::vector<SmartKeyPtr> keys = state->document().keys();
        // Deletes the one in the middle, so the undo has to put it back at index 1; adding it at
        // the end would fail the comparison.
        state->interaction().selectIndex(1);
        state->interaction().deleteSelection();
        QCOMPARE(int(state->document().keys().size()), 2);
        state->document().undoStack().undo();
        QVERIFY(state->document().keys() == keys);
    }

    void unplacedWidgetsCountedAndDeleted()
    {
        const auto state = makeState(layerOf(2, 2, {makeKey("Pad", 2, 2, 0, 0, LayerWidgetType::dpad), makeKey("X"),
                                                    makeKey("Y")}));
        // The D-pad takes all four cells, so X and Y are in the layer but have no place.
        QCOMPARE(state->document().unplacedIndexes(), std::vector<int>({1, 2}));
        // A 3 x 3 grid has five cells beside the D-pad, enough for both.
        state->document().resize(3, 3);
        QCOMPARE(state->document().unplacedIndexes(), std::vector<int>());
        state->document().resize(2, 2);
        state->interaction().deleteIndexes(state->document().unplacedIndexes());
        QCOMPARE(labelsOf(state->document().keys()), QStringList{"Pad"});
        // Both widgets went in one call, and one undo has to bring both back in their old order.
        state->document().undoStack().undo();
        QCOMPARE(labelsOf(state->document().keys()), QStringList({"Pad", "X", "Y"}));
    }

    void clipboardJsonRoundTrip()
    {
        const auto state = makeState(layerOf(3, 1, {makeKey("A", 1, 1, 0, 0)}));
        // With nothing selected there is nothing to copy, so the result is empty and no text is
        // made up.
        QVERIFY(!state->interaction().selectedWidgetJson());
        state->interaction().selectIndex(0);
        const QString json = *state->interaction().selectedWidgetJson();
        QVERIFY(domain::Json::parse(json.toStdString()) == state->document().keys()[0]->toJson());
        // pasteWidgetJson returns the reason for a refusal, so an empty result means success.
        QVERIFY(!state->interaction().pasteWidgetJson(json));
        QCOMPARE(int(state->document().keys().size()), 2);
        // The copied text describes a key fixed at column 0, where A still is, so the copy has to
        // go to another place.
        QCOMPARE(placedOf(*state, state->document().keys()[1])->column, 1); // first free place
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        state->interaction().duplicateSelection();
        QCOMPARE(placedOf(*state, state->document().keys()[2])->column, 2);
        // Full now; and text that is no widget changes nothing.
        const std::vector<SmartKeyPtr> keys = state->document().keys();
        // The same text that went in before is refused now that all three cells are taken.
        QVERIFY(state->interaction().pasteWidgetJson(json));
        QVERIFY(state->interaction().pasteWidgetJson(QStringLiteral("{\"type\": 12}")));
        QVERIFY(state->interaction().pasteWidgetJson(QStringLiteral("not json")));
        QVERIFY(state->document().keys() == keys);
    }

    // A paste that cannot go in says why, in its own words.
    void pasteRefusalsNameTheReason_data()
    {
        // The reason is compared word for word, and every row expects the layer to stay as it was.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown widget type")
            << "A@0,0" << R"({"type":"hologram","label":"H","action":{"type":"noop"}})"
            << "The clipboard holds a widget of a type this studio does not know: hologram";
        // Five of the six cells are free, but a 3 x 2 widget needs all six. This gets a message
        // with the size, not the one for a full grid.
        QTest::newRow("too big for the free cells")
            << "A@0,0" << R"({"type":"trackpad","colSpan":3,"rowSpan":2,"label":"T","action":{"type":"noop"}})"
            << "No free place fits this 3\u00D72 widget";
        QTest::newRow("grid full") << "A@0,0 B@1,0 C@2,0 D@0,1 E@1,1 F@2,1"
                                   << R"({"type":"key","label":"K","action":{"type":"noop"}})"
                                   << "Grid is full \u2014 remove a key first";
        // The text has nine characters, so the end that comes too early is reported at column 10.
        QTest::newRow("no JSON") << "A@0,0" << "{\"type\": "
                                 << "The clipboard holds no widget: invalid JSON: the text ends early, at line 1, column 10";
    }
    void pasteRefusalsNameTheReason()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const auto state = makeState(layerOf(3, 2, keysFrom(keys)));
        const std::vector<SmartKeyPtr> before = state->document().keys();
        QCOMPARE(state->interaction().pasteWidgetJson(text), std::optional<QString>(reason));
        QVERIFY(state->document().keys() == before);
    }

    void keyboardMovesSelectionAndWidget()
    {
        // A is in the first row with a gap before B, and C is right below B.
        const auto state = makeState(layerOf(4, 2, keysFrom(QStringLiteral("A@0,0 B@2,0 C@2,1"))));
        state->interaction().selectNeighbour(1, 0); // nothing selected: the first widget
        QCOMPARE(state->interaction().selection(), std::optional<int>(0));
        // The cell next to A is empty; the selection jumps over it to B.
        state->interaction().selectNeighbour(1, 0);
        QCOMPARE(state->interaction().selection(), std::optional<int>(1));
        state->interaction().selectNeighbour(0, 1);
        QCOMPARE(state->interaction().selection(), std::optional<int>(2));
        state->interaction().selectNeighbour(0, 1); // the edge: stays
        QCOMPARE(state->interaction().selection(), std::optional<int>(2));
        // Moves C from (2, 1) to (3, 1), the last column.
        state->interaction().moveSelectionBy(1, 0);
        QCOMPARE(state->document().keys()[2]->col(), std::optional<int64_t>(3));
        state->interaction().moveSelectionBy(1, 0); // the edge: stays
        QCOMPARE(state->document().keys()[2]->col(), std::optional<int64_t>(3));
        // The second move ran into the edge and must not leave an undo step that changes nothing.
        QCOMPARE(state->document().undoStack().count(), 1);
    }

    void grabOffsetTakenAtThePress()
    {
        // The pointer went down at the widget's corner and crossed the drag threshold more
        // than half a cell away: the first move then reports a corner one cell off, and
        // the widget must still move with its drag image.
        const auto state = makeState(layerOf(4, 4, {makeKey("Big", 2, 2, 1, 1, LayerWidgetType::dpad)}));
        // The press sets the offset: pointer corner (1, 1) less the widget's place (1, 1) is (0,
        // 0).
        state->interaction().beginDrag(0, cellPoint(1, 1));
        QCOMPARE(state->interaction().grabOffset(), ui::GrabOffset({0, 0}));
        // This hover must not set the offset again. Taken from here it would be (1, 0), and the
        // outline would stay at column 1 while the drag image is at column 2.
        state->interaction().updateHover(ui::DragData(0), cellPoint(2, 1));
        QCOMPARE(state->interaction().hoverTarget()->column, 2);
        state->interaction().drop(ui::DragData(0), cellPoint(2, 2));
        QCOMPARE(state->document().keys()[0]->col(), std::optional<int64_t>(2));
        QCOMPARE(state->document().keys()[0]->row(), std::optional<int64_t>(2));
    }
};

// Provides main with a Qt application and runs the slots. The moc include after it is needed
// because the class with Q_OBJECT is defined in a .cpp and not in a header.
QTEST_MAIN(EditorStateTest)
#include "editor_state_test.moc"
