// Real drags on an X display: the press and the first move go to the source widget, which
// starts the platform drag; the moves and the release that follow run inside the drag's
// own event loop and reach the canvas through the platform's drag and drop, as a user's
// pointer would.

#include "ui/editor/editor_screen.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"
#include "ui/editor/open_editor_screen.h"

#include "domain/actions/smart_key_action.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_action_editor.h"

#include <QCursor>
#include <QDrag>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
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

// A point `columns` x `rows` cells from the canvas's top-left corner, in canvas coordinates.
QPointF inCells(ui::EditorCanvas *canvas, qreal columns, qreal rows)
{
    const QSizeF cell = canvas->cellSize();
    return QPointF(columns * cell.width(), rows * cell.height());
}

// What the running drag carried when the pointer went on.
struct SeenDrag
{
    bool started = false;
    QPoint hotSpot;
    QSizeF pixmapSize;
};

} // namespace

class EditorDragTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LinkedPhone> m_idle;

    std::unique_ptr<ui::EditorScreen> openScreen(std::optional<domain::LayerDefinition> layer)
    {
        return testing::openEditorScreen(*m_idle->layers, std::move(layer), true);
    }

    // Presses at `press` in `source` and moves the pointer by `firstMove`, which starts the
    // drag. Inside the drag, `dropAt` gets the running QDrag and answers where the pointer
    // goes (window coordinates); it moves there and releases.
    SeenDrag dragFrom(QWidget *source, QPoint press, QPoint firstMove, const std::function<QPoint(const QDrag &)> &dropAt)
    {
        QWidget *top = source->window();
        QWindow *window = top->windowHandle();
        const QPoint pressInWindow = source->mapTo(top, press);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, pressInWindow);

        SeenDrag seen;
        QTimer::singleShot(0, this, [&] {
            QPoint target = pressInWindow;
            if (QDrag *drag = source->findChild<QDrag *>()) {
                seen.started = true;
                seen.hotSpot = drag->hotSpot();
                seen.pixmapSize = drag->pixmap().deviceIndependentSize();
                target = dropAt(*drag);
            }
            // The drag answers each changed position: one move beside the target, then on it.
            QTest::mouseMove(window, target + QPoint(4, 4));
            QTest::mouseMove(window, target);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, target);
        });
        // Returns once the drag has ended.
        QTest::mouseMove(window, pressInWindow + firstMove);
        QCoreApplication::processEvents();
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (run under xvfb-run)");
        // The platform drag reports its first position where the display's pointer is. It
        // rests outside the 1200 x 800 editor windows at the top-left corner, so that no
        // real pointer motion reaches them while the test moves the drag.
        const QRect display = QGuiApplication::primaryScreen()->geometry();
        if (display.width() < 1240 || display.height() < 840)
            QSKIP("needs a display of at least 1240 x 840");
        const QPoint away = display.bottomRight() - QPoint(8, 8);
        QCursor::setPos(away);
        QTRY_COMPARE(QCursor::pos(), away);
        m_idle = std::make_unique<LinkedPhone>(false);
    }

    // The chip stays under the pointer wherever the entry was grabbed, and the widget lands
    // by the chip's top-left corner.
    void paletteEntryDraggedOntoTheCanvas_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<bool>("grabRightSide"); // else 8 units from the left end
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // A new widget is centred on the grid corner nearest the chip's corner: a 1 x 1 key
        // takes the cell below and right of it, a 2 x 2 D-pad the four cells around it.
        QTest::newRow("Key grabbed on its right side") << LayerWidgetType::key << true << 2 << 1;
        QTest::newRow("D-pad grabbed on its right side") << LayerWidgetType::dpad << true << 1 << 0;
        QTest::newRow("Key grabbed near its left end") << LayerWidgetType::key << false << 2 << 1;
    }
    void paletteEntryDraggedOntoTheCanvas()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(bool, grabRightSide);
        QFETCH(int, column);
        QFETCH(int, row);
        const auto screen = openScreen(std::nullopt);
        QVERIFY(screen);
        ui::EditorCanvas *canvas = screen->canvas();
        ui::PaletteEntry *entry = screen->palettePane()->entry(type);
        const QPoint press(grabRightSide ? entry->width() - 6 : 8, entry->height() / 2);

        const SeenDrag seen = dragFrom(entry, press, QPoint(-16, 0), [&](const QDrag &drag) {
            // The chip's corner a little way into cell (2, 1).
            const QPointF corner = inCells(canvas, 2, 1) + QPointF(6, 6);
            return canvas->mapTo(screen.get(), corner.toPoint() + drag.hotSpot());
        });
        QVERIFY(seen.started);
        QVERIFY2(seen.hotSpot.x() >= 0 && seen.hotSpot.x() < seen.pixmapSize.width() && seen.hotSpot.y() >= 0
                     && seen.hotSpot.y() < seen.pixmapSize.height(),
                 qPrintable(QStringLiteral("hot spot (%1, %2) on a chip of %3 x %4")
                                .arg(seen.hotSpot.x())
                                .arg(seen.hotSpot.y())
                                .arg(seen.pixmapSize.width())
                                .arg(seen.pixmapSize.height())));
        QCOMPARE(seen.hotSpot.y(), press.y());

        QTRY_COMPARE(screen->state().document().keys().size(), size_t(1));
        const SmartKeyPtr added = screen->state().document().keys().front();
        QCOMPARE(added->type(), type);
        QCOMPARE(added->col(), std::optional<int64_t>(column));
        QCOMPARE(added->row(), std::optional<int64_t>(row));
        QVERIFY(!screen->state().interaction().hoverTarget());
    }

    // The pointer may run well into the next cell before the drag starts; the cell is
    // still held where it was pressed, and lands where its drag image is dropped.
    void cellDraggedAfterALongFirstMove_data()
    {
        QTest::addColumn<QPointF>("firstMove"); // in cells
        QTest::newRow("0.7 cell right") << QPointF(0.7, 0);
        QTest::newRow("0.9 cell down") << QPointF(0, 0.9);
        QTest::newRow("0.6 cell right and down") << QPointF(0.6, 0.6);
    }
    void cellDraggedAfterALongFirstMove()
    {
        QFETCH(QPointF, firstMove);
        const auto screen = openScreen(layerOf(4, 4, {fixedKey("A", 0, 0), fixedKey("B", 3, 3)}));
        QVERIFY(screen);
        ui::EditorCanvas *canvas = screen->canvas();
        const QPoint press = inCells(canvas, 0.5, 0.5).toPoint();
        const QPoint move = inCells(canvas, firstMove.x(), firstMove.y()).toPoint();

        const SeenDrag seen = dragFrom(canvas, press, move, [&](const QDrag &) {
            // Two cells right and one down from the press: the image moved by as much.
            return canvas->mapTo(screen.get(), press + inCells(canvas, 2, 1).toPoint());
        });
        QVERIFY(seen.started);
        QCOMPARE(seen.hotSpot, press); // A's box starts at the canvas's corner

        const auto &keys = screen->state().document().keys();
        QTRY_COMPARE(keys[0]->col(), std::optional<int64_t>(2));
        QCOMPARE(keys[0]->label(), std::string("A"));
        QCOMPARE(keys[0]->row(), std::optional<int64_t>(1));
        QCOMPARE(keys[1]->col(), std::optional<int64_t>(3));
        QCOMPARE(keys[1]->row(), std::optional<int64_t>(3));
        QVERIFY(!screen->state().interaction().grabOffset());
    }
};

QTEST_MAIN(EditorDragTest)
#include "editor_drag_x11_test.moc"
