// The theme: the generated dark scheme of the seed, button kinds, transient notices.
#include "ui/theme/material_scheme.h"
#include "ui/theme/notice.h"
#include "ui/theme/palette.h"
#include "ui/theme/style_sheet.h"
#include "ui/theme/widget_factories.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace zentile;

// Applies the theme to the application once, then checks it from two sides: values read back from
// its API, such as scheme colours and button properties, and pixels of widgets that were really
// drawn. The pixel tests compare grey levels or whole images, so they hold for whatever way the
// style paints. Where a position comes from widget geometry, it is scaled by the image's device
// pixel ratio first.
class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void schemeIsTheSeedsDarkTonalSpot_data();
    void schemeIsTheSeedsDarkTonalSpot();
    void buttonKinds_data();
    void buttonKinds();
    void noticeGoesAwayAfterItsDuration();
    void noticeLeavesNoTrace();
    void disabledMenuEntryIsDimmer();
    void uncheckedIndicatorsShow_data();
    void uncheckedIndicatorsShow();
};

void ThemeTest::initTestCase()
{
    // Qt Test runs this before the other tests. Without it the widgets below would carry the
    // desktop's own style and the pixel checks would measure that.
    ui::Theme::apply(*qApp);
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor::fromRgba(0xFF121218u));
}

void ThemeTest::schemeIsTheSeedsDarkTonalSpot_data()
{
    QTest::addColumn<QColor>("actual");
    QTest::addColumn<QColor>("expected");
    // Each row carries the actual colour beside the expected one, so the test function needs no
    // lookup by name.
    const ui::ThemeColors &c = ui::Theme::colors();
    QTest::newRow("primary") << c.primary << QColor::fromRgba(0xFF82D3E1u);
    QTest::newRow("surface") << c.surface << QColor::fromRgba(0xFF0E1416u);
    QTest::newRow("primaryContainer") << c.primaryContainer << QColor::fromRgba(0xFF004F58u);
    QTest::newRow("screen background") << c.screenBackground << QColor::fromRgba(0xFF121218u);
    QTest::newRow("sidebar") << c.sidebarBackground << QColor::fromRgba(0xFF0B0B12u);
}

void ThemeTest::schemeIsTheSeedsDarkTonalSpot()
{
    QFETCH(QColor, actual);
    QFETCH(QColor, expected);
    // Compares the packed 8-bit values, because QColor's own equality also looks at how a colour
    // is stored.
    QCOMPARE(actual.rgba(), expected.rgba());
    QCOMPARE(ui::material_scheme::kSeed, 0xFF00E5FFu);
}

void ThemeTest::buttonKinds_data()
{
    QTest::addColumn<ui::ButtonKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textShown");
    QTest::newRow("filled") << ui::ButtonKind::Filled << QStringLiteral("New layer") << true;
    QTest::newRow("outlined") << ui::ButtonKind::Outlined << QStringLiteral("New QR code") << true;
    QTest::newRow("text") << ui::ButtonKind::Text << QStringLiteral("Back to layers") << true;
    // An icon button has no room for words, so its text has to survive as the tooltip.
    QTest::newRow("icon: text becomes the tooltip") << ui::ButtonKind::Icon << QStringLiteral("Refresh") << false;
}

void ThemeTest::buttonKinds()
{
    QFETCH(ui::ButtonKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, textShown);
    // The button has no parent to delete it, so the test owns it.
    std::unique_ptr<QPushButton> button(ui::Theme::makeButton(kind, text, 0xE514));
    QCOMPARE(ui::Theme::buttonKind(button.get()), kind);
    QCOMPARE(button->text(), textShown ? text : QString());
    QCOMPARE(button->toolTip(), textShown ? QString() : text);
    QVERIFY(!button->icon().isNull());
    // Filled buttons are drawn in the primary colour, the others on the background.
    button->resize(160, 40);
    const QImage image = button->grab().toImage();
    // Despite its name this is the middle of the top edge: x = 80, y = 2 at a pixel ratio of 1.
    // That spot lies above the label and icon and away from the rounded corners.
    const QColor corner = image.pixelColor(image.width() / 2, 2);
    if (kind == ui::ButtonKind::Filled)
        QCOMPARE(corner.rgb(), ui::Theme::colors().primary.rgb());
    else
        QVERIFY(corner.rgb() != ui::Theme::colors().primary.rgb());
}

void ThemeTest::noticeGoesAwayAfterItsDuration()
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // QPointer turns null when the widget is destroyed, so the last check proves that the notice
    // was deleted and not merely hidden.
    QPointer<QWidget> notice = ui::Theme::showNotice(&window, QStringLiteral("Layer pushed."), std::chrono::milliseconds(50));
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->parentWidget(), &window);
    // The notice has to end inside the window, or its lower part would be cut off.
    QVERIFY(notice->geometry().bottom() < window.height());
    QTRY_VERIFY(!notice);
}

// What the window shows after a notice went: the notice and its shadow leave nothing behind.
void ThemeTest::noticeLeavesNoTrace()
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Reads the screen instead of calling window.grab(), which would paint the widget afresh and
    // so hide any leftovers.
    const auto shown = [&window] {
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // Gives the first painting time to settle, since this picture is the reference for the final
    // comparison.
    QTest::qWait(50);
    const QImage before = shown();
    // Stays up longer than in the test above, so that the retried screen grabs have time to catch
    // it.
    QPointer<QWidget> notice = ui::Theme::showNotice(&window, QStringLiteral("Layer pushed."), std::chrono::milliseconds(150));
    QTRY_VERIFY(shown() != before); // drawn
    QTRY_VERIFY(!notice);
    // The notice being gone does not mean that its area has been repainted yet.
    QTest::qWait(50);
    QCOMPARE(shown(), before);
}

// A menu like the tray's: a disabled entry between enabled ones must look dimmer than they do,
// however the style draws disabled text (some etch it with a light shadow).
void ThemeTest::disabledMenuEntryIsDimmer()
{
    QMenu menu;
    QAction *show = menu.addAction(QStringLiteral("Show"));
    QAction *unlink = menu.addAction(QStringLiteral("Unlink"));
    QAction *quit = menu.addAction(QStringLiteral("Quit"));
    unlink->setEnabled(false);
    // The menu is never shown, so its style and size have to be settled by hand before the entries
    // have geometry worth reading.
    menu.ensurePolished();
    menu.adjustSize();
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    // The brightest text pixel of an entry, over the menu's own background.
    const auto brightest = [&](QAction *action) {
        // Action geometry is in logical units and the image in device pixels: at a ratio of 2, an
        // entry at (4, 30) starts at pixel (8, 60).
        const QRect area(menu.actionGeometry(action).topLeft() * ratio, menu.actionGeometry(action).size() * ratio);
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    // One unit inside the first entry's corner, clear of its text.
    const int background = qGray(image.pixel((menu.actionGeometry(show).topLeft() + QPoint(1, 1)) * ratio));
    // Takes the dimmer of the two enabled entries, so the disabled one has to stay below both.
    const int enabled = std::min(brightest(show), brightest(quit));
    const int disabled = brightest(unlink);
    // Makes sure first that enabled text was found at all. With a background of 25, enabled text
    // must exceed 85; if it reaches 200, the disabled entry must stay below 160.
    QVERIFY2(enabled > background + 60, qPrintable(QStringLiteral("enabled %1, background %2").arg(enabled).arg(background)));
    QVERIFY2(disabled < enabled - 40,
             qPrintable(QStringLiteral("disabled %1, enabled %2, background %3").arg(disabled).arg(enabled).arg(background)));
}

void ThemeTest::uncheckedIndicatorsShow_data()
{
    QTest::addColumn<bool>("radio");
    QTest::newRow("check box") << false;
    QTest::newRow("radio button") << true;
}

// An unchecked box ("Start at login") must stand out from the dark dialog behind it.
void ThemeTest::uncheckedIndicatorsShow()
{
    QFETCH(bool, radio);
    std::unique_ptr<QAbstractButton> button;
    if (radio)
        button = std::make_unique<QRadioButton>(QStringLiteral("Press the same key positions"));
    else
        button = std::make_unique<QCheckBox>(QStringLiteral("Start at login"));
    button->setChecked(false);
    button->adjustSize();
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    QStyleOptionButton option;
    option.initFrom(button.get());
    // Asks the style where it draws the indicator, so the label's bright text does not count
    // towards the result.
    const QRect indicator = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button.get());
    int brightest = 0;
    for (int y = int(indicator.top() * ratio); y <= int(indicator.bottom() * ratio); ++y)
        for (int x = int(indicator.left() * ratio); x <= int(indicator.right() * ratio); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    // The top-right pixel, away from the indicator and above the text, stands for the background.
    const int background = qGray(image.pixel(image.width() - 1, 0));
    // Over a background of 30, for instance, some pixel of the indicator has to be brighter than
    // 110.
    QVERIFY2(brightest > background + 80,
             qPrintable(QStringLiteral("indicator %1, background %2").arg(brightest).arg(background)));
    // Dialog buttons carry no stock icons of the desktop.
    QCOMPARE(qApp->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
}

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
