// The editor's colours as the themed application paints them: the theme is applied to the
// whole application first, as at start-up.

#include "ui/editor/editor_screen.h"

#include "ui/editor/layer_fixtures.h"
#include "ui/editor/linked_phone.h"
#include "ui/editor/open_editor_screen.h"

#include "domain/actions/smart_key_action.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/style_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;
using testing::LinkedPhone;
using testing::layerOf;

namespace {

// How far the brightest pixel of the button, drawn on the side panel's colour, lies above
// that colour.
int glyphContrast(QAbstractButton *button)
{
    // The same opaque colour that paletteBackgroundColour expects behind the palette. Because it
    // fills the image first, translucent parts of a disabled glyph blend with it as they would on
    // the panel.
    const QColor background = QColor::fromRgba(0xFF0B0B12);
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    button->render(&image);
    // The measure is one pixel, not an average, so a thin glyph counts as much as a bold one. The
    // background's own gray is (11*11 + 11*16 + 18*5) / 32 = 12, so a pure white pixel gives a
    // contrast of 243.
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    }
    return brightest - qGray(background.rgb());
}

} // namespace

class EditorThemeTest : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and made once in initTestCase. Screens are built on its layers, so it
    // has to outlive them; each test holds its screen in a local variable, which goes first.
    std::unique_ptr<LinkedPhone> m_idle;

    std::unique_ptr<ui::EditorScreen> openScreen(std::optional<domain::LayerDefinition> layer)
    {
        // Without a layer the tests get a screen to add widgets to; with one, its keys are there
        // to be selected.
        return testing::openEditorScreen(*m_idle->layers, std::move(layer));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first screen is made, so that each button measured here is
        // created under the theme. The application object exists by now, since QTEST_MAIN makes it
        // before running any slot.
        ui::Theme::apply(*qApp);
        m_idle = std::make_unique<LinkedPhone>(false);
    }

    // The palette area is painted in the side panel's own colour, around and below the
    // entries.
    void paletteBackgroundColour()
    {
        const auto screen = openScreen(std::nullopt);
        QVERIFY(screen);
        ui::PalettePane *palette = screen->palettePane();
        QTRY_VERIFY(palette->isVisible());
        const QImage image = screen->grab().toImage();
        const QRect area(palette->mapTo(screen.get(), QPoint(0, 0)), palette->size());
        const ui::PaletteEntry *last = palette->entry(LayerWidgetType::trackpad);
        // 80 units under the last entry's lower edge, where nothing but the palette's own area
        // should be painted. The next check makes sure that this point still lies inside the
        // palette.
        const int belowEntries = last->mapTo(screen.get(), QPoint(0, last->height())).y() + 80;
        QVERIFY(belowEntries < area.bottom() - 4);
        for (const QPoint point : {QPoint(area.left() + 6, area.top() + 6), QPoint(area.center().x(), area.bottom() - 4),
                                   QPoint(area.left() + 6, belowEntries)}) {
            // The points are in logical units but the grabbed image is in device pixels: at a
            // ratio of 2, the point (6, 6) is read at (12, 12).
            const QColor painted = image.pixelColor(point * image.devicePixelRatio());
            QVERIFY2(painted == QColor::fromRgba(0xFF0B0B12),
                     qPrintable(QStringLiteral("%1 at (%2, %3)").arg(painted.name(QColor::HexArgb)).arg(point.x()).arg(point.y())));
        }
    }

    // A lone step's remove button is disabled and drawn so: its glyph stands out from the
    // card far less than the glyph of an enabled remove button.
    void disabledRemoveStepLooksDisabled()
    {
        SmartKey::Fields fields;
        fields.label = "One step";
        fields.action = std::make_shared<const domain::MacroAction>(
            std::vector<domain::MacroStep>{domain::MacroStep(domain::HidReport(0, {4}), 40)});
        fields.col = 0;
        fields.row = 0;
        const auto screen = openScreen(layerOf(4, 4, {SmartKey::create(std::move(fields))}));
        QVERIFY(screen);
        screen->state().interaction().selectIndex(0);
        QVERIFY(screen->keyPanel());
        // Looks the buttons up afresh on each call, which the retrying QTRY_COMPARE relies on, and
        // leaves out hidden ones, which findChildren returns too.
        const auto removeButtons = [&] {
            QList<QPushButton *> visible;
            for (QPushButton *button : screen->keyPanel()->findChildren<QPushButton *>(QStringLiteral("removeStep"))) {
                if (button->isVisible())
                    visible.append(button);
            }
            return visible;
        };
        QTRY_COMPARE(removeButtons().size(), 1);
        QPushButton *lone = removeButtons().first();
        QVERIFY(!lone->isEnabled());
        // Measured before the step is added, since a second step enables the remove buttons.
        const int disabledContrast = glyphContrast(lone);

        screen->keyPanel()->findChild<QPushButton *>(QStringLiteral("addStep"))->click();
        QTRY_COMPARE(removeButtons().size(), 2);
        QPushButton *enabled = removeButtons().first();
        QVERIFY(enabled->isEnabled());
        const int enabledContrast = glyphContrast(enabled);
        // The lower bound of 60 keeps the ratio meaningful: two blank buttons would pass 0 * 2 <=
        // 0. With an enabled contrast of 100, the disabled one may reach 50 at most.
        QVERIFY2(enabledContrast >= 60 && disabledContrast * 2 <= enabledContrast,
                 qPrintable(QStringLiteral("enabled %1, disabled %2").arg(enabledContrast).arg(disabledContrast)));
    }

    // Redo with nothing to redo, beside an enabled Undo, looks disabled too.
    void disabledRedoLooksDisabled()
    {
        const auto screen = openScreen(std::nullopt);
        QVERIFY(screen);
        // Adding one widget gives Undo something to take back while Redo still has nothing.
        screen->palettePane()->entry(LayerWidgetType::key)->click();
        QVERIFY(screen->undoButton()->isEnabled());
        QVERIFY(!screen->redoButton()->isEnabled());
        const int enabledContrast = glyphContrast(screen->undoButton());
        const int disabledContrast = glyphContrast(screen->redoButton());
        QVERIFY2(enabledContrast >= 60 && disabledContrast * 2 <= enabledContrast,
                 qPrintable(QStringLiteral("undo %1, redo %2").arg(enabledContrast).arg(disabledContrast)));
    }
};

QTEST_MAIN(EditorThemeTest)
#include "editor_theme_test.moc"
