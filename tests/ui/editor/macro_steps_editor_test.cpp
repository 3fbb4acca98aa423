/*
 * Exercises the macro step editor through its cards: adding, removing, moving, dragging and
 * recording steps. Host owns a vector of drafts that the editor changes in place; a change that
 * needs a redraw runs Host's callback, which counts it and calls rebuild(), so cards come and go
 * while the drafts stay. Tests therefore act on a control, look the cards up again and compare
 * them or the drafts. MacroRecording is also fed directly with made-up times, and one test goes
 * through KeyEditorPanel to the JSON of the built action.
 */
#include "ui/editor/macro_steps_editor.h"

#include "domain/actions/smart_key_action.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/editor/swatch_row.h"
#include "ui/editor/widget_param_editors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zentile;
using ui::MacroStepDraft;

namespace {

// A host like the key editor panel: owns the drafts and redraws the editor on change.
struct Host
{
    // The editor works on this vector itself, so a click on addStep shows up here at once.
    // Declared before `editor`, it is destroyed after it.
    std::vector<MacroStepDraft> drafts;
    // Counts callback runs, which tells an edit that redraws (1 after adding a step) from one that
    // leaves the cards alone (0 after typing delays).
    int changes = 0;
    std::unique_ptr<ui::MacroStepsEditor> editor;

    explicit Host(std::vector<MacroStepDraft> initial)
        : drafts(std::move(initial))
    {
        // The callback uses `editor`, which stays null until make_unique returns, so it must not
        // fire during construction. It also captures `this`, so a Host has to stay where it was
        // built.
        editor = std::make_unique<ui::MacroStepsEditor>(drafts, [this] {
            ++changes;
            editor->rebuild();
        });
        // A null receiver covers all objects: widgets queued with deleteLater() during set-up go
        // now, without waiting for an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The cards on screen now (replaced cards are deleted later).
    QList<QWidget *> cards() const
    {
        // Without this flush, cards replaced by the last rebuild() could still be children of the
        // editor and be found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget *> result;
        // isHidden() is false for a child whose window was not shown yet, so cards count even in
        // tests that skip show(); isVisible() would find none there.
        for (QWidget *card : editor->findChildren<QWidget *>(QStringLiteral("macroStepCard"))) {
            if (!card->isHidden())
                result.append(card);
        }
        // Callers use the index as the step's position: cards()[2] is the card titled "Step 3".
        return result;
    }
    // Finds a control by type and object name within one card, since the names recur from card to
    // card. The result is null without a match, and it belongs to the card, so look it up again
    // after a rebuild.
    template<typename T>
    T *in(QWidget *card, const char *name) const
    {
        return card->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *addButton() const { return editor->findChild<QPushButton *>(QStringLiteral("addStep")); }
};

// Writes each step as key/modifiers/delay, so one comparison covers order and contents: key A with
// modifiers 1 and 10 ms gives "A/1/10".
QString stepsText(const std::vector<MacroStepDraft> &steps)
{
    QStringList texts;
    for (const MacroStepDraft &step : steps)
        texts.append(QStringLiteral("%1/%2/%3").arg(step.keyName).arg(step.modifiers).arg(step.delayMs));
    return texts.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs a slot once per row of its _data function. The slots share no fixture; each builds
// its own Host, panel or recording, so they can run in any order.
class MacroStepsEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Removing is blocked at one step, so a macro cannot be emptied from the cards. After a second
    // step is added, the first card's button has to be enabled too, not just the new one's.
    void removeEnabledOnlyWithTwoOrMore()
    {
        Host host({MacroStepDraft{}});
        QCOMPARE(host.cards().size(), 1);
        QVERIFY(!host.in<QPushButton>(host.cards()[0], "removeStep")->isEnabled());
        host.addButton()->click();
        const QList<QWidget *> cards = host.cards();
        QCOMPARE(cards.size(), 2);
        for (QWidget *card : cards)
            QVERIFY(host.in<QPushButton>(card, "removeStep")->isEnabled());
    }

    // The two steps at the start differ from the default in key, modifiers and delay, so a new
    // step copied from its neighbour (B, 2, 20) would fail the checks for Enter, 0 and 40.
    void addStepAppendsADefaultStep()
    {
        Host host({MacroStepDraft{QStringLiteral("A"), 1, 10}, MacroStepDraft{QStringLiteral("B"), 2, 20}});
        host.addButton()->click();
        QCOMPARE(host.changes, 1);
        QCOMPARE(host.drafts.size(), size_t(3));
        QWidget *third = host.cards()[2];
        QCOMPARE(host.in<QLabel>(third, "stepTitle")->text(), QStringLiteral("Step 3"));
        QCOMPARE(host.in<ui::KeyDropdown>(third, "stepKey")->currentName(), QStringLiteral("Enter"));
        QCOMPARE(host.in<ui::ModifierChips>(third, "stepModifiers")->modifiers(), int64_t(0));
        QCOMPARE(host.in<QLineEdit>(third, "stepDelay")->text(), QStringLiteral("40"));
    }

    // With the first of two steps gone, B's card is numbered "Step 1", keeps its own values and
    // has its remove button disabled again.
    void removingMovesLaterCardsUp()
    {
        Host host({MacroStepDraft{QStringLiteral("A"), 0, 10}, MacroStepDraft{QStringLiteral("B"), 4, 200}});
        host.in<QPushButton>(host.cards()[0], "removeStep")->click();
        const QList<QWidget *> cards = host.cards();
        QCOMPARE(cards.size(), 1);
        QCOMPARE(host.in<QLabel>(cards[0], "stepTitle")->text(), QStringLiteral("Step 1"));
        QCOMPARE(host.in<ui::KeyDropdown>(cards[0], "stepKey")->currentName(), QStringLiteral("B"));
        QCOMPARE(host.in<ui::ModifierChips>(cards[0], "stepModifiers")->modifiers(), int64_t(4));
        QCOMPARE(host.in<QLineEdit>(cards[0], "stepDelay")->text(), QStringLiteral("200"));
        QVERIFY(!host.in<QPushButton>(cards[0], "removeStep")->isEnabled());
    }

    // The two lists of a row run in parallel and need the same length. Text that is no integer
    // leaves the draft at its last value: from 40, "" keeps 40, "1" gives 1 and "15" gives 15.
    // Negative delays are taken as typed.
    void delayField_data()
    {
        QTest::addColumn<QStringList>("typed"); // texts set in turn ("" clears)
        QTest::addColumn<QList<int>>("delays"); // the draft's delay after each
        QTest::newRow("letters keep the last integer") << QStringList{"abc"} << QList<int>{40};
        QTest::newRow("cleared keeps the last integer") << QStringList{""} << QList<int>{40};
        QTest::newRow("zero") << QStringList{"0"} << QList<int>{0};
        QTest::newRow("negative") << QStringList{"-10"} << QList<int>{-10};
        QTest::newRow("typing 1 then 5 into an emptied field") << QStringList{"", "1", "15"} << QList<int>{40, 1, 15};
    }
    void delayField()
    {
        QFETCH(QStringList, typed);
        QFETCH(QList<int>, delays);
        Host host({MacroStepDraft{}});
        QLineEdit *delay = host.in<QLineEdit>(host.cards()[0], "stepDelay");
        for (int i = 0; i < typed.size(); ++i) {
            // setText() emits textChanged() but not textEdited(), so the draft has to follow the
            // former for this to work.
            delay->setText(typed[i]);
            QCOMPARE(host.drafts[0].delayMs, int64_t(delays[i]));
        }
        QCOMPARE(host.changes, 0); // delay edits need no redraw
    }

    // A macro without steps opens with one default step. Choosing Num 5 sets key code 93, Ctrl (1)
    // plus Shift (2) makes modifiers 3, and the untouched delay stays 40.
    void keyAndModifiersBuildTheStep()
    {
        domain::SmartKey::Fields fields;
        fields.label = "M";
        fields.action = std::make_shared<const domain::MacroAction>(std::vector<domain::MacroStep>{});
        ui::KeyEditorPanel panel(domain::SmartKey::create(std::move(fields)), {}, {}, {});
        QCOMPARE(panel.state().draft().steps.size(), size_t(1));
        ui::MacroStepsEditor *editor = panel.macroEditor();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Looks the card up afresh for each use, because an edit may replace it. findChild()
        // returns a single match, so the old card has to be deleted first or it could be the one
        // found.
        const auto card = [editor] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return editor->findChild<QWidget *>(QStringLiteral("macroStepCard"));
        };
        QComboBox *keys = card()->findChild<ui::KeyDropdown *>(QStringLiteral("stepKey"))->comboBox();
        const int num5 = keys->findText(QStringLiteral("Num 5"));
        keys->setCurrentIndex(num5);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand.
        Q_EMIT keys->activated(num5);
        card()->findChild<ui::ModifierChips *>(QStringLiteral("stepModifiers"))->chip(0)->click(); // Ctrl
        card()->findChild<ui::ModifierChips *>(QStringLiteral("stepModifiers"))->chip(1)->click(); // Shift
        QCOMPARE(card()->findChild<ui::KeyDropdown *>(QStringLiteral("stepKey"))->currentName(), QStringLiteral("Num 5"));
        // Compares the serialized text, so the order of the fields counts as well as their values.
        QCOMPARE(QString::fromStdString(panel.state()._buildAction()->toJson().dump()),
                 QStringLiteral(R"({"type":"macro","steps":[{"keyCode":93,"modifiers":3,"delayAfterMs":40}]})"));
    }

    // Alt+Up and Alt+Down on any control of a card move its step; focus goes with it.
    void altArrowsMoveTheStep()
    {
        Host host({MacroStepDraft{QStringLiteral("A"), 1, 10}, MacroStepDraft{QStringLiteral("B"), 2, 20},
                   MacroStepDraft{QStringLiteral("C"), 0, 30}});
        host.editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.editor.get()));
        // Without an active window, focusWidget() is null and the focus checks below could not
        // hold.
        QApplication::setActiveWindow(host.editor.get());
        QComboBox *keys = host.in<ui::KeyDropdown>(host.cards()[0], "stepKey")->comboBox();
        keys->setFocus(Qt::TabFocusReason);
        // QComboBox itself opens its list on Alt+Down, so the editor has to take the key first;
        // the picker() check below confirms that it did.
        QTest::keyClick(keys, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(stepsText(host.drafts), QStringLiteral("B/2/20 A/1/10 C/0/30"));
        QCOMPARE(host.changes, 1);
        QVERIFY(!host.in<ui::KeyDropdown>(host.cards()[0], "stepKey")->picker()); // no list opened
        QComboBox *moved = host.in<ui::KeyDropdown>(host.cards()[1], "stepKey")->comboBox();
        QCOMPARE(moved->currentText(), QStringLiteral("A"));
        // Polls, because focus may reach the moved card's control some time after the key press.
        QTRY_COMPARE(QApplication::focusWidget(), moved);
        QLineEdit *delay = host.in<QLineEdit>(host.cards()[1], "stepDelay");
        delay->setFocus(Qt::TabFocusReason);
        QTest::keyClick(delay, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(stepsText(host.drafts), QStringLiteral("B/2/20 C/0/30 A/1/10"));
        // A is already last, so the order stays: moving does not wrap round. The key goes to
        // whatever has focus, as an earlier move may have replaced the control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier); // at the end
        QCOMPARE(stepsText(host.drafts), QStringLiteral("B/2/20 C/0/30 A/1/10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(stepsText(host.drafts), QStringLiteral("A/1/10 B/2/20 C/0/30"));
        // Two moves up take A from position 2 to 0, and focus is still on its delay field, not on
        // the key list where the test began.
        QCOMPARE(QApplication::focusWidget(), host.in<QLineEdit>(host.cards()[0], "stepDelay"));
    }

    // The handle dragged onto another card puts the step there.
    void dragMovesTheStep_data()
    {
        // A drop moves the step and does not swap two: from 0 to 2, A B C becomes B C A, where a
        // swap would give C B A.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("steps");
        QTest::newRow("first to last") << 0 << 2 << "B/0/20 C/0/30 A/0/10";
        QTest::newRow("last to first") << 2 << 0 << "C/0/30 A/0/10 B/0/20";
        QTest::newRow("onto itself") << 1 << 1 << "A/0/10 B/0/20 C/0/30";
    }
    void dragMovesTheStep()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, steps);
        Host host({MacroStepDraft{QStringLiteral("A"), 0, 10}, MacroStepDraft{QStringLiteral("B"), 0, 20},
                   MacroStepDraft{QStringLiteral("C"), 0, 30}});
        // Shown first so that the layout has given the cards the positions the drag is worked out
        // from.
        host.editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.editor.get()));
        const QList<QWidget *> cards = host.cards();
        auto *handle = host.in<QPushButton>(cards[from], "dragStep");
        QVERIFY(handle);
        const QPoint grab = handle->rect().center();
        // The press, move and release all go to the handle, so the target card's centre is
        // converted to the handle's coordinates; it may lie far outside the handle.
        const QPoint target = handle->mapFrom(host.editor.get(), cards[to]->geometry().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QTest::mouseMove(handle, target);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
        QCOMPARE(stepsText(host.drafts), steps);
    }

    // Recorded presses become steps with their modifiers and the time to the next press.
    void recording_data()
    {
        QTest::addColumn<QList<QList<int>>>("presses"); // key, modifiers, at ms
        QTest::addColumn<QString>("steps");
        // The delay runs to the next press, 1123 - 1000 = 123 ms, and is rounded to 120. The last
        // step has no next press and gets the default 40.
        QTest::newRow("Ctrl+S, then Enter 123 ms later")
            << QList<QList<int>>{{Qt::Key_S, int(Qt::ControlModifier), 1000}, {Qt::Key_Return, 0, 1123}}
            << "S/1/120 Enter/0/40";
        // The modifiers of A add up as Ctrl 1, Shift 2 and Alt 4, which makes 7.
        QTest::newRow("modifier presses alone are no steps")
            << QList<QList<int>>{{Qt::Key_Control, int(Qt::ControlModifier), 0}, {Qt::Key_Shift, int(Qt::ShiftModifier), 5},
                                 {Qt::Key_A, int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier), 8}}
            << "A/7/40";
        // Presses at 0, 4, 19 and 19 ms are 4, 15 and 0 ms apart, which round to 0, 20 and 0.
        QTest::newRow("rounded to 10 ms")
            << QList<QList<int>>{{Qt::Key_F5, 0, 0}, {Qt::Key_1, 0, 4}, {Qt::Key_2, 0, 19}, {Qt::Key_3, 0, 19}}
            << "F5/0/0 1/0/20 2/0/0 3/0/40";
        // An exclamation mark is recorded as the 1 key with Shift (2). The Meta press at 30 makes
        // no step, so Num Enter's delay runs on to the arrow: 40 - 20 = 20 ms.
        QTest::newRow("keypad and shifted symbols")
            << QList<QList<int>>{{Qt::Key_5, int(Qt::KeypadModifier), 0}, {Qt::Key_Exclam, int(Qt::ShiftModifier), 10},
                                 {Qt::Key_Enter, int(Qt::KeypadModifier), 20}, {Qt::Key_Meta, int(Qt::MetaModifier), 30},
                                 {Qt::Key_Left, int(Qt::MetaModifier), 40}}
            << "Num 5/0/10 1/2/10 Num Enter/0/20 \u2190 Arrow/8/40";
        QTest::newRow("keys without a name are left out")
            << QList<QList<int>>{{Qt::Key_VolumeUp, 0, 0}, {Qt::Key_B, 0, 50}} << "B/0/40";
    }
    // The times are passed in, so rounding can be checked without waiting or a real clock.
    void recording()
    {
        QFETCH(QList<QList<int>>, presses);
        QFETCH(QString, steps);
        ui::MacroRecording recording;
        for (const QList<int> &press : presses)
            recording.keyPressed(press[0], Qt::KeyboardModifiers(press[1]), press[2]);
        QCOMPARE(stepsText(recording.steps()), steps);
    }

    // "Record" takes the keys pressed anywhere in the studio until Esc or Stop; the keys do
    // nothing else meanwhile.
    void recordButton_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("Esc") << true;
        QTest::newRow("Stop") << false;
    }
    // `elsewhere` is no child of the editor, so its keys can be recorded only if the editor sees
    // key events of other widgets too. Two drafts afterwards also show that Esc itself is not
    // recorded.
    void recordButton()
    {
        QFETCH(bool, byEsc);
        Host host({MacroStepDraft{}});
        QLineEdit elsewhere; // a field of the studio with focus
        QAbstractButton *record = host.editor->recordButton();
        QCOMPARE(record->text(), QStringLiteral("Record"));
        record->click();
        QVERIFY(host.editor->isRecording());
        QCOMPARE(record->text(), QStringLiteral("Stop"));
        QTest::keyClick(&elsewhere, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&elsewhere, Qt::Key_X);
        QCOMPARE(elsewhere.text(), QString()); // typed nowhere
        if (byEsc)
            QTest::keyClick(&elsewhere, Qt::Key_Escape);
        else
            record->click();
        QTRY_VERIFY(!host.editor->isRecording());
        QCOMPARE(record->text(), QStringLiteral("Record"));
        // The untouched default step gave way to the recording.
        QCOMPARE(host.drafts.size(), size_t(2));
        QCOMPARE(host.drafts[0].keyName, QStringLiteral("S"));
        QCOMPARE(host.drafts[0].modifiers, int64_t(1));
        QCOMPARE(host.drafts[1].keyName, QStringLiteral("X"));
        QCOMPARE(host.cards().size(), 2);
        QTest::keyClick(&elsewhere, Qt::Key_Y);
        QCOMPARE(elsewhere.text(), QStringLiteral("y")); // no longer recording

        // A second recording adds to the steps there are.
        record->click();
        // Tab would otherwise move the focus; here it is recorded like other keys and makes 2 + 1
        // = 3 steps.
        QTest::keyClick(&elsewhere, Qt::Key_Tab);
        record->click();
        QCOMPARE(host.drafts.size(), size_t(3));
        QCOMPARE(host.drafts[2].keyName, QStringLiteral("Tab"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MacroStepsEditorTest)
#include "macro_steps_editor_test.moc"
