#include "ui/editor/editor_screen.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"
#include "ui/editor/open_editor_screen.h"

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "phone_sim/phone_simulator.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/display_text.h"
#include "ui/theme/elided_label.h"
#include "ui/theme/question_dialog.h"
#include "support/special_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QComboBox>
#include <QCoroTask>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using testing::LinkedPhone;
using testing::fixedKey;
using testing::layerOf;

Q_DECLARE_METATYPE(LayerWidgetType)

namespace {

// Delivers a whole drag to the canvas as the platform would: enter, moves, then a drop or
// a leave. Pointer positions are in canvas coordinates.
void dragOverCanvas(ui::EditorCanvas *canvas, const QMimeData &mime, const QList<QPointF> &pointer, bool drop)
{
    QDragEnterEvent enter(pointer.first().toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(enter.isAccepted());
    for (const QPointF &point : pointer) {
        QDragMoveEvent move(point.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QVERIFY(move.isAccepted());
    }
    if (drop) {
        QDropEvent event(pointer.last(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(canvas, &leave);
    }
}

QPointF cellCorner(ui::EditorCanvas *canvas, qreal columns, qreal rows)
{
    const QSizeF cell = canvas->cellSize();
    return QPointF(columns * cell.width(), rows * cell.height());
}

QPoint cellCentre(ui::EditorCanvas *canvas, int column, int row)
{
    return (cellCorner(canvas, column + 0.5, row + 0.5)).toPoint();
}

// How many pixels along the line from `from` to `to` (horizontal) have the accent colour.
int accentPixels(const QImage &image, QPoint from, int length)
{
    int count = 0;
    for (int x = from.x(); x < from.x() + length; ++x) {
        const QColor color = image.pixelColor(x, from.y());
        if (color.green() > 150 && color.blue() > 150 && color.red() < 90)
            ++count;
    }
    return count;
}

} // namespace

class EditorScreenTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LinkedPhone> m_idle;

    std::unique_ptr<ui::EditorScreen> openScreen(std::optional<domain::LayerDefinition> layer,
                                                 state::LayersController *layers = nullptr)
    {
        return testing::openEditorScreen(layers ? *layers : *m_idle->layers, std::move(layer));
    }

private Q_SLOTS:
    void initTestCase() { m_idle = std::make_unique<LinkedPhone>(false); }

    void opensInCreateMode()
    {
        const auto screen = openScreen(std::nullopt);
        QVERIFY(screen);
        QCOMPARE(screen->nameField()->text(), QStringLiteral("My Layer"));
        QCOMPARE(screen->nameField()->placeholderText(), QStringLiteral("Layer name"));
        QCOMPARE(screen->pushButton()->text(), QStringLiteral("Push to phone"));
        QVERIFY(screen->pushButton()->isEnabled());
        QVERIFY(screen->palettePane()->isVisible());
        QVERIFY(!screen->keyPanel());
        QCOMPARE(screen->layerHeader()->rowsSlider()->slider()->value(), 4);
        QCOMPARE(screen->layerHeader()->colsSlider()->slider()->value(), 4);
        // The canvas: at most 720 wide less the margins, the area's height less the margins.
        QCOMPARE(screen->canvas()->width(), 720 - 48);
        QCOMPARE(screen->canvas()->height(), 800 - 56 - 48);
    }

    void nameFieldKeepsTwentyCharacters()
    {
        const auto screen = openScreen(std::nullopt);
        QLineEdit *name = screen->nameField();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghijklmnopqrst"));
        QCOMPARE(screen->state().document().name(), name->text());
    }

    void paletteDragOntoCanvas_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<bool>("grabRightEnd"); // else grabbed 10 units in
        QTest::addColumn<QPointF>("pointer");   // in cells, from the canvas's top-left corner
        QTest::addColumn<int>("column");        // -1: nothing added
        QTest::addColumn<int>("row");
        QTest::newRow("D-pad with its corner nearest (3, 3)") << LayerWidgetType::dpad << false << QPointF(2.9, 3.1) << 2
                                                              << 2;
        QTest::newRow("D-pad with its corner nearest (0, 0)") << LayerWidgetType::dpad << false << QPointF(0.3, 0.3) << 0
                                                              << 0;
        QTest::newRow("slider kept inside the grid") << LayerWidgetType::slider << false << QPointF(1.2, 3.9) << 1 << 2;
        QTest::newRow("Trackpad grabbed at its right end, pointer near the left edge")
            << LayerWidgetType::trackpad << true << QPointF(0.4, 1.0) << -1 << -1;
    }
    void paletteDragOntoCanvas()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(bool, grabRightEnd);
        QFETCH(QPointF, pointer);
        QFETCH(int, column);
        QFETCH(int, row);
        const auto screen = openScreen(std::nullopt);
        ui::EditorCanvas *canvas = screen->canvas();
        ui::PaletteEntry *entry = screen->palettePane()->entry(type);
        const QPointF grab(grabRightEnd ? entry->width() - 8 : 10, entry->height() / 2.0);
        const auto mime = ui::dragmime::forType(type, grab);
        const QPointF at = cellCorner(canvas, pointer.x(), pointer.y());
        dragOverCanvas(canvas, *mime, {at - QPointF(5, 5), at}, true);

        QVERIFY(!screen->state().interaction().hoverTarget());
        if (column < 0) {
            QVERIFY(screen->state().document().keys().empty());
            QVERIFY(!screen->keyPanel());
            return;
        }
        QCOMPARE(screen->state().document().keys().size(), size_t(1));
        const SmartKeyPtr added = screen->state().document().keys().front();
        QCOMPARE(added->type(), type);
        QCOMPARE(added->col(), std::optional<int64_t>(column));
        QCOMPARE(added->row(), std::optional<int64_t>(row));
        QVERIFY(screen->keyPanel());
        QCOMPARE(screen->keyPanel()->state().draft().type, type);
    }

    void dragLeavingTheCanvasClearsTheOutline()
    {
        const auto screen = openScreen(std::nullopt);
        const auto mime = ui::dragmime::forType(LayerWidgetType::key, QPointF(4, 4));
        const QPointF at = cellCorner(screen->canvas(), 1.1, 1.1);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen->canvas(), &enter);
        QVERIFY(screen->state().interaction().hoverTarget());
        QDragLeaveEvent leave;
        QApplication::sendEvent(screen->canvas(), &leave);
        QVERIFY(!screen->state().interaction().hoverTarget());
        QVERIFY(screen->state().document().keys().empty());
    }

    void foreignDragIsAcceptedAndIgnored()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}));
        const std::vector<SmartKeyPtr> keys = screen->state().document().keys();
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        dragOverCanvas(screen->canvas(), text, {cellCorner(screen->canvas(), 1, 1)}, true);
        QVERIFY(screen->state().document().keys() == keys);
    }

    void moveCellByDrag()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 2, 1)}));
        ui::EditorCanvas *canvas = screen->canvas();
        // Grabbed inside A; the drag reports its first move at A's own top-left corner.
        const QPointF grab = cellCorner(canvas, 0.6, 0.5);
        const auto mime = ui::dragmime::forIndex(0, grab);
        const QPointF target = cellCorner(canvas, 2.4, 1.3) + grab;
        dragOverCanvas(canvas, *mime, {grab, target}, false);
        // Left without a drop: nothing moved, the recorded offset stays for the same drag.
        QCOMPARE(screen->state().document().keys()[0]->col(), std::optional<int64_t>(0));
        QCOMPARE(screen->state().interaction().grabOffset(), ui::GrabOffset({0, 0}));

        dragOverCanvas(canvas, *mime, {target}, true);
        const auto &keys = screen->state().document().keys();
        QCOMPARE(keys[0]->label(), std::string("A"));
        QCOMPARE(keys[0]->col(), std::optional<int64_t>(2));
        QCOMPARE(keys[0]->row(), std::optional<int64_t>(1));
        // B was under the drop and of the same size: the two changed places.
        QCOMPARE(keys[1]->col(), std::optional<int64_t>(0));
        QCOMPARE(keys[1]->row(), std::optional<int64_t>(0));
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(0));
        QVERIFY(!screen->state().interaction().grabOffset());
        QCOMPARE(screen->keyPanel()->state().draft().label, QStringLiteral("A"));
    }

    void tapsSelectAndClear()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 3, 3)}));
        ui::EditorCanvas *canvas = screen->canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCorner(canvas, 3.5, 3.5).toPoint());
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(1));
        QVERIFY(screen->keyPanel());
        QVERIFY(screen->keyPanel()->isVisible());
        QCOMPARE(screen->keyPanel()->labelField()->text(), QStringLiteral("B"));
        QVERIFY(!screen->palettePane()->isVisible());

        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCorner(canvas, 1.5, 1.5).toPoint()); // empty slot
        QVERIFY(!screen->state().interaction().selection());
        QVERIFY(!screen->keyPanel());
        QVERIFY(screen->palettePane()->isVisible());

        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCorner(canvas, 0.5, 0.5).toPoint());
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(0));
        QWidget *area = canvas->parentWidget();
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 5)); // the margin around the canvas
        QVERIFY(!screen->state().interaction().selection());
    }

    // The key editor panel keeps its padding in the 300-unit side panel: no control is cut
    // off at the window's right edge, also with long key names and a scrolling body.
    void keyPanelFitsTheSidePanel_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<QString>("action"); // "keystroke", "macro" or "" (parameters)
        QTest::newRow("keystroke named by its usage") << LayerWidgetType::key << "keystroke";
        QTest::newRow("macro of three steps") << LayerWidgetType::toggle << "macro";
        QTest::newRow("slider parameters") << LayerWidgetType::slider << "";
    }
    void keyPanelFitsTheSidePanel()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(QString, action);
        SmartKey::Fields fields;
        fields.type = type;
        fields.label = "Wide";
        fields.colSpan = domain::defaultSpan(type).columns;
        fields.rowSpan = domain::defaultSpan(type).rows;
        fields.col = 0;
        fields.row = 0;
        if (action == QStringLiteral("keystroke")) {
            fields.action = std::make_shared<const domain::KeystrokeAction>(std::numeric_limits<int64_t>::min(), 0);
        } else if (action == QStringLiteral("macro")) {
            const domain::MacroStep step(domain::HidReport(1, {0x7FFF}), 40);
            fields.action = std::make_shared<const domain::MacroAction>(std::vector<domain::MacroStep>{step, step, step});
        }
        const auto screen = openScreen(layerOf(4, 4, {SmartKey::create(std::move(fields))}));
        screen->state().interaction().selectPlaced(screen->state().document().placed().front());
        ui::KeyEditorPanel *panel = screen->keyPanel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QCoreApplication::processEvents();
        auto *scroll = panel->findChild<QScrollArea *>();
        QVERIFY(scroll);
        const QRect viewport = scroll->viewport()->rect();
        int checked = 0;
        for (QWidget *control : scroll->widget()->findChildren<QWidget *>()) {
            if (!control->isVisible()
                || !(qobject_cast<QComboBox *>(control) || qobject_cast<QLineEdit *>(control)
                     || qobject_cast<QAbstractButton *>(control) || qobject_cast<QPlainTextEdit *>(control)))
                continue;
            const QRect box(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(box.left() >= 16 && box.right() < viewport.width() - 16,
                     qPrintable(QStringLiteral("%1 at x %2 to %3 in a viewport %4 wide")
                                    .arg(QString::fromLatin1(control->metaObject()->className()))
                                    .arg(box.left())
                                    .arg(box.right())
                                    .arg(viewport.width())));
            ++checked;
        }
        QVERIFY(checked > 5);
    }

    void panelActionsReachTheEditor()
    {
        const auto screen = openScreen(std::nullopt);
        screen->palettePane()->entry(LayerWidgetType::jogDial)->click();
        QCOMPARE(screen->state().document().keys().size(), size_t(1));
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Jog"));
        ui::KeyEditorPanel *panel = screen->keyPanel();
        QVERIFY(panel);
        panel->labelField()->selectAll();
        QTest::keyClicks(panel->labelField(), QStringLiteral("Volume"));
        panel->applyButton()->click();
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Volume"));
        QCOMPARE(screen->keyPanel(), panel); // same selection: the panel keeps its edits
        panel->deleteButton()->click();
        QVERIFY(screen->state().document().keys().empty());
        QVERIFY(!screen->keyPanel());
        QTRY_VERIFY(screen->palettePane()->isVisible());

        screen->palettePane()->entry(LayerWidgetType::key)->click();
        QVERIFY(screen->keyPanel());
        screen->keyPanel()->closeButton()->click();
        QVERIFY(!screen->state().interaction().selection());
        QCOMPARE(screen->state().document().keys().size(), size_t(1));
    }

    void gridSliders_data()
    {
        QTest::addColumn<bool>("rowsSlider");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("rows down to 2") << true << 2 << 2 << 4;
        QTest::newRow("cols up to 8") << false << 8 << 4 << 8;
        QTest::newRow("rows never below 1") << true << 0 << 1 << 4;
        QTest::newRow("cols never above 8") << false << 12 << 4 << 8;
    }
    void gridSliders()
    {
        QFETCH(bool, rowsSlider);
        QFETCH(int, set);
        QFETCH(int, rows);
        QFETCH(int, cols);
        const auto screen = openScreen(std::nullopt);
        ui::LayerHeader *header = screen->layerHeader();
        (rowsSlider ? header->rowsSlider() : header->colsSlider())->slider()->setValue(set);
        QCOMPARE(screen->state().document().rows(), rows);
        QCOMPARE(screen->state().document().cols(), cols);
        QCOMPARE(header->rowsSlider()->valueLabel()->text(), QString::number(rows));
        QCOMPARE(header->colsSlider()->valueLabel()->text(), QString::number(cols));
    }

    void fullGridShowsNotice()
    {
        const auto screen = openScreen(layerOf(1, 1, {fixedKey("A", 0, 0)}));
        screen->palettePane()->entry(LayerWidgetType::key)->click();
        QFrame *notice = nullptr;
        QTRY_VERIFY((notice = screen->window()->findChild<QFrame *>(QStringLiteral("zentileNotice"))));
        QCOMPARE(notice->findChild<QLabel *>()->text(), QStringLiteral("Grid is full — remove a key first"));
        // The grid stays exactly as it was.
        QCOMPARE(screen->state().document().keys().size(), size_t(1));
        QVERIFY(!screen->state().interaction().selection());
    }

    void backClosesWithoutPushing()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}));
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        screen->backButton()->click();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), false);
    }

    void pushWithReplaceDialog_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("preset replaced") << "media" << "replace" << "Replace preset on phone?";
        QTest::newRow("preset kept by Cancel") << "media" << "cancel" << "Replace preset on phone?";
        QTest::newRow("custom layer replaced") << "custom_12" << "replace" << "Replace layer on phone?";
    }
    void pushWithReplaceDialog()
    {
        QFETCH(QString, id);
        QFETCH(QString, button);
        QFETCH(QString, title);
        LinkedPhone linked(true);
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}, id.toStdString()), linked.layers.get());
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        screen->pushButton()->click();
        QDialog *dialog = screen->replaceDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("replaceTitle"))->text(), title);
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("replaceBody"))->text().contains(QStringLiteral("\"Opened\"")));
        dialog->findChild<QPushButton *>(button)->click();

        if (button == QStringLiteral("cancel")) {
            QTRY_VERIFY(!screen->replaceDialog());
            QCOMPARE(closed.count(), 0);
            QVERIFY(screen->pushButton()->isEnabled());
            QCOMPARE(screen->pushButton()->text(), QStringLiteral("Push to phone"));
            QVERIFY(linked.commandNamesBeforeProbe().isEmpty());
            return;
        }
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), true);
        QCOMPARE(linked.commandNames(), QStringList({"putLayer", "setActiveLayer"}));
        QCOMPARE(linked.phone->activeLayerId(), id);
    }

    void closingWhileAskingSendsNothing()
    {
        LinkedPhone linked(true);
        auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}, "media"), linked.layers.get());
        screen->pushButton()->click();
        QVERIFY(screen->replaceDialog());
        screen.reset(); // the shell dropped the page while the question was open
        QVERIFY(linked.commandNamesBeforeProbe().isEmpty());
    }

    void pushShowsProgressThenCloses()
    {
        LinkedPhone linked(true);
        linked.phone->setReplyDelay(std::chrono::milliseconds(150));
        const auto screen = openScreen(std::nullopt, linked.layers.get());
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        screen->pushButton()->click();
        QVERIFY(!screen->replaceDialog()); // create mode asks nothing
        QCOMPARE(screen->pushButton()->text(), QStringLiteral("Pushing…"));
        QVERIFY(!screen->pushButton()->isEnabled());
        screen->pushButton()->click(); // disabled: no second push
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), true);
        QCOMPARE(linked.commandNames(), QStringList({"putLayer", "setActiveLayer"}));
    }

    void pushFailureKeepsTheScreenOpen()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}, "custom_9"));
        screen->state().push().setReplaceConfirmer([](ui::ReplaceDialogTexts) -> QCoro::Task<bool> { co_return true; });
        const std::vector<SmartKeyPtr> keys = screen->state().document().keys();
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        QSignalSpy failed(&screen->state().push(), &ui::EditorPush::pushFailed);
        screen->pushButton()->click(); // no phone linked
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(closed.count(), 0);
        QVERIFY(screen->pushButton()->isEnabled());
        QCOMPARE(screen->pushButton()->text(), QStringLiteral("Push to phone"));
        QVERIFY(screen->state().document().keys() == keys);
    }

    void pendingPanelEditsAreApplied()
    {
        LinkedPhone linked(true);
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 1, 0)}), linked.layers.get());
        screen->state().push().setReplaceConfirmer([](ui::ReplaceDialogTexts) -> QCoro::Task<bool> { co_return true; });
        ui::EditorCanvas *canvas = screen->canvas();
        const auto retype = [&](const QString &text) {
            QVERIFY(screen->keyPanel());
            screen->keyPanel()->labelField()->selectAll();
            QTest::keyClicks(screen->keyPanel()->labelField(), text);
        };
        // Another selection.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCentre(canvas, 0, 0));
        retype(QStringLiteral("Lost"));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCentre(canvas, 1, 0));
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Lost"));
        QCOMPARE(screen->state().document().undoStack().count(), 1);
        // The panel's close button.
        retype(QStringLiteral("Two"));
        screen->keyPanel()->closeButton()->click();
        QCOMPARE(screen->state().document().keys()[1]->label(), std::string("Two"));
        // The push.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCentre(canvas, 0, 0));
        retype(QStringLiteral("Last"));
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        screen->pushButton()->click();
        QTRY_COMPARE(closed.count(), 1);
        const auto commands = linked.commands();
        QVERIFY(!commands.isEmpty());
        QVERIFY(QString::fromStdString(commands[0].dump()).contains(QStringLiteral("\"label\":\"Last\"")));
    }

    void leavingWithUnpushedChangesAsks()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}));
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        QVERIFY(!screen->unpushedMarker()->isVisible());
        screen->state().document().resize(3, 3);
        QVERIFY(screen->unpushedMarker()->isVisible());
        screen->backButton()->click();
        QTRY_VERIFY(screen->leaveDialog() && screen->leaveDialog()->isVisible());
        screen->leaveDialog()->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        QTRY_VERIFY(!screen->leaveDialog());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(screen->state().document().rows(), 3);
        // Undone back to what was opened: nothing to ask.
        screen->undoButton()->click();
        QVERIFY(!screen->unpushedMarker()->isVisible());
        screen->redoButton()->click();
        screen->backButton()->click();
        QTRY_VERIFY(screen->leaveDialog());
        screen->leaveDialog()->findChild<QPushButton *>(QStringLiteral("discard"))->click();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), false);
    }

    void widgetsThatDoNotFitAreCounted()
    {
        SmartKey::Fields pad;
        pad.type = LayerWidgetType::dpad;
        pad.colSpan = 2;
        pad.rowSpan = 2;
        pad.label = "Pad";
        pad.action = domain::NoopAction::instance();
        pad.col = 0;
        pad.row = 0;
        const auto floating = [](const std::string &label) {
            SmartKey::Fields fields = fixedKey(label, 0, 0)->fields();
            fields.col.reset();
            fields.row.reset();
            return SmartKey::create(std::move(fields));
        };
        const auto screen = openScreen(layerOf(2, 2, {SmartKey::create(std::move(pad)), floating("X"), floating("Y")}));
        QVERIFY(screen->unplacedButton()->isVisible());
        QCOMPARE(screen->unplacedButton()->text(), QStringLiteral("2 widgets don't fit the grid"));
        screen->state().document().resize(2, 4);
        QVERIFY(!screen->unplacedButton()->isVisible());
    }

    // Push in the question before leaving answers the replace question as well.
    void backThenPushAsksOnce()
    {
        LinkedPhone linked(true);
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}, "custom_4"), linked.layers.get());
        int replaceQuestions = 0;
        screen->state().push().setReplaceConfirmer([&](ui::ReplaceDialogTexts) -> QCoro::Task<bool> {
            ++replaceQuestions;
            co_return true;
        });
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        screen->state().document().resize(3, 3);
        screen->backButton()->click();
        QTRY_VERIFY(screen->leaveDialog() && screen->leaveDialog()->isVisible());
        const auto *dialog = dynamic_cast<ui::QuestionDialog *>(screen->leaveDialog());
        QVERIFY(dialog);
        const QLabel *body = dialog->bodyLabel();
        QVERIFY2(body->text().contains(QStringLiteral("This replaces \"Opened\" on the phone")), qPrintable(body->text()));
        screen->leaveDialog()->findChild<QPushButton *>(QStringLiteral("push"))->click();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.first().at(0).toBool(), true);
        QCOMPARE(replaceQuestions, 0);
        QCOMPARE(linked.commands().first()["definition"]["id"].get<std::string>(), std::string("custom_4"));
    }

    // A key dropped on a trackpad's corner of a full grid: the screen asks before the
    // trackpad leaves the grid.
    void dropPushingOffTheGridAsksOnScreen_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("move anyway") << "move";
        QTest::newRow("cancel") << "cancel";
    }
    void dropPushingOffTheGridAsksOnScreen()
    {
        QFETCH(QString, answer);
        SmartKey::Fields pad = fixedKey("Pad", 1, 0)->fields();
        pad.type = LayerWidgetType::trackpad;
        pad.colSpan = 2;
        pad.rowSpan = 2;
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0), SmartKey::create(std::move(pad)), fixedKey("B", 0, 1)}));
        const std::vector<SmartKeyPtr> before = screen->state().document().keys();
        ui::EditorCanvas *canvas = screen->canvas();
        const auto mime = ui::dragmime::forIndex(0, QPointF(0, 0));
        dragOverCanvas(canvas, *mime, {cellCorner(canvas, 0, 0), cellCorner(canvas, 1, 0)}, true);
        QTRY_VERIFY(screen->offGridDialog() && screen->offGridDialog()->isVisible());
        QVERIFY(screen->state().document().keys() == before); // nothing moved before the answer
        screen->offGridDialog()->findChild<QPushButton *>(answer)->click();
        QTRY_VERIFY(!screen->offGridDialog());
        if (answer == QStringLiteral("cancel")) {
            QVERIFY(screen->state().document().keys() == before);
            return;
        }
        QCOMPARE(screen->state().document().keys()[0]->col(), std::optional<int64_t>(1));
        QCOMPARE(screen->state().document().unplacedIndexes(), std::vector<int>({1}));
        QVERIFY(screen->unplacedButton()->isVisible());
    }

    void escapeInThePanelReturnsFocusToTheCanvas()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0)}));
        ui::EditorCanvas *canvas = screen->canvas();
        canvas->setFocus();
        QTRY_VERIFY(canvas->hasFocus());
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Return);
        QTRY_VERIFY(screen->keyPanel() && screen->keyPanel()->labelField()->hasFocus());
        QTest::keyClick(screen->keyPanel()->labelField(), Qt::Key_Escape);
        QVERIFY(!screen->state().interaction().selection());
        QTRY_VERIFY(canvas->hasFocus());
        QVERIFY(!screen->backButton()->hasFocus());
    }

    // The selected cell shows the panel's unapplied label with a dashed outline; Apply
    // makes it the widget's and the outline goes.
    void selectedCellPreviewsUnappliedEdits()
    {
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 2, 0)}));
        ui::EditorCanvas *canvas = screen->canvas();
        screen->state().interaction().selectIndex(0);
        ui::KeyEditorPanel *panel = screen->keyPanel();
        QVERIFY(panel);
        const QRectF box = canvas->boxOf(0, 0, 1, 1);
        // The dashed line runs in the gap between the cell and its box.
        const QPoint gapLine(int(box.left() + 20), int(box.top() + 1));
        const int gapLength = int(box.width() - 40);
        QCOMPARE(accentPixels(canvas->grab().toImage(), gapLine, gapLength), 0);

        panel->labelField()->selectAll();
        QTest::keyClicks(panel->labelField(), QStringLiteral("Hi"));
        QVERIFY(screen->state().interaction().selectionPreview());
        QCOMPARE(screen->state().interaction().selectionPreview()->label(), std::string("Hi"));
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("A")); // not applied
        QVERIFY(accentPixels(canvas->grab().toImage(), gapLine, gapLength) > 4);

        panel->applyButton()->click();
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Hi"));
        QVERIFY(!screen->state().interaction().selectionPreview());
        QCOMPARE(accentPixels(canvas->grab().toImage(), gapLine, gapLength), 0);

        // Typed again, then another cell selected: the edit is applied, no preview stays.
        QTest::keyClicks(panel->labelField(), QStringLiteral("!"));
        QVERIFY(screen->state().interaction().selectionPreview());
        screen->state().interaction().selectIndex(1);
        QVERIFY(!screen->state().interaction().selectionPreview());
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Hi!"));
    }

    void selectedLabelWidgetIsOutlined()
    {
        SmartKey::Fields fields;
        fields.type = LayerWidgetType::label;
        fields.label = "Title";
        fields.action = domain::NoopAction::instance();
        fields.col = 1;
        fields.row = 1;
        const auto screen = openScreen(layerOf(4, 4, {SmartKey::create(std::move(fields))}));
        ui::EditorCanvas *canvas = screen->canvas();
        const QRectF box = canvas->boxOf(1, 1, 1, 1);
        const QPoint edge(int(box.left() + 20), int(box.top() + ui::EditorCanvas::kCellInset + 1));
        const int length = int(box.width() - 40);
        QCOMPARE(accentPixels(canvas->grab().toImage(), edge, length), 0);
        screen->state().interaction().selectIndex(0);
        QVERIFY(accentPixels(canvas->grab().toImage(), edge, length) > length / 2);
    }

    void keyboard()
    {
        LinkedPhone linked(true);
        const auto screen =
            openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 1, 0), fixedKey("C", 0, 1)}, "custom_8"),
                       linked.layers.get());
        screen->state().push().setReplaceConfirmer([](ui::ReplaceDialogTexts) -> QCoro::Task<bool> { co_return true; });
        ui::EditorCanvas *canvas = screen->canvas();
        canvas->setFocus();
        QTRY_VERIFY(canvas->hasFocus());
        QTest::keyClick(canvas, Qt::Key_Right); // nothing selected: the first widget
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(0));
        QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(1));
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(screen->state().document().keys()[1]->col(), std::optional<int64_t>(2));
        QTest::keyClick(canvas, Qt::Key_Return);
        QTRY_VERIFY(screen->keyPanel() && screen->keyPanel()->labelField()->hasFocus());
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Escape);
        QVERIFY(!screen->state().interaction().selection());
        QTest::keyClick(canvas, Qt::Key_Down);
        QTest::keyClick(canvas, Qt::Key_Down);
        QCOMPARE(screen->state().interaction().selection(), std::optional<int>(2));
        QTest::keyClick(canvas, Qt::Key_Delete);
        QCOMPARE(int(screen->state().document().keys().size()), 2);
        // Undo and redo from the keyboard.
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 3);
        QTest::keyClick(canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 2);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 2);
        // The focus is drawn.
        const QImage focused = canvas->grab().toImage();
        screen->nameField()->setFocus();
        QTRY_VERIFY(!canvas->hasFocus());
        const QImage unfocused = canvas->grab().toImage();
        QVERIFY(focused.pixel(1, focused.height() / 2) != unfocused.pixel(1, unfocused.height() / 2));
        canvas->setFocus();
        QSignalSpy closed(screen.get(), &ui::EditorScreen::closed);
        QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(linked.commandNames(), QStringList({"putLayer", "setActiveLayer"}));
    }

    void clipboardShortcuts()
    {
        const auto screen = openScreen(layerOf(3, 1, {fixedKey("A", 0, 0)}));
        ui::EditorCanvas *canvas = screen->canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, cellCentre(canvas, 0, 0));
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY(domain::Json::parse(text.toStdString()) == screen->state().document().keys()[0]->toJson());
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(canvas, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 3);
        QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("{\"nope\": true}"));
        QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(int(screen->state().document().keys().size()), 2);
    }

    void exportAndImport()
    {
        QTemporaryDir dir;
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3"));
        const QString path = dir.filePath(QStringLiteral("layer.json"));
        QVERIFY(!screen->exportTo(path));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QCOMPARE(bytes.toStdString(), screen->state().document().definitionFor("custom_3", QStringLiteral("Opened")).toJsonText());

        // A file that is no layer: a message naming the fault, nothing changed.
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        badFile.write(R"({"schemaVersion":2,"id":"x","displayName":"X","columns":"four","rows":2,"keys":[]})");
        badFile.close();
        const ui::EditorSnapshot before = screen->state().document().snapshot();
        const std::optional<QString> error = screen->importFrom(bad);
        QVERIFY(error);
        QVERIFY2(error->contains(QStringLiteral("columns")), qPrintable(*error));
        QVERIFY(screen->state().document().snapshot() == before);
        QVERIFY(screen->importFrom(dir.filePath(QStringLiteral("missing.json"))));

        // A layer file replaces the content of the layer being edited, which stays the target.
        domain::LayerDefinition other = layerOf(5, 1, {fixedKey("Z", 4, 0)}, "custom_77");
        other.displayName = "Shared";
        QFile good(dir.filePath(QStringLiteral("good.json")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write(QByteArray::fromStdString(other.toJsonText()));
        good.close();
        QVERIFY(!screen->importFrom(good.fileName()));
        QCOMPARE(screen->state().document().name(), QStringLiteral("Shared"));
        QCOMPARE(screen->nameField()->text(), QStringLiteral("Shared"));
        QCOMPARE(screen->state().document().cols(), 5);
        QCOMPARE(screen->state().document().keys()[0]->label(), std::string("Z"));
        QCOMPARE(screen->state().document().openedLayer()->id, std::string("custom_3"));
        QVERIFY(screen->state().document().hasUnpushedChanges());
        QVERIFY(screen->importedFromLabel()->isVisible());
        QCOMPARE(screen->importedFromLabel()->text(), QStringLiteral("Imported from good.json"));
        screen->undoButton()->click();
        QCOMPARE(screen->nameField()->text(), QStringLiteral("Opened"));
        QVERIFY(!screen->importedFromLabel()->isVisible());
    }

    // Files the phone could not take are refused with the reason named; nothing changes.
    void importRefusesWhatThePhoneCannotTake_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const auto layerText = [](int cols, int rows, int keys) {
            std::vector<SmartKeyPtr> list;
            for (int i = 0; i < keys; ++i)
                list.push_back(fixedKey("K", 0, 0));
            domain::LayerDefinition layer = layerOf(2, 2, std::move(list), "custom_8");
            domain::Json json = layer.toJson();
            json["columns"] = cols;
            json["rows"] = rows;
            return QByteArray::fromStdString(json.dump());
        };
        QByteArray padded = layerText(2, 2, 1);
        padded.append(QByteArray(1024 * 1024 + 1 - padded.size(), ' '));
        QTest::newRow("over 1 MiB") << padded << "big.json is too large to be a layer: the phone takes at most 1 MiB";
        QTest::newRow("more widgets than cells")
            << layerText(2, 1, 3) << "big.json holds 3 widgets, more than the 2 cells of its grid";
        QTest::newRow("grid of 99 x -3")
            << layerText(99, -3, 0) << "big.json has a grid of 99 \u00D7 -3: a layer has 1 to 8 columns and 1 to 8 rows";
        QTest::newRow("no columns") << layerText(0, 4, 0)
                                    << "big.json has a grid of 0 \u00D7 4: a layer has 1 to 8 columns and 1 to 8 rows";
        QTest::newRow("broken JSON") << QByteArray("{\n  \"id\": ,\n}")
                                     << "big.json is not a valid layer: the text is not valid JSON at line 2, column 9";
        QTest::newRow("a file of layers, one too big")
            << "{\"layers\": [" + layerText(2, 2, 1) + "," + layerText(1, 1, 2) + "]}"
            << "layer 2 of big.json holds 2 widgets, more than the 1 cells of its grid";
    }
    void importRefusesWhatThePhoneCannotTake()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("big.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3"));
        const ui::EditorSnapshot before = screen->state().document().snapshot();
        const std::optional<QString> error = screen->importFrom(file.fileName());
        QVERIFY(error);
        QCOMPARE(*error, reason);
        QVERIFY(screen->state().document().snapshot() == before);
        QCOMPARE(screen->state().document().undoStack().count(), 0);
    }

    // A file of the phone simulator's layers: the first into the editor, or all to the phone.
    void fileOfSeveralLayersAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("the first") << "first";
        QTest::newRow("all") << "all";
        QTest::newRow("cancel") << "cancel";
    }
    void fileOfSeveralLayersAsks()
    {
        QFETCH(QString, answer);
        LinkedPhone linked(true);
        const auto phoneLayers = linked.phone->layers().size();
        QTemporaryDir dir;
        domain::LayerDefinition first = layerOf(2, 1, {fixedKey("F", 0, 0)}, "custom_1", "First");
        domain::LayerDefinition second = layerOf(1, 1, {fixedKey("S", 0, 0)}, "demo", "Second");
        QFile file(dir.filePath(QStringLiteral("phone.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        domain::Json list = domain::Json::array({first.toJson(), second.toJson()});
        list[1]["custom"] = true;
        file.write(QByteArray::fromStdString(domain::Json{{"layers", list}}.dump()));
        file.close();
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3"), linked.layers.get());
        const ui::EditorSnapshot before = screen->state().document().snapshot();
        QVERIFY(!screen->importFrom(file.fileName()));
        QTRY_VERIFY(screen->layersDialog() && screen->layersDialog()->isVisible());
        screen->layersDialog()->findChild<QPushButton *>(answer)->click();
        QTRY_VERIFY(!screen->layersDialog());
        if (answer == QStringLiteral("first")) {
            QCOMPARE(screen->state().document().name(), QStringLiteral("First"));
            QCOMPARE(screen->state().document().importedFrom(), QStringLiteral("phone.json"));
            QCOMPARE(screen->state().document().openedLayer()->id, std::string("custom_3"));
            return;
        }
        QVERIFY(screen->state().document().snapshot() == before);
        if (answer == QStringLiteral("cancel")) {
            QCOMPARE(linked.phone->layers().size(), phoneLayers);
            return;
        }
        QTRY_VERIFY(!screen->state().push().isSaving());
        QCOMPARE(linked.phone->layers().size(), phoneLayers + 2);
        QStringList ids;
        for (const domain::Json &command : linked.commands()) {
            if (command["cmd"] == "putLayer")
                ids.append(QString::fromStdString(command["definition"]["id"].get<std::string>()));
        }
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] != ids[1]);
        for (const QString &id : ids)
            QVERIFY2(id.startsWith(QStringLiteral("custom_")) && id != QStringLiteral("custom_1"), qPrintable(id));
    }

    void importRefusesSpecialFiles_data()
    {
        testing::addSpecialFileRows();
    }

    void importRefusesSpecialFiles()
    {
        QFETCH(testing::SpecialFile, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.json"));
        ZENTILE_MAKE_SPECIAL_FILE(kind, path, ui::EditorDocument::kMaxLayerFileBytes);
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3"));
        const ui::EditorSnapshot before = screen->state().document().snapshot();
        QElapsedTimer clock;
        clock.start();
        // A FIFO would stall the studio for good; a device would fill its memory.
        const std::optional<QString> error = screen->importFrom(path);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(error);
        const QString expected = kind == testing::SpecialFile::OverCap ? QStringLiteral("is too large to be a layer: the phone takes at most 1 MiB")
                                                                       : QStringLiteral("is not a regular file");
        QVERIFY2(error->contains(expected), qPrintable(*error));
        QVERIFY(screen->state().document().snapshot() == before);
    }

    // Qt's file dialog, pointed at special files, must not read them to pick icons or kinds.
    void fileDialogsNeverReadSpecialFiles()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        ZENTILE_MAKE_SPECIAL_FILE(testing::SpecialFile::Fifo, fifo, 0);
        const auto screen = openScreen(layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3"));
        screen->importButton()->click();
        QTRY_VERIFY(screen->fileDialog());
        QFileIconProvider *icons = dynamic_cast<QFileIconProvider *>(screen->fileDialog()->iconProvider());
        QVERIFY(dynamic_cast<ui::FileIconsByName *>(icons));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!icons->icon(QFileInfo(fifo)).isNull());
        QVERIFY(!icons->type(QFileInfo(fifo)).isEmpty());
        QVERIFY(!icons->type(QFileInfo(QStringLiteral("/proc/self/status"))).isEmpty());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        screen->fileDialog()->reject();
        QTRY_VERIFY(!screen->fileDialog());
    }

    void longNameIsShownShortAndKeptExact()
    {
        domain::LayerDefinition layer = layerOf(3, 2, {fixedKey("A", 0, 0)}, "custom_3");
        layer.displayName = std::string(1024 * 1024, 'n');
        const auto screen = openScreen(layer);
        QCOMPARE(screen->nameField()->text().size(), ui::kMaxDisplayCharacters);
        QVERIFY(screen->nameField()->text().endsWith(QChar(0x2026)));
        // Unedited, the name goes back exactly as it came.
        QCOMPARE(screen->state().document().name().size(), qsizetype(1024 * 1024));
        QCOMPARE(screen->state().document().definitionFor("custom_3", screen->state().document().name()).displayName, layer.displayName);
    }

    void paletteChipStaysUnderThePointer()
    {
        const auto screen = openScreen(std::nullopt);
        ui::PaletteEntry *entry = screen->palettePane()->entry(LayerWidgetType::key);
        const QSizeF chip = entry->chipImage().deviceIndependentSize();
        QVERIFY(entry->width() > chip.width() + 50);
        const QPointF hot = entry->chipHotSpot(QPointF(entry->width() - 4, 10));
        QVERIFY(hot.x() >= 0 && hot.x() < chip.width());
        QCOMPARE(hot.y(), 10.0);
        QCOMPARE(entry->chipHotSpot(QPointF(6, 8)), QPointF(6, 8));
    }

};

QTEST_MAIN(EditorScreenTest)
#include "editor_screen_test.moc"
