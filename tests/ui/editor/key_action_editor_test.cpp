/*
 * Tests the panel that edits one widget and the editing state behind it, mostly through tables
 * whose rows hold a widget, an edit and the expected result. A widget from keyWith goes into a
 * KeyEditorPanelState or a whole KeyEditorPanel, is changed through the draft or through the
 * panel's controls, and comes back from _build, where its JSON or single fields are compared.
 * Callbacks given to the panel record what Apply and the auto-commit hand out. Tests of focus,
 * scrolling and geometry show the panel first, because these need a window that is laid out and
 * exposed. The test class has no fields, so each test makes its own panel or state.
 */
#include "ui/editor/key_action_editor.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/editor/swatch_row.h"
#include "ui/editor/widget_param_editors.h"
#include "ui/theme/display_text.h"

#include "domain/actions/smart_key_action.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace zentile;
using domain::ActionKind;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using ui::KeyEditorPanelState;

using StateEdit = std::function<void(KeyEditorPanelState &)>;
// Test columns hold their values by meta type, and these declarations cover the column types that
// Qt does not define. An empty StateEdit means "no edit"; build() tests for it, since calling an
// empty std::function throws.
Q_DECLARE_METATYPE(StateEdit)
using PanelEdit = std::function<void(ui::KeyEditorPanel &)>;
// Rows are made before the panel exists, so a row carries what to do with a panel rather than a
// pointer into one.
Q_DECLARE_METATYPE(PanelEdit)
using BoxOf = std::function<QComboBox *(ui::KeyEditorPanel &)>;
// Finds the drop-down in whichever panel the test makes for the row.
Q_DECLARE_METATYPE(BoxOf)
using OptionalCode = std::optional<int64_t>;
// An OptionalCode column holds an icon code, where an empty optional stands for a widget without
// an icon.
Q_DECLARE_METATYPE(LayerWidgetType)
Q_DECLARE_METATYPE(OptionalCode)
Q_DECLARE_METATYPE(SmartKeyPtr)

namespace {

// Makes a widget that is valid for its type with as little as possible spelled out. The change
// callback runs last, just before the widget is created, so it can override any field set here,
// including the spans and the action.
SmartKeyPtr keyWith(domain::SmartKeyActionPtr action, LayerWidgetType type = LayerWidgetType::key,
                    const std::function<void(SmartKey::Fields &)> &change = {})
{
    SmartKey::Fields fields;
    fields.type = type;
    fields.label = "Key";
    // Starting from the type's default span keeps span corrections out of tests that are about
    // something else. A slider with row span 1, for instance, would be shown with 2.
    const domain::Span span = domain::defaultSpan(type);
    fields.colSpan = span.columns;
    fields.rowSpan = span.rows;
    fields.action = std::move(action);
    if (change)
        change(fields);
    return SmartKey::create(std::move(fields));
}

// The modifiers are a bit mask. The tests use 1 for Ctrl, 2 for Shift, 4 for Alt and 8 for Win, so
// 5 is Ctrl+Alt; higher bits belong to the right-hand keys.
domain::SmartKeyActionPtr keystroke(int64_t keyCode, int64_t modifiers)
{
    return std::make_shared<const domain::KeystrokeAction>(keyCode, modifiers);
}

// Each step is written as {usages, {modifiers, delay}}, so {{93}, {3, 10}} becomes usage 93 with
// modifiers 3 and a delay of 10. The usages may be empty, or hold several keys pressed at once.
domain::SmartKeyActionPtr macro(std::vector<std::pair<std::vector<int64_t>, std::pair<int64_t, int64_t>>> steps)
{
    std::vector<domain::MacroStep> built;
    for (auto &[usages, rest] : steps)
        built.emplace_back(domain::HidReport(rest.first, usages), rest.second);
    return std::make_shared<const domain::MacroAction>(std::move(built));
}

// Gives the action as compact JSON without blanks. Expected texts are compared as strings, so
// their members must stand in the order in which the action writes them.
QString actionJson(const SmartKeyPtr &key)
{
    return QString::fromStdString(key->action()->toJson().dump());
}

// The kind of a segment by the name the rows give it.
ActionKind actionKindNamed(const QString &name)
{
    if (name == QStringLiteral("text"))
        return ActionKind::text;
    if (name == QStringLiteral("macro"))
        return ActionKind::macro;
    if (name == QStringLiteral("media"))
        return ActionKind::consumer;
    // The rows use one more name, "keystroke", which ends up here.
    return ActionKind::keystroke;
}

// Puts the draft's steps into one comparable string, key/modifiers/delay for each: one step of Num
// 5 with modifiers 3 and delay 10 reads "Num 5/3/10". Steps are joined by a blank, and key names
// may hold blanks too, so the text is for comparing only, not for splitting.
QString stepsText(const KeyEditorPanelState &state)
{
    QStringList steps;
    for (const auto &draft : state.draft().steps)
        steps.append(QStringLiteral("%1/%2/%3").arg(draft.keyName).arg(draft.modifiers).arg(draft.delayMs));
    return steps.join(QLatin1Char(' '));
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row. The names and types in addColumn must
// match those in QFETCH, or the fetch fails at run time.
class KeyActionEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAction_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::addColumn<QString>("actionType");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("steps");
        // The last column is "Enter/0/40" in each row without macro steps of its own: the draft
        // holds one default step, so that the macro page has a card to show when it is opened.
        QTest::newRow("keystroke") << keyWith(keystroke(4, 5)) << "keystroke" << "A" << 5 << "" << "Enter/0/40";
        // A usage without a name in the catalog is shown by its number. The number in the name is
        // also what leads back to the usage when the widget is built.
        QTest::newRow("keystroke outside the catalog")
            << keyWith(keystroke(0x100, 0)) << "keystroke" << "Key 0x100" << 0 << "" << "Enter/0/40";
        QTest::newRow("text") << keyWith(std::make_shared<const domain::TextBlockAction>("=SUM("),
                                         LayerWidgetType::toggle)
                              << "text" << "" << 0 << "=SUM(" << "Enter/0/40";
        // Usage 93 has the name Num 5. A step without usages shows as usage 0, and the chord of 5
        // and 6 shows only its first key, B.
        QTest::newRow("macro") << keyWith(macro({{{93}, {3, 10}}, {{}, {1, 200}}, {{5, 6}, {0, 0}}})) << "macro"
                               << "" << 0 << "" << "Num 5/3/10 Key 0x0/1/200 B/0/0";
        // An empty macro gets the default step as well, though nothing is stored for it unless the
        // user edits.
        QTest::newRow("macro without steps")
            << keyWith(macro({})) << "macro" << "" << 0 << "" << "Enter/0/40";
        QTest::newRow("consumer key opens as media")
            << keyWith(std::make_shared<const domain::ConsumerKeyAction>(205)) << "media" << "" << 0 << ""
            << "Enter/0/40";
        // The key page opens with an empty name rather than some default key, so that a fresh
        // widget does not look as if it already sent something.
        QTest::newRow("no-op shows no key") << keyWith(domain::NoopAction::instance()) << "keystroke" << "" << 0 << ""
                                            << "Enter/0/40";
    }
    void loadsAction()
    {
        QFETCH(SmartKeyPtr, key);
        QFETCH(QString, actionType);
        QFETCH(QString, keyName);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, steps);
        // The state is checked on its own first, so a failure here lies in loading and not in the
        // widgets of the panel.
        const KeyEditorPanelState state(key);
        const ActionKind kind = actionKindNamed(actionType);
        QCOMPARE(state.draft().actionKind, kind);
        QCOMPARE(state.draft().keyName, keyName);
        QCOMPARE(state.draft().modifiers, int64_t(modifiers));
        QCOMPARE(state.draft().text, text);
        QCOMPARE(stepsText(state), steps);

        // The panel shows the loaded kind.
        ui::KeyEditorPanel panel(key, {}, {}, {});
        QVERIFY(panel.segment(kind)->isChecked());
        // The fields of pages that are not showing are checked too: a text row expects an empty
        // key name, and a keystroke row an empty text field.
        QCOMPARE(panel.keyDropdown()->currentName(), keyName);
        QCOMPARE(panel.textField()->toPlainText(), text);
    }

    // "Apply" results: an edit of the editing state, then the built widget.
    void build_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::addColumn<StateEdit>("edit");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        // Only the colour changes here, so the consumer usage has to come through the build
        // untouched.
        QTest::newRow("consumer key kept through another edit")
            << keyWith(std::make_shared<const domain::ConsumerKeyAction>(226))
            << StateEdit([](KeyEditorPanelState &s) { s.draft().backgroundColor = 0xFF242830; })
            << R"({"type":"consumer","usageId":226})" << "Key";
        // 0xE9 is the 233 in the expected JSON. Setting the kind and a usage other than the
        // default is enough; no explicit mark of an edit is needed.
        QTest::newRow("media key picked")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) {
                   s.draft().actionKind = ActionKind::consumer;
                   s.draft().mediaUsage = 0xE9;
               })
            << R"({"type":"consumer","usageId":233})" << "Key";
        // Modifiers without a key do not make a keystroke: as long as the key name is empty, the
        // action remains a no-op.
        QTest::newRow("new key stays a no-op until a key is chosen")
            << keyWith(domain::NoopAction::instance()) << StateEdit([](KeyEditorPanelState &s) { s.draft().modifiers = 1; })
            << R"({"type":"noop"})" << "Key";
        // The name A resolves to usage 4, and the modifiers stay at the draft's 0.
        QTest::newRow("new key with a key chosen")
            << keyWith(domain::NoopAction::instance())
            << StateEdit([](KeyEditorPanelState &s) { s.draft().keyName = QStringLiteral("A"); })
            << R"({"type":"keystroke","keyCode":4,"modifiers":0})" << "Key";
        // Loaded as "Key 0x100" and written back as 256, the same number in decimal. The empty
        // edit shows that loading and building alone lose nothing.
        QTest::newRow("usage without a catalog name survives")
            << keyWith(keystroke(0x100, 2)) << StateEdit() << R"({"type":"keystroke","keyCode":256,"modifiers":2})"
            << "Key";
        // This holds for a label that was emptied by an edit. A label that was already empty when
        // loaded stays empty, as applyWithoutEditChangesNothing checks.
        QTest::newRow("empty label becomes ?")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) { s.draft().label.clear(); })
            << R"({"type":"keystroke","keyCode":4,"modifiers":0})" << "?";
        // The label is not trimmed before the test for emptiness, so a single blank counts as text
        // and is not replaced by "?".
        QTest::newRow("label of one blank is kept")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) { s.draft().label = QStringLiteral(" "); })
            << R"({"type":"keystroke","keyCode":4,"modifiers":0})" << " ";
        // Each page keeps its fields while another one is showing, so switching away and back
        // brings the text along.
        QTest::newRow("text on a toggle, after switching segments")
            << keyWith(std::make_shared<const domain::TextBlockAction>("hello"), LayerWidgetType::toggle)
            << StateEdit([](KeyEditorPanelState &s) {
                   s.draft().actionKind = ActionKind::keystroke;
                   s.draft().actionKind = ActionKind::text;
               })
            << R"({"type":"text","text":"hello"})" << "Key";
        // In the end the draft looks just like a text page that was opened and never touched. Only
        // markActionEdited tells the two apart; without it the keystroke would be kept.
        QTest::newRow("empty text is stored once edited")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) {
                   s.draft().actionKind = ActionKind::text;
                   s.draft().text = QStringLiteral("x");
                   s.draft().text.clear();
                   s.markActionEdited();
               })
            << R"({"type":"text","text":""})" << "Key";
        // 205 is the usage the media page starts with. Choosing the value that is already shown
        // changes no field, so the mark is what makes it an edit.
        QTest::newRow("default media key picked")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) {
                   s.draft().actionKind = ActionKind::consumer;
                   s.markActionEdited();
               })
            << R"({"type":"consumer","usageId":205})" << "Key";
        // The first step's usage 0 has no name in the catalog and still goes back as 0, with its
        // modifiers 1 and delay 15. In the second step only the key is replaced, 30 by 93, and the
        // delay of 40 stays.
        QTest::newRow("macro steps, unnamed usage kept")
            << keyWith(macro({{{0}, {1, 15}}, {{30}, {0, 40}}}))
            << StateEdit([](KeyEditorPanelState &s) { s.draft().steps[1].keyName = QStringLiteral("Num 5"); })
            << R"({"type":"macro","steps":[{"keyCode":0,"modifiers":1,"delayAfterMs":15},{"keyCode":93,"modifiers":0,"delayAfterMs":40}]})"
            << "Key";
        // The same rule for steps: the visit to the text page leaves them, and the loaded macro
        // comes back with modifiers 2 and delay 5.
        QTest::newRow("macro kept while another segment is shown")
            << keyWith(macro({{{4}, {2, 5}}}))
            << StateEdit([](KeyEditorPanelState &s) {
                   s.draft().actionKind = ActionKind::text;
                   s.draft().actionKind = ActionKind::macro;
               })
            << R"({"type":"macro","steps":[{"keyCode":4,"modifiers":2,"delayAfterMs":5}]})" << "Key";
        // The panel hides the action section for a label, but the action is still part of the
        // widget and must survive Apply.
        QTest::newRow("label widget keeps the action it came with")
            << keyWith(keystroke(4, 0), LayerWidgetType::label) << StateEdit()
            << R"({"type":"keystroke","keyCode":4,"modifiers":0})" << "Key";
        QTest::newRow("slider keeps the action it came with")
            << keyWith(keystroke(4, 0), LayerWidgetType::slider) << StateEdit()
            << R"({"type":"keystroke","keyCode":4,"modifiers":0})" << "Key";
        // Unlike a slider that was loaded with an action, a key turned into a D-pad gives its
        // keystroke up: the change of type replaces the action with a no-op.
        QTest::newRow("key changed to a D-pad")
            << keyWith(keystroke(4, 0)) << StateEdit([](KeyEditorPanelState &s) { s.setType(LayerWidgetType::dpad); })
            << R"({"type":"noop"})" << "Key";
    }
    void build()
    {
        QFETCH(SmartKeyPtr, key);
        QFETCH(StateEdit, edit);
        QFETCH(QString, action);
        QFETCH(QString, label);
        KeyEditorPanelState state(key);
        if (edit)
            edit(state);
        const SmartKeyPtr built = state._build();
        QCOMPARE(actionJson(built), action);
        QCOMPARE(QString::fromStdString(built->label()), label);
        // The build hands out a new widget even for rows without an edit. Comparing the two
        // pointers therefore says nothing about changes; hasPendingEdits is there for that.
        QVERIFY(built != key);
    }

    void buildKeepsWhatThePanelDoesNotEdit()
    {
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key, [](SmartKey::Fields &f) {
            f.subLabel = "second";
            f.col = 3;
            f.row = 1;
            f.backgroundColorValue = 0xFF0B0B12; // none of the swatches
            f.labelColorValue = 0xFF00E5FF;
            f.icon = 0xE4CB;
        });
        KeyEditorPanelState state(key);
        // Only the two spans are edited. Whatever else is checked below has to come from the
        // loaded widget, including the sub-label and a colour that no swatch can show.
        state.draft().colSpan = 3;
        state.draft().rowSpan = 2;
        const SmartKeyPtr built = state._build();
        QCOMPARE(built->subLabel(), std::optional<std::string>("second"));
        QCOMPARE(built->col(), std::optional<int64_t>(3));
        QCOMPARE(built->row(), std::optional<int64_t>(1));
        QCOMPARE(built->backgroundColorValue(), std::optional<int64_t>(0xFF0B0B12));
        QCOMPARE(built->labelColorValue(), std::optional<int64_t>(0xFF00E5FF));
        QCOMPARE(built->icon(), std::optional<int64_t>(0xE4CB));
        QCOMPARE(built->colSpan(), int64_t(3));
        QCOMPARE(built->rowSpan(), int64_t(2));

        // A move in the editor hands over the moved key: its place is what Apply keeps.
        state.setSmartKey(key->withPosition(0, 2));
        // The place is taken from the widget handed over last, not from the one the state was made
        // with, which stood at column 3, row 1. Otherwise Apply would move the widget back.
        QCOMPARE(state._build()->col(), std::optional<int64_t>(0));
        QCOMPARE(state._build()->row(), std::optional<int64_t>(2));

        state.draft().backgroundColor.reset(); // "Theme default"
        // No colour value at all is how "Theme default" is stored, so resetting the draft must
        // also remove the colour that was loaded, rather than fall back to it.
        QVERIFY(!state._build()->backgroundColorValue());
        QVERIFY(state._build()->toJson()["backgroundColorValue"].is_null());
    }

    void spans_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<int>("colSpan");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<int>("shownCols");
        QTest::addColumn<int>("shownRows");
        QTest::addColumn<int>("firstRowChoice");
        // The list ends at 8, so a span of 12 can only be shown as 8. That is a matter of display:
        // unless the user edits it, the build still writes 12.
        QTest::newRow("key with col span 12 opens with 8") << LayerWidgetType::key << 12 << 1 << 8 << 1 << 1;
        // The choices for a slider's rows start at 2, so the stored 1 is shown as the nearest one
        // offered.
        QTest::newRow("slider with row span 1 opens with 2") << LayerWidgetType::slider << 1 << 1 << 1 << 2 << 2;
        // A span of 3 by 4 is within the list and shown as it is; the type's minimum of 2 does not
        // pull it down.
        QTest::newRow("D-pad keeps its larger span") << LayerWidgetType::dpad << 3 << 4 << 3 << 4 << 2;
    }
    void spans()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(int, colSpan);
        QFETCH(int, rowSpan);
        QFETCH(int, shownCols);
        QFETCH(int, shownRows);
        QFETCH(int, firstRowChoice);
        // The callback runs after keyWith has set the default spans, so the row's values win, even
        // those the panel would not offer.
        const SmartKeyPtr key = keyWith(domain::NoopAction::instance(), type, [&](SmartKey::Fields &f) {
            f.colSpan = colSpan;
            f.rowSpan = rowSpan;
        });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        QCOMPARE(panel.colSpanBox()->currentText(), QString::number(shownCols));
        QCOMPARE(panel.rowSpanBox()->currentText(), QString::number(shownRows));
        // The first and last entries pin the range: the lower end depends on the type, the upper
        // end is 8 for each row.
        QCOMPARE(panel.rowSpanBox()->itemText(0), QString::number(firstRowChoice));
        QCOMPARE(panel.rowSpanBox()->itemText(panel.rowSpanBox()->count() - 1), QStringLiteral("8"));
    }

    void typeChangeRaisesSpansNeverLowers()
    {
        ui::KeyEditorPanel panel(keyWith(keystroke(4, 0)), {}, {}, {});
        QComboBox *type = panel.typeBox();
        // Choosing by code takes two steps. setCurrentIndex moves the box but does not emit
        // activated, which Qt sends only when a user picks an entry, so the test emits it. A
        // QVERIFY that fails in the lambda marks the test as failed but returns from the lambda
        // only.
        const auto choose = [type](const QString &text) {
            const int index = type->findText(text);
            QVERIFY(index >= 0);
            type->setCurrentIndex(index);
            Q_EMIT type->activated(index);
        };
        choose(QStringLiteral("D-Pad"));
        // The key started at 1 by 1, below what a D-pad takes, so both spans go up to 2.
        QCOMPARE(panel.state().draft().colSpan, 2);
        QCOMPARE(panel.state().draft().rowSpan, 2);
        // Asks isHidden rather than isVisible because the panel is never shown here: isVisible
        // would be false for each section, whatever the type.
        QVERIFY(panel.actionSection()->isHidden());
        QVERIFY(!panel.paramEditor()->isHidden());
        choose(QStringLiteral("Key"));
        // Back at Key, the spans stay at 2 although 1 is on offer again. Going there and back may
        // leave a widget larger than before, but it never shrinks one the user has sized.
        QCOMPARE(panel.state().draft().colSpan, 2);
        QCOMPARE(panel.state().draft().rowSpan, 2);
        QCOMPARE(panel.colSpanBox()->itemText(0), QStringLiteral("1"));
        QCOMPARE(panel.colSpanBox()->currentText(), QStringLiteral("2"));
        QVERIFY(!panel.actionSection()->isHidden());
        choose(QStringLiteral("Label"));
        // A label offers neither an action nor parameters, so both sections go away.
        QVERIFY(panel.actionSection()->isHidden());
        QVERIFY(panel.paramEditor()->isHidden());
    }

    void modifierChips_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("after");
        // 5 is 1 + 4, Ctrl and Alt. Shift adds its bit 2, which makes 7.
        QTest::newRow("5 shows Ctrl and Alt; Shift makes 7") << 5 << "Ctrl Alt" << "Shift" << 7;
        // 17 is 16 + 1. Only the 1 has a chip; the 16 is a right-hand modifier, which must neither
        // light a chip nor get lost when Ctrl is switched off.
        QTest::newRow("17 shows only Ctrl; deselecting leaves 16") << 17 << "Ctrl" << "Ctrl" << 16;
        // 0xA0 has two right-hand bits and no chip for either, so nothing is shown as selected.
        // Win adds 8, giving 0xA8.
        QTest::newRow("right-hand bits kept when Win is added") << 0xA0 << "" << "Win" << 0xA8;
    }
    void modifierChips()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(QString, click);
        QFETCH(int, after);
        ui::KeyEditorPanel panel(keyWith(keystroke(4, modifiers)), {}, {}, {});
        QStringList selected;
        QAbstractButton *target = nullptr;
        // The chips are read in their fixed order, which is why the expected text lists Ctrl
        // before Alt. The same pass finds the chip to click by its caption.
        for (int i = 0; i < 4; ++i) {
            QAbstractButton *chip = panel.modifierChips()->chip(i);
            if (chip->isChecked())
                selected.append(chip->text());
            if (chip->text() == click)
                target = chip;
        }
        QCOMPARE(selected.join(QLatin1Char(' ')), shown);
        QVERIFY(target);
        target->click();
        QCOMPARE(panel.state().draft().modifiers, int64_t(after));
        // modifiers ^ after is the bit that the click flipped, and the mask with after tells
        // whether it is now set. From 5 to 7 the flipped bit is 2 and is set in 7, so the chip is
        // checked; from 17 to 16 it is 1 and missing in 16, so it is not.
        QCOMPARE(panel.modifierChips()->chip(int(QStringList({"Ctrl", "Shift", "Alt", "Win"}).indexOf(click)))->isChecked(),
                 (after & (modifiers ^ after)) != 0);
        // The draft alone is not enough: the changed mask must also arrive in the action that
        // Apply would send.
        QCOMPARE(actionJson(panel.state()._build()),
                 QStringLiteral(R"({"type":"keystroke","keyCode":4,"modifiers":%1})").arg(after));
    }

    void keyDropdownListsNamesOutsideTheCatalog()
    {
        // Enter is in the catalog, so asking with it adds nothing and gives the plain list of 89.
        const QStringList catalog = ui::keyDropdownEntries(QStringLiteral("Enter"));
        QCOMPARE(catalog.size(), 89);
        QCOMPARE(catalog.first(), QStringLiteral("Enter"));
        QCOMPARE(catalog.last(), QStringLiteral("Num ."));
        // A current key from outside the catalog is added at the end, which makes 90. Without it
        // the drop-down would have no entry for the key it is set to.
        const QStringList extended = ui::keyDropdownEntries(QStringLiteral("Key 0x64"));
        QCOMPARE(extended.size(), 90);
        QCOMPARE(extended.last(), QStringLiteral("Key 0x64"));
        // The number in such a name is hexadecimal: 0x64 is 100. The second argument, 40, is the
        // fallback and plays no part here.
        QCOMPARE(ui::usageForKeyName(QStringLiteral("Key 0x64"), 40), int64_t(100));
        // A negative usage from a document keeps its sign on the way through its name; it must not
        // end in the fallback.
        QCOMPARE(ui::usageForKeyName(QStringLiteral("Key 0x-5"), 40), int64_t(-5));
        // A name that is neither in the catalog nor of the numbered form gives the fallback.
        QCOMPARE(ui::usageForKeyName(QStringLiteral("Nonsense"), 40), int64_t(40));
    }

    void labelLimit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("result");
        // The ninth character does not get in, so the label is the same as before the key press.
        QTest::newRow("ninth character refused") << "12345678" << "123456789" << "12345678";
        QTest::newRow("within the limit") << "1234" << "12345" << "12345";
        // A loaded label may be over the limit. The first edit brings it under the rule: removing
        // one of ten characters leaves nine, which are then cut to eight.
        QTest::newRow("long loaded label cut by an edit") << "1234567890" << "123456789" << "12345678";
        QTest::newRow("paste cut to 8") << "" << "abcdefghijk" << "abcdefgh";
        // Seven emoji and an x are eight characters, so they are within the limit, although they
        // take 7 * 2 + 1 = 15 UTF-16 code units, which is what QString::size counts. Cutting by
        // units would also risk splitting an emoji in half.
        QTest::newRow("characters, not code units") << "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                                                    << "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600x"
                                                    << "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600x";
    }
    void labelLimit()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, result);
        QCOMPARE(KeyEditorPanelState::limitLabel(before, after), result);
    }

    void labelFieldKeepsLongLoadedLabel()
    {
        // Eleven characters, three over the limit: loading must not cut them.
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key,
                                        [](SmartKey::Fields &f) { f.label = "Long label!"; });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        QCOMPARE(panel.labelField()->text(), QStringLiteral("Long label!"));
        // For an over-long label the counter gives way to a hint, and it returns to the "8/8" form
        // as soon as an edit has cut the text.
        QCOMPARE(panel.labelCounter()->text(), QStringLiteral("long labels are shortened on the phone"));
        QCOMPARE(panel.state()._build()->label(), std::string("Long label!"));
        panel.labelField()->setFocus();
        // Puts the cursor behind the last character without selecting anything, so that Backspace
        // removes one character and not the whole text.
        panel.labelField()->end(false);
        QTest::keyClick(panel.labelField(), Qt::Key_Backspace);
        // Backspace takes the "!" away, which leaves ten characters, and the limit then cuts them
        // to the first eight.
        QCOMPARE(panel.labelField()->text(), QStringLiteral("Long lab"));
        QCOMPARE(panel.labelCounter()->text(), QStringLiteral("8/8"));
        // The field is full now, so x and y are refused one after the other, in the field and in
        // the draft alike.
        QTest::keyClicks(panel.labelField(), QStringLiteral("xy"));
        QCOMPARE(panel.labelField()->text(), QStringLiteral("Long lab"));
        QCOMPARE(panel.state().draft().label, QStringLiteral("Long lab"));
    }

    // The scroll bar coming and going moves nothing in the panel and changes no width.
    void scrollBarLeavesTheControlsInPlace()
    {
        ui::KeyEditorPanel panel(keyWith(macro({{{4}, {0, 10}}, {{5}, {0, 10}}})), {}, {}, {});
        // High enough for the whole body, so the first measurement is taken without a scroll bar.
        // The width stays at 300 in the second resize, which leaves the bar as the only possible
        // cause of a shift.
        panel.resize(300, 1600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QScrollBar *bar = panel.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(!bar->isVisible());
        // Positions are taken relative to the panel and together with the sizes, so a control that
        // moves and one that only gets narrower are both noticed.
        const auto where = [&panel] {
            QList<QRect> rects;
            for (QWidget *control : QList<QWidget *>{panel.labelField(), panel.typeBox(), panel.colSpanBox(),
                                                     panel.backgroundRow(), panel.macroEditor()})
                rects.append(QRect(control->mapTo(&panel, QPoint(0, 0)), control->size()));
            return rects;
        };
        const QList<QRect> without = where();
        panel.resize(300, 400);
        QTRY_VERIFY(bar->isVisible());
        // Lets a pending layout run before measuring again. Otherwise the old geometry might be
        // compared with itself.
        QCoreApplication::processEvents();
        QCOMPARE(where(), without);
        // The bar does not cover the controls.
        const int barLeft = bar->mapTo(&panel, QPoint(0, 0)).x();
        // Equal positions alone would also come out if the bar simply lay on top of the controls.
        // So the right edge of a full-width control has to end at or before the bar.
        QVERIFY(panel.typeBox()->mapTo(&panel, QPoint(panel.typeBox()->width(), 0)).x() <= barLeft);
    }

    void megabyteLabelIsShownCutAndKeptExact()
    {
        // A label this long can come from a document. The field gets a shortened text, while the
        // state has to hold on to the original.
        const std::string label(1024 * 1024, 'L');
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key, [&label](SmartKey::Fields &f) { f.label = label; });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        // The shown text is kMaxDisplayCharacters long in all: one character less of the label,
        // then the ellipsis U+2026.
        QCOMPARE(panel.labelField()->text(), QString(ui::kMaxDisplayCharacters - 1, QLatin1Char('L')) + QChar(0x2026));
        // Unedited, it goes back whole.
        QCOMPARE(panel.state()._build()->label(), label);
        // An edit starts from what the field shows and keeps to the limit.
        panel.labelField()->setFocus();
        panel.labelField()->end(false);
        // Removes the ellipsis, not a letter of the stored label. From here on the draft is made
        // from the field's text, cut to kLabelLimit, and the megabyte label is given up.
        QTest::keyClick(panel.labelField(), Qt::Key_Backspace);
        QCOMPARE(panel.state().draft().label, QString(KeyEditorPanelState::kLabelLimit, QLatin1Char('L')));
    }

    void buttonsCallTheirActions()
    {
        SmartKeyPtr applied;
        int deletes = 0;
        int closes = 0;
        // The three callbacks are, in order, Apply, Delete and Close. Each records its calls, so
        // the test can tell which button led to which.
        ui::KeyEditorPanel panel(
            keyWith(keystroke(4, 0)), [&](SmartKeyPtr key) { applied = std::move(key); }, [&] { ++deletes; },
            [&] { ++closes; });
        QCOMPARE(panel.closeButton()->toolTip(), QStringLiteral("Close (deselect)"));
        // Typing goes into the text page's own field, and Apply builds from the page that is
        // showing: the keystroke the widget came with is replaced by the text.
        panel.segment(ActionKind::text)->click();
        QTest::keyClicks(panel.textField(), QStringLiteral("typed"));
        panel.applyButton()->click();
        QVERIFY(applied);
        QCOMPARE(actionJson(applied), QStringLiteral(R"({"type":"text","text":"typed"})"));
        // Applying does not empty the pages: after a visit to the key page the typed text is still
        // there.
        panel.segment(ActionKind::keystroke)->click();
        panel.segment(ActionKind::text)->click();
        QCOMPARE(panel.textField()->toPlainText(), QStringLiteral("typed"));
        // Checked before the click, so that a deletion set off by Apply or by changing pages would
        // not pass as the one expected below.
        QCOMPARE(deletes, 0);
        panel.deleteButton()->click();
        QCOMPARE(deletes, 1);
        panel.closeButton()->click();
        QCOMPARE(closes, 1);
    }

    void swatches()
    {
        // The loaded colour is none of the swatches, so each click below makes a real change.
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key,
                                        [](SmartKey::Fields &f) { f.backgroundColorValue = 0xFF0B0B12; });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        panel.resize(300, 900);
        panel.show();
        ui::SwatchRow *row = panel.backgroundRow();
        // swatchRect works out its places from the row's width, which is there only after the
        // panel has been laid out.
        QTRY_VERIFY(row->width() > 0);
        // The third swatch, then "Theme default".
        QTest::mouseClick(row, Qt::LeftButton, {}, ui::SwatchRow::swatchRect(3, row->width()).center().toPoint());
        // Swatch 0 is "Theme default", so index 3 is the third of the colours.
        QCOMPARE(panel.state().draft().backgroundColor, std::optional<int64_t>(0xFF1F3B2F));
        QTest::mouseClick(row, Qt::LeftButton, {}, ui::SwatchRow::swatchRect(0, row->width()).center().toPoint());
        QVERIFY(!panel.state().draft().backgroundColor);
        // swatchAt is the way back from a point to its swatch, checked here for the last one,
        // index 8.
        QCOMPARE(row->swatchAt(ui::SwatchRow::swatchRect(8, row->width()).center()), 8);
    }

    // Each swatch is a Tab stop of its own, the arrows move along the row, Space chooses, and
    // a screen reader hears the row and the colour.
    void swatchesByKeyboard()
    {
        // Gives the two rows different starting points: no background colour, but a content colour
        // that selects a swatch. Since swatch 0 is the default, kContentSwatches[1] sits on button
        // 2.
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key,
                                        [](SmartKey::Fields &f) { f.labelColorValue = ui::kContentSwatches[1]; });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        panel.resize(300, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Keyboard focus belongs to the active window; without this the hasFocus checks below
        // could wait in vain.
        QApplication::setActiveWindow(&panel);
        QStringList names;
        QList<QWidget *> stops;
        for (ui::SwatchRow *row : {panel.backgroundRow(), panel.contentRow()}) {
            // Nine buttons per row: "Theme default" and eight colours.
            for (int i = 0; i <= 8; ++i) {
                QAbstractButton *swatch = row->swatchButton(i);
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(swatch);
                QVERIFY(accessible);
                names.append(accessible->text(QAccessible::Name));
                // Checked must be button 0 in the background row and button 2 in the content row,
                // and none of the other sixteen.
                QCOMPARE(accessible->state().checked, i == 0 ? row == panel.backgroundRow() : row == panel.contentRow() && i == 2);
                stops.append(swatch);
            }
        }
        QCOMPARE(names.size(), 18);
        QCOMPARE(names[0], QStringLiteral("Background: theme default"));
        QCOMPARE(names[7], QStringLiteral("Background: teal"));
        // The second row starts at index 9, so 11 is its button 2, the one that was loaded as
        // checked.
        QCOMPARE(names[11], QStringLiteral("Content: cyan"));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 18); // no two alike

        // Tab from the icon button visits all 18 in order.
        panel.iconButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(panel.iconButton()->hasFocus());
        for (QWidget *stop : stops) {
            // The key goes to whatever has the focus at that moment, so the loop follows the real
            // Tab chain and fails at the first stop out of order.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), stop);
        }
        // Arrows move inside a row and stop at its end; Space chooses.
        QAbstractButton *first = panel.backgroundRow()->swatchButton(0);
        first->setFocus(Qt::TabFocusReason);
        // Already at the first swatch: Left must neither wrap round to the last one nor leave the
        // row.
        QTest::keyClick(first, Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), first);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Six steps to the right of button 0.
        QCOMPARE(QApplication::focusWidget(), panel.backgroundRow()->swatchButton(6));
        QVERIFY(!panel.state().draft().backgroundColor); // moving chooses nothing
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Button 6 carries the colour at index 5, since button 0 has none of its own.
        QCOMPARE(panel.state().draft().backgroundColor, std::optional<int64_t>(ui::kBackgroundSwatches[5]));
        QVERIFY(panel.backgroundRow()->swatchButton(6)->isChecked());
        QVERIFY(!panel.backgroundRow()->swatchButton(0)->isChecked());
        // End jumps to the last swatch of this row and does not go on into the content row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), panel.backgroundRow()->swatchButton(8));
    }

    // Drop-downs are named by what they set, their entry is their value.
    void dropdownsNamedByWhatTheySet_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::addColumn<BoxOf>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        using Box = BoxOf;
        // Each lambda is called with the panel made for its row, and the value expected is the
        // entry that the loaded widget selects.
        QTest::newRow("widget type") << keyWith(keystroke(4, 0)) << Box([](auto &p) { return p.typeBox(); })
                                     << "Widget type" << "Key";
        QTest::newRow("col span") << keyWith(keystroke(4, 0)) << Box([](auto &p) { return p.colSpanBox(); })
                                  << "Col span" << "1";
        QTest::newRow("row span") << keyWith(keystroke(4, 0)) << Box([](auto &p) { return p.rowSpanBox(); })
                                  << "Row span" << "1";
        QTest::newRow("key") << keyWith(keystroke(4, 0)) << Box([](auto &p) { return p.keyDropdown()->comboBox(); })
                             << "Key" << "A";
        QTest::newRow("media key") << keyWith(std::make_shared<const domain::ConsumerKeyAction>(0xE2))
                                   << Box([](auto &p) { return p.mediaBox(); }) << "Media key" << "Mute";
        // The step's drop-down has no accessor of its own on the panel, so it is looked up inside
        // the first card. Usage 5 is the key B.
        QTest::newRow("macro step key")
            << keyWith(macro({{{5}, {0, 10}}}))
            << Box([](auto &p) { return p.macroEditor()->card(0)->template findChild<ui::KeyDropdown *>()->comboBox(); })
            << "Key" << "B";
    }
    void dropdownsNamedByWhatTheySet()
    {
        QFETCH(SmartKeyPtr, key);
        QFETCH(BoxOf, box);
        QFETCH(QString, name);
        QFETCH(QString, value);
        ui::KeyEditorPanel panel(key, {}, {}, {});
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box(panel));
        QVERIFY(accessible);
        // Screen readers go by the role. The name and the value are kept apart, so that a change
        // of entry is heard as a new value of the same control.
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Value), value);
    }

    // The icon button has a name, Tab reaches it, and focus shows on it.
    void iconButtonNameAndFocusRing()
    {
        ui::KeyEditorPanel panel(keyWith(keystroke(4, 0)), {}, {}, {});
        panel.resize(300, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QApplication::setActiveWindow(&panel);
        QToolButton *button = panel.iconButton();
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Choose icon"));
        // Compared with the whole flag rather than tested for non-zero, because Qt's focus
        // policies share bits: ClickFocus must not pass for TabFocus by accident.
        QVERIFY((button->focusPolicy() & Qt::TabFocus) == Qt::TabFocus);
        // Taken before Tab brings the focus to the button. Any difference in the later picture
        // then comes from having it.
        const QImage unfocused = button->grab().toImage();
        panel.labelField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(panel.labelField()->hasFocus());
        // The button must be the very next stop after the label field; there is no loop here that
        // would skip others.
        QTest::keyClick(panel.labelField(), Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != unfocused);
    }

    void iconButton_data()
    {
        QTest::addColumn<OptionalCode>("start");
        QTest::addColumn<QList<int>>("answers"); // picker results in turn; -1 for "No icon", -2 for cancel
        QTest::addColumn<OptionalCode>("end");
        // 0xE4CB is chosen first. The second picker is cancelled and hands back the current icon,
        // so the result is still 0xE4CB.
        QTest::newRow("choose, then cancel a second picker")
            << std::optional<int64_t>() << QList<int>{0xE4CB, -2} << std::optional<int64_t>(0xE4CB);
        // An empty answer is a choice of its own, "No icon", and must not be taken for a cancelled
        // picker.
        QTest::newRow("no icon removes it") << std::optional<int64_t>(0xE4CB) << QList<int>{-1} << std::optional<int64_t>();
    }
    void iconButton()
    {
        QFETCH(OptionalCode, start);
        QFETCH(QList<int>, answers);
        QFETCH(OptionalCode, end);
        const SmartKeyPtr key = keyWith(keystroke(4, 0), LayerWidgetType::key, [&](SmartKey::Fields &f) { f.icon = start; });
        ui::KeyEditorPanel panel(key, {}, {}, {});
        QList<std::optional<int64_t>> shownCurrent;
        int next = 0;
        // Stands in for the picker, so that no dialog opens. It never waits for anything and is
        // done before click() returns, which is why the loop below can click again at once.
        // Cancelling is expressed by returning the icon that was passed in.
        panel.setIconChooser([&](QWidget *, std::optional<int64_t> current) -> QCoro::Task<std::optional<int64_t>> {
            shownCurrent.append(current);
            const int answer = answers[next++];
            if (answer == -2)
                co_return current;
            if (answer == -1)
                co_return std::nullopt;
            co_return answer;
        });
        for (int i = 0; i < answers.size(); ++i)
            panel.iconButton()->click();
        // One call of the chooser per click: a click that was ignored or handled twice would show
        // here.
        QCOMPARE(next, answers.size());
        // The picker has to open at the widget's own icon, or at none if it has none.
        QCOMPARE(shownCurrent.first(), start);
        QCOMPARE(panel.state().draft().icon, end);
        QCOMPARE(panel.state()._build()->icon(), end);
    }

    // Opening a widget and pressing Apply leaves its document entry byte for byte the same.
    void applyWithoutEditChangesNothing_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::newRow("2x1 jog dial") << keyWith(domain::NoopAction::instance(), LayerWidgetType::jogDial,
                                                 [](SmartKey::Fields &f) {
                                                     f.colSpan = 2;
                                                     f.rowSpan = 1;
                                                     f.params = std::make_shared<const domain::Json>(
                                                         domain::Json::parse(R"({"left":80,"right":79,"detents":24})"));
                                                 });
        // The label must not turn into "?" here, since nobody emptied it; it was loaded that way.
        QTest::newRow("empty label") << keyWith(keystroke(4, 0), LayerWidgetType::key,
                                                [](SmartKey::Fields &f) { f.label.clear(); });
        // The parameters hold a text for stepPx and an extra array. Both belong to the document
        // and must pass through the panel, whatever its fields can show.
        QTest::newRow("slider with an action and extra params")
            << keyWith(keystroke(4, 0), LayerWidgetType::slider, [](SmartKey::Fields &f) {
                   f.params = std::make_shared<const domain::Json>(
                       domain::Json::parse(R"({"stepPx":"wide","up":82,"extra":[1,2],"down":81})"));
               });
        // The panel shows 8 for this span; writing the shown value back would shrink the widget by
        // merely opening it.
        QTest::newRow("col span 12") << keyWith(keystroke(4, 0), LayerWidgetType::key,
                                                [](SmartKey::Fields &f) { f.colSpan = 12; });
        QTest::newRow("media key") << keyWith(std::make_shared<const domain::ConsumerKeyAction>(226));
        QTest::newRow("unknown consumer usage") << keyWith(std::make_shared<const domain::ConsumerKeyAction>(0x9999));
        // The card shows only the first key of the chord, yet both usages must be written back.
        QTest::newRow("chord step") << keyWith(macro({{{4, 5}, {0, 10}}}));
        // Compared as text, so the whole number 2 must not come back as 2.0.
        QTest::newRow("trackpad gain 2") << keyWith(domain::NoopAction::instance(), LayerWidgetType::trackpad,
                                                    [](SmartKey::Fields &f) {
                                                        f.params = std::make_shared<const domain::Json>(
                                                            domain::Json::parse(R"({"gain":2})"));
                                                    });
    }
    void applyWithoutEditChangesNothing()
    {
        QFETCH(SmartKeyPtr, key);
        int applies = 0;
        ui::KeyEditorPanel panel(key, [&](SmartKeyPtr) { ++applies; }, {}, {});
        // Loading may adjust what is shown, such as a span of 12 or an over-long label. The
        // adjusted values are the starting point for comparison, so they do not count as edits.
        QVERIFY(!panel.state().hasPendingEdits());
        // Compares the whole widget, not only its action, so a change in any field that is written
        // out is found.
        QCOMPARE(QString::fromStdString(panel.state()._build()->toJson().dump()), QString::fromStdString(key->toJson().dump()));
        // With nothing pending, Apply does not call back at all, so the document gets no needless
        // change.
        panel.applyButton()->click();
        QCOMPARE(applies, 0);
    }

    void editedFieldAloneChanges()
    {
        // Loads several values at once that the panel cannot show exactly, so that an edit of one
        // field could easily spoil the others.
        const SmartKeyPtr key = keyWith(keystroke(0x100, 0), LayerWidgetType::slider, [](SmartKey::Fields &f) {
            f.colSpan = 12;
            f.label.clear();
            f.params = std::make_shared<const domain::Json>(domain::Json::parse(R"({"up":1000,"stepPx":"x","down":81})"));
        });
        KeyEditorPanelState state(key);
        // Parameter fields hold text that is turned into a usage in the build: the key name A
        // becomes 4.
        state.draft().params.at(LayerWidgetType::slider, "down").text = QStringLiteral("A");
        const domain::Json built = state._build()->toJson();
        // Of the three parameters only "down" changes, from 81 to 4. The value 1000 and the text
        // "x" are written as they were loaded, in the same order.
        QCOMPARE(QString::fromStdString(built["params"].dump()), QStringLiteral(R"({"up":1000,"stepPx":"x","down":4})"));
        QVERIFY(built["colSpan"] == domain::Json(12));
        QVERIFY(built["label"] == domain::Json(""));
        QCOMPARE(QString::fromStdString(built["action"].dump()), actionJson(key));
        // Now the span itself is edited, so the draft's 3 replaces the stored 12, which was kept
        // as long as nobody touched it.
        state.draft().colSpan = 3;
        QCOMPARE(state._build()->colSpan(), int64_t(3));
    }

    // Showing another action page is no edit: the auto-commit that keeps unapplied edits
    // (a selection change, a push) leaves the action as it was.
    void lookingAtPagesChangesNothing_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::addColumn<QList<int>>("pages"); // segments clicked in turn
        // Ends with the key page, so a keystroke widget is back where it started after passing
        // through the others. The pages are stored as ints because the column is a list of int.
        const QList<int> all{int(ActionKind::text), int(ActionKind::macro), int(ActionKind::consumer),
                             int(ActionKind::keystroke)};
        // Usage 6 with modifier 1 is Ctrl+C. The macro page would build a macro with the default
        // Enter step if its mere showing counted as an edit.
        QTest::newRow("Ctrl+C, macro page") << keyWith(keystroke(6, 1)) << QList<int>{int(ActionKind::macro)};
        QTest::newRow("Ctrl+C, text page") << keyWith(keystroke(6, 1)) << QList<int>{int(ActionKind::text)};
        QTest::newRow("Ctrl+C, every page") << keyWith(keystroke(6, 1)) << all;
        QTest::newRow("media key, macro page")
            << keyWith(std::make_shared<const domain::ConsumerKeyAction>(0xE2)) << QList<int>{int(ActionKind::macro)};
        QTest::newRow("media key, text page")
            << keyWith(std::make_shared<const domain::ConsumerKeyAction>(0xE2)) << QList<int>{int(ActionKind::text)};
        QTest::newRow("macro, key page") << keyWith(macro({{{4}, {0, 10}}})) << QList<int>{int(ActionKind::keystroke)};
        QTest::newRow("text, media page")
            << keyWith(std::make_shared<const domain::TextBlockAction>("hi")) << QList<int>{int(ActionKind::consumer)};
        // A no-op must stay one, though each of the pages could build an action from its defaults.
        QTest::newRow("no-op, every page") << keyWith(domain::NoopAction::instance()) << all;
    }
    void lookingAtPagesChangesNothing()
    {
        QFETCH(SmartKeyPtr, key);
        QFETCH(QList<int>, pages);
        QList<SmartKeyPtr> applied;
        ui::KeyEditorPanel panel(key, [&](SmartKeyPtr built) { applied.append(built); }, {}, {});
        for (int page : pages)
            QTest::mouseClick(panel.segment(ActionKind(page)), Qt::LeftButton);
        // Three ways to lose the action are closed one after the other: the state reports no edit,
        // the auto-commit returns false, and Apply does not call back.
        QVERIFY(!panel.state().hasPendingEdits());
        QVERIFY(!panel.applyPendingEdits());
        panel.applyButton()->click();
        QCOMPARE(applied.size(), 0);
        // The build itself must give the loaded action as well, even while the panel shows another
        // page.
        QCOMPARE(actionJson(panel.state()._build()), actionJson(key));
    }

    // On the page the widget loaded from, a field edited and edited back changes nothing,
    // not even what the page cannot show.
    void fieldEditedBackKeepsTheAction()
    {
        const SmartKeyPtr key = keyWith(macro({{{4, 5}, {0, 10}}})); // a chord: A and B at once
        KeyEditorPanelState state(key);
        state.draft().steps[0].keyName = QStringLiteral("C");
        // Marks the edit just as a changed control does. On the page the widget was loaded from,
        // the mark alone must not count once the fields are back at their loaded values.
        state.markActionEdited();
        state.draft().steps[0].keyName = QStringLiteral("A");
        // The draft now equals the loaded one: the step was shown as A, the chord's first key.
        QVERIFY(!state.hasPendingEdits());
        // The draft knows nothing of the second key, B. It survives because an unchanged draft
        // gives back the loaded action instead of building a new one.
        QCOMPARE(actionJson(state._build()), actionJson(key));
    }

    // An edit on the page shown does change the action, also to the page's default value.
    void editOnAnotherPageChangesTheAction_data()
    {
        QTest::addColumn<PanelEdit>("edit");
        QTest::addColumn<QString>("action");
        QTest::newRow("text typed")
            << PanelEdit([](ui::KeyEditorPanel &panel) {
                   QTest::mouseClick(panel.segment(ActionKind::text), Qt::LeftButton);
                   QTest::keyClicks(panel.textField(), QStringLiteral("ok"));
               })
            << R"({"type":"text","text":"ok"})";
        QTest::newRow("Play/Pause chosen")
            << PanelEdit([](ui::KeyEditorPanel &panel) {
                   QTest::mouseClick(panel.segment(ActionKind::consumer), Qt::LeftButton);
                   // Picks the entry that is already current, as a user would by opening the list
                   // and clicking Play/Pause. The index does not change, so activated is the only
                   // sign of the choice.
                   Q_EMIT panel.mediaBox()->activated(panel.mediaBox()->currentIndex());
               })
            << R"({"type":"consumer","usageId":205})";
        QTest::newRow("Enter chosen for the step")
            << PanelEdit([](ui::KeyEditorPanel &panel) {
                   QTest::mouseClick(panel.segment(ActionKind::macro), Qt::LeftButton);
                   auto *keys = panel.macroEditor()->card(0)->findChild<ui::KeyDropdown *>();
                   // The same for the step: Enter is already selected. Choosing it turns the
                   // default step into a real one with usage 40 and a delay of 40.
                   Q_EMIT keys->comboBox()->activated(keys->comboBox()->currentIndex());
               })
            << R"({"type":"macro","steps":[{"keyCode":40,"modifiers":0,"delayAfterMs":40}]})";
        QTest::newRow("step delay typed")
            << PanelEdit([](ui::KeyEditorPanel &panel) {
                   QTest::mouseClick(panel.segment(ActionKind::macro), Qt::LeftButton);
                   auto *delay = panel.macroEditor()->card(0)->findChild<QLineEdit *>(QStringLiteral("stepDelay"));
                   // With the old delay selected, the typed 90 replaces it instead of being added
                   // to it.
                   delay->selectAll();
                   QTest::keyClicks(delay, QStringLiteral("90"));
               })
            << R"({"type":"macro","steps":[{"keyCode":40,"modifiers":0,"delayAfterMs":90}]})";
    }
    void editOnAnotherPageChangesTheAction()
    {
        QFETCH(PanelEdit, edit);
        QFETCH(QString, action);
        QList<SmartKeyPtr> applied;
        ui::KeyEditorPanel panel(keyWith(keystroke(6, 1)), [&](SmartKeyPtr built) { applied.append(built); }, {}, {});
        edit(panel);
        // The auto-commit answers true when it has handed a widget out, and it calls back exactly
        // once for the edit.
        QVERIFY(panel.applyPendingEdits());
        QCOMPARE(applied.size(), 1);
        QCOMPARE(actionJson(applied[0]), action);
    }

    void pendingEditsApplyOnce()
    {
        QList<SmartKeyPtr> applied;
        ui::KeyEditorPanel panel(keyWith(keystroke(4, 0)), [&](SmartKeyPtr key) { applied.append(key); }, {}, {});
        // Nothing is pending yet, so nothing may be applied. This also shows that the one call
        // counted below stems from the typing.
        QVERIFY(!panel.applyPendingEdits());
        QTest::keyClicks(panel.labelField(), QStringLiteral("X"));
        QVERIFY(panel.state().hasPendingEdits());
        QVERIFY(panel.applyPendingEdits());
        QCOMPARE(applied.size(), 1);
        // The loaded "Key" plus the typed X: four characters, well within the limit.
        QCOMPARE(applied[0]->label(), std::string("KeyX"));
    }

    void mediaKind()
    {
        SmartKeyPtr applied;
        ui::KeyEditorPanel panel(keyWith(std::make_shared<const domain::ConsumerKeyAction>(0xE2)),
                                 [&](SmartKeyPtr key) { applied = std::move(key); }, {}, {});
        QVERIFY(panel.segment(ActionKind::consumer)->isChecked());
        QCOMPARE(panel.mediaBox()->currentText(), QStringLiteral("Mute"));
        // Entries are looked up by their text, so apart from Play/Pause coming first the test does
        // not depend on the order of the list.
        const int volumeUp = panel.mediaBox()->findText(QStringLiteral("Volume up"));
        QVERIFY(volumeUp >= 0);
        QCOMPARE(panel.mediaBox()->findText(QStringLiteral("Play/Pause")), 0);
        // The box itself is not moved; the panel takes the choice from the index in the signal.
        // Volume up is 0xE9, the 233 expected below.
        Q_EMIT panel.mediaBox()->activated(volumeUp);
        panel.applyButton()->click();
        QVERIFY(applied);
        QCOMPARE(actionJson(applied), QStringLiteral(R"({"type":"consumer","usageId":233})"));
    }

    void wheelOverUnfocusedDropdownLeavesItsValue()
    {
        ui::KeyEditorPanel panel(keyWith(keystroke(0x3E, 0)), {}, {}, {}); // F5
        panel.resize(300, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QComboBox *box = panel.keyDropdown()->comboBox();
        const QString before = box->currentText();
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        // One notch towards the user, which would normally move a combo box to its next entry.
        // Someone scrolling the panel with the pointer over the box would then change the key
        // unawares.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Goes straight to the box, which has not been given the focus.
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->currentText(), before);
        QCOMPARE(panel.state().draft().keyName, before);
    }

    void macroCardsUpdateInPlace()
    {
        ui::KeyEditorPanel panel(keyWith(macro({{{4}, {0, 10}}, {{5}, {0, 10}}, {{6}, {0, 10}}})), {}, {}, {});
        ui::MacroStepsEditor *editor = panel.macroEditor();
        // Kept for the whole test: the pointers are compared later to see whether cards are reused
        // or made again.
        const auto cards = editor->findChildren<QFrame *>(QStringLiteral("macroStepCard"));
        QCOMPARE(cards.size(), 3);
        auto *chips = cards[1]->findChild<ui::ModifierChips *>();
        // Chip 0 is Ctrl, so the second step's modifiers go from 0 to 1.
        chips->chip(0)->click();
        QCOMPARE(panel.state().draft().steps[1].modifiers, int64_t(1));
        // Compares pointers, not contents. Cards made anew for each change would take the keyboard
        // focus and half-typed text with them.
        QCOMPARE(editor->findChildren<QFrame *>(QStringLiteral("macroStepCard")), cards); // the same cards
        QVERIFY(chips->chip(0)->isChecked());
        editor->findChild<QAbstractButton *>(QStringLiteral("addStep"))->click();
        const auto after = editor->findChildren<QFrame *>(QStringLiteral("macroStepCard"));
        QCOMPARE(after.size(), 4);
        // Adding a step must not replace the cards that are there; the first and the third stand
        // for them.
        QVERIFY(after.contains(cards[0]) && after.contains(cards[2]));
    }

    void stepScrolling()
    {
        // Eight cards are higher than the window of 700 units, so there is something to scroll.
        std::vector<std::pair<std::vector<int64_t>, std::pair<int64_t, int64_t>>> steps(8, {{4}, {0, 10}});
        ui::KeyEditorPanel panel(keyWith(macro(steps)), {}, {}, {});
        panel.resize(300, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto *scroll = panel.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Add step: the new card comes into view.
        panel.macroEditor()->findChild<QAbstractButton *>(QStringLiteral("addStep"))->click();
        // Retried, since the new card gets its place only when the layout has run, which may be
        // after click() has returned.
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        const auto cards = panel.macroEditor()->findChildren<QFrame *>(QStringLiteral("macroStepCard"));
        // The lambda is called within the macro's expression, so each retry measures again. The
        // card is found by its title because it is the ninth step, whatever its place among the
        // children; the whole card has to lie in the viewport.
        QTRY_VERIFY([&] {
            QFrame *last = nullptr;
            for (QFrame *card : cards) {
                if (card->findChild<QLabel *>(QStringLiteral("stepTitle"))->text() == QStringLiteral("Step 9"))
                    last = card;
            }
            const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
            return scroll->viewport()->rect().contains(shown);
        }());
        // Remove a step: the scroll position stays.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        // Read back rather than computed, so that the comparison uses the value the bar really
        // took.
        const int kept = scroll->verticalScrollBar()->value();
        // Removes the third card. Its height goes missing from the body, which must not make the
        // view jump.
        cards[2]->findChild<QAbstractButton *>(QStringLiteral("removeStep"))->click();
        // Gives a delayed layout or scroll the chance to happen before the position is compared.
        QCoreApplication::processEvents();
        QCOMPARE(scroll->verticalScrollBar()->value(), kept);
        // Eight loaded, one added, one removed.
        QCOMPARE(int(panel.state().draft().steps.size()), 8);
    }

    // A long macro opens with the cards of its first steps; the block below them keeps the
    // scroll range of all of them, and scrolling or Tab makes the others.
    void longMacroMakesCardsAsTheyComeIntoReach()
    {
        std::vector<std::pair<std::vector<int64_t>, std::pair<int64_t, int64_t>>> steps(32, {{4}, {0, 10}});
        ui::KeyEditorPanel panel(keyWith(macro(steps)), {}, {}, {});
        panel.resize(300, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        ui::MacroStepsEditor *editor = panel.macroEditor();
        auto *scroll = panel.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(editor->stepCount(), 32);
        // Waits for the first cards, which need not all be there as soon as the window is exposed.
        QTRY_VERIFY(editor->cardCount() >= ui::MacroStepsEditor::kFirstCards);
        QCoreApplication::processEvents();
        const int made = editor->cardCount();
        // Fewer than half of the 32 may exist by now. If the panel made them all at once, the rest
        // of this test would check nothing.
        QVERIFY2(made < 16, qPrintable(QString::number(made)));
        // Includes the block that stands in for the cards not made yet; it is compared below with
        // the height of the real cards.
        const int heightBefore = scroll->widget()->sizeHint().height();

        // Tab from the last card made goes on into the next step.
        QWidget *lastDelay = editor->card(made - 1)->findChild<QLineEdit *>(QStringLiteral("stepDelay"));
        // The delay field is the last stop in a card, so the next Tab has to lead out of it.
        lastDelay->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(lastDelay->hasFocus());
        QTest::keyClick(lastDelay, Qt::Key_Tab);
        // Cards count from 0, so card(made) is the first one that did not exist before. It has to
        // be made in time for the focus to move into it rather than past the editor.
        QTRY_VERIFY(editor->cardCount() > made && editor->card(made)->isAncestorOf(QApplication::focusWidget()));

        // Scrolling to the end makes every card; the scrolled body keeps its height.
        for (int round = 0; round < 40 && editor->cardCount() < 32; ++round) {
            // The maximum is read anew in each round, since it can shift as real cards take the
            // place of the block. The 40 rounds are an upper bound, so a stalled editor fails at
            // the next check instead of hanging.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(editor->cardCount(), 32);
        const int heightAfter = scroll->widget()->sizeHint().height();
        // Allows for a small rounding difference over all the cards. A larger one would make the
        // scroll bar jump while the user drags it.
        QVERIFY2(qAbs(heightAfter - heightBefore) <= 16,
                 qPrintable(QStringLiteral("%1 units high, was %2").arg(heightAfter).arg(heightBefore)));
        // Counts the cards as children as well, so that none made twice or left over goes
        // unnoticed.
        QCOMPARE(editor->findChildren<QFrame *>(QStringLiteral("macroStepCard")).size(), 32);
        QCOMPARE(editor->card(31)->findChild<QLabel *>(QStringLiteral("stepTitle"))->text(), QStringLiteral("Step 32"));
    }

    // Tab runs through the panel's controls from top to bottom, also through a page first
    // shown after the panel was made.
    void tabGoesDownThePanel_data()
    {
        QTest::addColumn<SmartKeyPtr>("key");
        QTest::addColumn<PanelEdit>("then");
        // Both helpers return an edit that runs much later, when the row's panel exists, so they
        // capture their arguments by value. References would be dangling by then.
        const auto kind = [](ActionKind actionKind) {
            return PanelEdit([actionKind](ui::KeyEditorPanel &panel) { panel.segment(actionKind)->click(); });
        };
        const auto type = [](const QString &text) {
            return PanelEdit([text](ui::KeyEditorPanel &panel) {
                const int index = panel.typeBox()->findText(text);
                QVERIFY(index >= 0);
                // As in typeChangeRaisesSpansNeverLowers, activated has to be emitted by hand,
                // since setCurrentIndex does not send it.
                panel.typeBox()->setCurrentIndex(index);
                Q_EMIT panel.typeBox()->activated(index);
            });
        };
        const SmartKeyPtr twoSteps = keyWith(macro({{{4}, {0, 10}}, {{5}, {1, 20}}}));
        QTest::newRow("keystroke") << keyWith(keystroke(4, 1)) << PanelEdit();
        QTest::newRow("text") << keyWith(std::make_shared<const domain::TextBlockAction>("=SUM("), LayerWidgetType::toggle)
                              << PanelEdit();
        QTest::newRow("macro") << twoSteps << PanelEdit();
        QTest::newRow("media") << keyWith(std::make_shared<const domain::ConsumerKeyAction>(0xE2)) << PanelEdit();
        QTest::newRow("slider") << keyWith(keystroke(4, 0), LayerWidgetType::slider) << PanelEdit();
        // The text page is first shown after the panel was made, the case in which a Tab order
        // laid down once at the start would put its field in the wrong place.
        QTest::newRow("macro, then text") << twoSteps << kind(ActionKind::text);
        QTest::newRow("macro, then key") << twoSteps << kind(ActionKind::keystroke);
        QTest::newRow("keystroke, then media") << keyWith(keystroke(4, 0)) << kind(ActionKind::consumer);
        QTest::newRow("key, then D-pad") << keyWith(keystroke(4, 0)) << type(QStringLiteral("D-Pad"));
        QTest::newRow("slider, then key") << keyWith(keystroke(4, 0), LayerWidgetType::slider) << type(QStringLiteral("Key"));
    }
    void tabGoesDownThePanel()
    {
        QFETCH(SmartKeyPtr, key);
        QFETCH(PanelEdit, then);
        ui::KeyEditorPanel panel(key, {}, {}, {});
        panel.resize(300, 1600); // the whole body in view
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (then)
            then(panel);
        // Lets the layout follow the edit, so that visibility and positions below are those of the
        // new page.
        QCoreApplication::processEvents();
        QWidget *body = panel.findChild<QScrollArea *>()->widget();
        QList<QWidget *> reachable;
        // Collects what Tab ought to reach, independently of the Tab chain. The walk below is then
        // checked against it from both sides: its order, and its completeness.
        for (QWidget *control : body->findChildren<QWidget *>()) {
            // Tab stops once in a group of exclusive buttons (the arrows move inside it).
            const auto *button = qobject_cast<QAbstractButton *>(control);
            if (button && button->group() && button->group()->exclusive())
                continue;
            // The comparison of windows leaves out the children of drop-downs that live in a popup
            // window of their own.
            if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
                && control->window() == &panel)
                reachable.append(control);
        }
        // With an empty list the final loop would pass without having checked anything.
        QVERIFY(reachable.size() > 5);

        panel.labelField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(panel.labelField()->hasFocus());
        QList<QWidget *> visited{panel.labelField()};
        // Ends when the focus leaves the scrolled body. The bound of 100 is for the case that it
        // never does.
        for (int step = 0; step < 100; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            if (!focused || !body->isAncestorOf(focused))
                break;
            // Coming back to a control means that the chain loops inside the body and the rest
            // cannot be reached.
            QVERIFY2(!visited.contains(focused), qPrintable(focused->objectName()));
            visited.append(focused);
        }
        const auto where = [body](const QWidget *control) {
            return QRect(control->mapTo(body, QPoint(0, 0)), control->size());
        };
        for (int i = 1; i < visited.size(); ++i) {
            const QRect before = where(visited[i - 1]);
            const QRect after = where(visited[i]);
            // Controls in one row may differ in height, so tops are not compared directly. After a
            // control with its top at 100, one centred at 110 is fine, and one centred at 95 is a
            // jump upwards.
            QVERIFY2(after.center().y() >= before.top(),
                     qPrintable(QStringLiteral("Tab from %1 at y %2 up to %3 at y %4")
                                    .arg(QString::fromLatin1(visited[i - 1]->metaObject()->className()))
                                    .arg(before.top())
                                    .arg(QString::fromLatin1(visited[i]->metaObject()->className()))
                                    .arg(after.top())));
        }
        // The order alone would also be right if Tab skipped a control, so each one collected has
        // to have been visited.
        for (QWidget *control : reachable)
            QVERIFY2(visited.contains(control),
                     qPrintable(QStringLiteral("%1 %2 not reached")
                                    .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName())));
    }

    // The key drop-down is as large as QComboBox makes one sized for ten characters and an
    // icon, whatever it lists.
    void searchKeys_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("best");
        QTest::addColumn<QStringList>("some"); // listed, in this order
        QTest::addColumn<int>("count");
        QTest::newRow("f5") << "f5" << "F5" << QStringList{"F5"} << 1;
        QTest::newRow("page") << "page" << "Page Up" << QStringList{"Page Up", "Page Down"} << 2;
        QTest::newRow("page d, capitals") << "PAGE D" << "Page Down" << QStringList{"Page Down"} << 1;
        // The exact name is the best match; the longer names that begin with it are listed as
        // well.
        QTest::newRow("exact before a longer name") << "f1" << "F1" << QStringList{"F1", "F10", "F11", "F12"} << 4;
        // The list keeps the catalog's order, in which F5 comes before 5. The best match is worked
        // out separately, and there the exact name wins.
        QTest::newRow("a digit, not the keypad") << "5" << "5" << QStringList{"F5", "5", "Num 5"} << 3;
        // The arrow's shown name does not contain "up"; it is found by another name, and it is
        // preferred to Page Up, where the word comes second.
        QTest::newRow("word start") << "up" << "\u2191 Arrow" << QStringList{"\u2191 Arrow", "Page Up"} << 2;
        QTest::newRow("another name") << "escape" << "Esc" << QStringList{"Esc"} << 1;
        // The query may consist of several words that are only begun: "num ent" is enough for Num
        // Enter.
        QTest::newRow("keypad") << "num ent" << "Num Enter" << QStringList{"Num Enter"} << 1;
        QTest::newRow("blanks around") << "  tab " << "Tab" << QStringList{"Tab"} << 1;
        // Without a match the best name is empty, so there is nothing for Enter to take.
        QTest::newRow("nothing") << "zz" << "" << QStringList{} << 0;
        // Only the first and the last entry are named; with the count of 89 they stand for the
        // whole catalog.
        QTest::newRow("empty: the whole catalog") << "" << "Enter" << QStringList{"Enter", "Num ."} << 89;
    }
    void searchKeys()
    {
        QFETCH(QString, query);
        QFETCH(QString, best);
        QFETCH(QStringList, some);
        QFETCH(int, count);
        const ui::KeySearch found = ui::searchKeys(query);
        QCOMPARE(found.best, best);
        QCOMPARE(found.names.size(), count);
        // Each name has to be found after the one before it. A missing name gives -1, which is
        // never greater than the last position, so it fails the same check.
        qsizetype at = -1;
        for (const QString &name : some) {
            const qsizetype next = found.names.indexOf(name);
            QVERIFY2(next > at, qPrintable(name));
            at = next;
        }
    }

    void keyGroups()
    {
        // The six sizes below add up to 14 + 12 + 26 + 10 + 11 + 16 = 89, the size of the catalog.
        // So each name is in one of these groups, and none is left over.
        QMap<ui::KeyGroup, QStringList> groups;
        for (const QString &name : ui::searchKeys(QString()).names)
            groups[ui::keyGroup(name)].append(name);
        QCOMPARE(groups[ui::KeyGroup::navigation].size(), 14);
        QCOMPARE(groups[ui::KeyGroup::function].size(), 12);
        QCOMPARE(groups[ui::KeyGroup::letters].size(), 26);
        QCOMPARE(groups[ui::KeyGroup::digits].size(), 10);
        QCOMPARE(groups[ui::KeyGroup::symbols].size(), 11);
        QCOMPARE(groups[ui::KeyGroup::keypad].size(), 16);
        QVERIFY(groups[ui::KeyGroup::navigation].contains(QStringLiteral("Page Down")));
        QVERIFY(groups[ui::KeyGroup::symbols].contains(QStringLiteral("\\")));
    }

    // Typing on a key field opens the picker; Enter takes the best match, the arrows move,
    // Esc keeps the key. The key page and a macro step share it.
    void keyPicker_data()
    {
        QTest::addColumn<bool>("macroStep");
        QTest::newRow("key page") << false;
        QTest::newRow("macro step") << true;
    }
    void keyPicker()
    {
        QFETCH(bool, macroStep);
        // Both rows start with usage 4, the key A, so the same steps and expectations fit the page
        // and the macro card.
        ui::KeyEditorPanel panel(macroStep ? keyWith(macro({{{4}, {0, 10}}})) : keyWith(keystroke(4, 0)), {}, {}, {});
        panel.resize(300, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QApplication::setActiveWindow(&panel);
        ui::KeyDropdown *dropdown = macroStep ? panel.macroEditor()->card(0)->findChild<ui::KeyDropdown *>()
                                              : panel.keyDropdown();
        // Reads the draft rather than the drop-down, to see that the choice has got as far as the
        // editing state.
        const auto keyName = [&panel, macroStep] {
            return macroStep ? panel.state().draft().steps[0].keyName : panel.state().draft().keyName;
        };
        QComboBox *box = dropdown->comboBox();
        box->setFocus(Qt::TabFocusReason);

        // The letter that opens the picker must not be lost: it becomes the start of the search
        // text.
        QTest::keyClick(box, Qt::Key_F);
        // A QPointer becomes null when the picker is deleted. The test waits for just that after
        // Enter and Esc, where a plain pointer would be left dangling.
        QPointer<ui::KeyPicker> picker = dropdown->picker();
        QVERIFY(picker);
        QCOMPARE(picker->searchField()->text(), QStringLiteral("f"));
        QTRY_VERIFY(picker->searchField()->hasFocus());
        QTest::keyClicks(picker->searchField(), QStringLiteral("5"));
        QCOMPARE(picker->currentName(), QStringLiteral("F5"));
        // "f5" has been typed by now, and Enter takes the current match without any click in the
        // list.
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QCOMPARE(keyName(), QStringLiteral("F5"));
        QTRY_VERIFY(!picker);

        // Opened from the field: at the current key, the groups as headers.
        picker = dropdown->openPicker();
        QCOMPARE(picker->currentName(), QStringLiteral("F5"));
        QStringList headers;
        for (int row = 0; row < picker->list()->count(); ++row) {
            // Headers are rows of the list that cannot be selected, which is how they are told
            // from keys here.
            if (!(picker->list()->item(row)->flags() & Qt::ItemIsSelectable))
                headers.append(picker->list()->item(row)->text());
        }
        // The extra brackets keep the commas of the list from being read as separate arguments of
        // the macro.
        QCOMPARE(headers, (QStringList{"Navigation & editing", "Function keys", "Letters", "Digits", "Symbols", "Keypad"}));
        // The search field keeps the focus and passes the arrows on to the list, so one can go on
        // typing after moving.
        QTest::keyClick(picker->searchField(), Qt::Key_Down);
        QCOMPARE(picker->currentName(), QStringLiteral("F6"));
        // F6 was current but not taken; Esc closes the picker and leaves F5 in the draft.
        QTest::keyClick(picker->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!picker);
        QCOMPARE(keyName(), QStringLiteral("F5"));

        // "page", then Down to the second match, across no header.
        picker = dropdown->openPicker(QStringLiteral("page"));
        // Page Up is the best match for "page" and current at first, so one step down leads to
        // Page Down.
        QTest::keyClick(picker->searchField(), Qt::Key_Down);
        // The keypad's Enter this time, Qt::Key_Enter, where the first search used Qt::Key_Return;
        // both have to accept.
        QTest::keyClick(picker->searchField(), Qt::Key_Enter);
        QCOMPARE(keyName(), QStringLiteral("Page Down"));
    }

    void keyDropdownSize_data()
    {
        QTest::addColumn<bool>("inPanel");
        QTest::newRow("alone") << false;
        QTest::newRow("in the panel's style") << true;
    }
    void keyDropdownSize()
    {
        QFETCH(bool, inPanel);
        ui::KeyEditorPanel panel(keyWith(keystroke(4, 0)), {}, {}, {});
        // Stands outside any panel, so the sizes are also compared without the panel's style.
        ui::KeyDropdown alone(QString(), QStringLiteral("Num Lock"), {});
        ui::KeyDropdown *dropdown = inPanel ? panel.keyDropdown() : &alone;
        QComboBox *box = dropdown->comboBox();
        // As a child of the drop-down it gets the same inherited style as the box it is compared
        // with, and it is deleted along with its parent.
        auto *reference = new ui::Dropdown(dropdown);
        // With this policy Qt sizes the box by a number of characters plus room for an icon, not
        // by its entries. Long names in the list therefore do not widen the panel.
        reference->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        reference->setMinimumContentsLength(ui::KeyDropdown::kMinimumNameLength);
        // The placeholder can have a say in the size, so both boxes get the same one.
        reference->setPlaceholderText(box->placeholderText());
        // Style sheets take effect when a widget is polished, which normally happens on showing.
        // Neither box is shown here, so both are polished before their sizes are asked for.
        box->ensurePolished();
        reference->ensurePolished();
        QCOMPARE(box->sizeHint(), reference->sizeHint());
        QCOMPARE(box->minimumSizeHint(), reference->minimumSizeHint());
    }

};

// Makes the application object and runs the slots. The include after it brings in what moc
// generates for a class with Q_OBJECT that is declared in a .cpp file; the program would not link
// without it.
QTEST_MAIN(KeyActionEditorTest)
#include "key_action_editor_test.moc"
