// The main window's input notice and its fix dialog, fed from the input status.
#include "state/studio_fixture.h"

#include "ui/shell/input_notice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace zentile;
using testing::TestStudio;
using Kind = injector::InputStatus::Kind;

namespace {

// The notice as the shell makes it: the input status, and "Allow again" through the container.
std::unique_ptr<ui::InputNotice> makeNotice(state::StateContainer &state, QWidget *parent = nullptr)
{
    // The lambda holds the container by reference, so the container must outlive the notice. Each
    // test declares its TestStudio first, so it is destroyed last.
    return std::make_unique<ui::InputNotice>(state.inputStatusProvider(),
                                             [&state] { return state.requestAccessibilityAccess(); }, parent);
}

} // namespace

// QFETCH and addColumn carry Kind through Qt's meta-type system, which needs this declaration. It
// stands outside the anonymous namespace because the macro specializes a Qt template at global
// scope, and before the first use of Kind as a column.
Q_DECLARE_METATYPE(injector::InputStatus::Kind)

class InputNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must
    // be renamed together.
    void textAndFix_data();
    void textAndFix();
    void followsTheStatus();
    void buttonFollowsTheStatus_data();
    void buttonFollowsTheStatus();
    void fixDialogOverTheWindow();
};

void InputNoticeTest::textAndFix_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowAgain");
    QTest::newRow("unavailable") << Kind::Unavailable << QStringLiteral("unavailable")
                                 << QStringLiteral("Keystrokes are blocked: Zentile Studio can't reach your desktop's input")
                                 << false;
    QTest::newRow("XTest under Wayland") << Kind::Partial << QStringLiteral("xtest")
                                         << QStringLiteral("Keys reach only X11 apps on this Wayland desktop") << false;
    QTest::newRow("portal refused") << Kind::Refused << QStringLiteral("unavailable")
                                    << QStringLiteral("Input permission was refused") << true;
}

// Each row sets the status before the notice exists, so this covers the text a notice shows from
// the value it finds at construction. Changes made afterwards are covered by followsTheStatus.
void InputNoticeTest::textAndFix()
{
    QFETCH(Kind, kind);
    QFETCH(QString, backend);
    QFETCH(QString, text);
    QFETCH(bool, allowAgain);
    TestStudio studio;
    studio.state->inputStatusProvider().setValue(injector::InputStatus{kind, backend.toStdString(), {}});
    auto owned = makeNotice(*studio.state);
    ui::InputNotice &notice = *owned;
    notice.show();
    QCOMPARE(notice.text(), text);

    QTest::mouseClick(notice.fixButton(), Qt::LeftButton);
    // The notice has no parent here and is its own window, so a dialog parented to the window is
    // found among the notice's children.
    auto *dialog = notice.findChild<ui::InputFixDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The dialog offers one button or the other, and the absent one is a null pointer. The refused
    // row expects "Allow again" and no copy button; the other two rows expect the reverse.
    QCOMPARE(dialog->allowAgainButton() != nullptr, allowAgain);
    QCOMPARE(dialog->copyButton() != nullptr, !allowAgain);
    if (!allowAgain) {
        const auto labels = dialog->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts.append(label->text());
        // Joining the labels keeps the checks independent of which label holds a phrase, but a
        // phrase split across two labels would not match.
        const QString all = texts.join(QLatin1Char('\n'));
        // The trade-off, then the one command that installs the access.
        QVERIFY(all.contains(QStringLiteral("every program you run can then type and move the pointer")));
        QVERIFY(all.contains(QStringLiteral("Then log out and back in.")));
        QVERIFY(all.contains(ui::InputFixDialog::manualCommands()));
        QCOMPARE(ui::InputFixDialog::manualCommands(), QStringLiteral("sudo apt install zentile-studio-uinput"));
        QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), ui::InputFixDialog::manualCommands());
    }
    dialog->reject();
}

void InputNoticeTest::followsTheStatus()
{
    TestStudio studio;
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Partial, "xtest", {}});
    auto owned = makeNotice(*studio.state);
    ui::InputNotice &notice = *owned;
    QCOMPARE(notice.text(), QStringLiteral("Keys reach only X11 apps on this Wayland desktop"));
    // The text is compared straight after the change with no event loop in between, so a new
    // status has to show without waiting for a queued event.
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Refused, "unavailable", {}});
    QCOMPARE(notice.text(), QStringLiteral("Input permission was refused"));
    // No notice text for full reach.
    QVERIFY(state::inputNoticeText(injector::InputStatus{Kind::Full, "uinput", {}}).isEmpty());
    QVERIFY(state::inputNoticeText(injector::InputStatus{Kind::Full, "portal", {}}).isEmpty());
}

void InputNoticeTest::buttonFollowsTheStatus_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("button");
    // The empty button text is never compared, because the test reads the text only in rows that
    // expect a visible button.
    QTest::newRow("desktop asking: nothing to fix") << Kind::Waiting << QStringLiteral("portal") << false << QString();
    QTest::newRow("stopped: allow again at once") << Kind::Stopped << QStringLiteral("xtest") << true
                                                  << QStringLiteral("Allow again");
    QTest::newRow("Xwayland only") << Kind::Partial << QStringLiteral("xtest") << true << QStringLiteral("How to fix");
}

void InputNoticeTest::buttonFollowsTheStatus()
{
    QFETCH(Kind, kind);
    QFETCH(QString, backend);
    QFETCH(bool, visible);
    QFETCH(QString, button);
    TestStudio studio;
    // Starts on another status, so that the row's status is a change the notice follows.
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Unavailable, "unavailable", {}});
    auto owned = makeNotice(*studio.state);
    ui::InputNotice &notice = *owned;
    notice.show();
    studio.state->inputStatusProvider().setValue(injector::InputStatus{kind, backend.toStdString(), {}});
    // isVisible() is true only when the parents are shown too. Without the show() above, the
    // waiting row would pass whatever the notice did.
    QCOMPARE(notice.fixButton()->isVisible(), visible);
    if (visible)
        QCOMPARE(notice.fixButton()->text(), button);
    if (kind == Kind::Stopped) {
        // Allow again needs no dialog: one click asks the desktop again.
        QTest::mouseClick(notice.fixButton(), Qt::LeftButton);
        QVERIFY(!notice.findChild<ui::InputFixDialog *>());
        // The dialog could be parented to the notice or to its window, so both are searched.
        QVERIFY(!notice.window()->findChild<ui::InputFixDialog *>());
    }
}

void InputNoticeTest::fixDialogOverTheWindow()
{
    TestStudio studio;
    studio.state->inputStatusProvider().setValue(injector::InputStatus{Kind::Partial, "xtest", {}});
    QWidget window;
    // Away from the screen's edges, so that nothing pushes the dialog off the window's centre.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.resize(screen.width() * 3 / 4, screen.height() * 3 / 4);
    // move() places the top left corner, hence the subtraction of half the window. On a 1600x800
    // screen the window is 1200x600 and sits about 100 right and 50 below the centre, leaving some
    // 100 free at the right and 50 at the bottom. A dialog centred on the screen instead would
    // miss the 12 pixel tolerance below.
    window.move(screen.center() - window.rect().center() + QPoint(screen.width() / 16, screen.height() / 16));
    // The parent window deletes the notice, so the unique_ptr gives up ownership.
    auto *notice = makeNotice(*studio.state, &window).release();
    window.show();
    // Frame positions are compared below, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QDialog *dialog = notice->openFixDialog();
    QTRY_VERIFY(dialog->isVisible());
    // A child of the window itself: the desktop keeps it over the window (transient parent).
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY2(qAbs(dialog->frameGeometry().center().x() - window.frameGeometry().center().x()) <= 12,
             qPrintable(QStringLiteral("dialog at %1, window at %2").arg(dialog->frameGeometry().center().x())
                            .arg(window.frameGeometry().center().x())));
    QVERIFY(qAbs(dialog->frameGeometry().center().y() - window.frameGeometry().center().y()) <= 12);
    // The whole title fits its title bar, and every command is readable without scrolling.
    QVERIFY(dialog->width() >= dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) + 100);
    // The label is found by its object name, which the dialog must keep.
    auto *commands = dialog->findChild<QLabel *>(QStringLiteral("commands"));
    QVERIFY(commands);
    // A label narrower than its size hint would cut off or wrap the commands.
    QVERIFY(commands->width() >= commands->sizeHint().width());
    dialog->reject();
}

// Widgets and the clipboard need the application object this main creates. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InputNoticeTest)
#include "input_notice_test.moc"
