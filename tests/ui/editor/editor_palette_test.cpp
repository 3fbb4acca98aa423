#include "ui/editor/editor_palette.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"
#include "ui/editor/open_editor_screen.h"

#include "ui/editor/editor_state.h"
#include "ui/editor/key_action_editor.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

using namespace zentile;
using testing::LinkedPhone;
using testing::fixedKey;
using testing::layerOf;

namespace {

// One wheel notch down over the middle of `widget`, delivered as the window system does: to
// the widget under the pointer, passed up to its parents while ignored (Qt passes on only
// wheel events that come from the window system).
void wheelDownOver(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel); // sendEvent would mark it as not from the window system
}

} // namespace

class EditorPaletteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_idle = std::make_unique<LinkedPhone>(false); }

    // The wheel over a grid size slider scrolls the side panel below it and leaves the grid
    // alone, unless the slider has keyboard focus.
    void wheelOverGridSlider_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("focused");
        QTest::newRow("rows") << true << false;
        QTest::newRow("cols") << false << false;
        QTest::newRow("rows, focused") << true << true;
    }
    void wheelOverGridSlider()
    {
        QFETCH(bool, rows);
        QFETCH(bool, focused);
        auto screen = testing::openEditorScreen(*m_idle->layers, layerOf(4, 4, {fixedKey("A", 0, 0)}));
        QVERIFY(screen);
        screen->resize(880, 600);
        screen->activateWindow();
        screen->state().interaction().selectIndex(0);
        QCoreApplication::processEvents();
        auto *panel = screen->findChild<ui::KeyEditorPanel *>();
        QVERIFY(panel);
        auto *area = panel->findChild<QScrollArea *>();
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0); // the panel scrolls at this size
        QSlider *slider = (rows ? screen->layerHeader()->rowsSlider() : screen->layerHeader()->colsSlider())->slider();
        if (focused) {
            QApplication::setActiveWindow(screen.get());
            slider->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(slider->hasFocus());
        }
        wheelDownOver(slider);
        if (focused) {
            QCOMPARE(screen->state().document().rows(), 3); // wheel down: one less
            QCOMPARE(area->verticalScrollBar()->value(), 0);
        } else {
            QCOMPARE(screen->state().document().rows(), 4);
            QCOMPARE(screen->state().document().cols(), 4);
            QVERIFY(area->verticalScrollBar()->value() > 0);
        }
    }

private:
    std::unique_ptr<LinkedPhone> m_idle;
};

QTEST_MAIN(EditorPaletteTest)
#include "editor_palette_test.moc"
