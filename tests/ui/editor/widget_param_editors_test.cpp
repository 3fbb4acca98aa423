/*
 * Checks how a widget's parameters travel from stored JSON into the editor's draft fields and
 * back. KeyEditorPanelState loads a key's params as drafts, mostly texts, for several widget types
 * at once; tests change a draft or the type, and _build() turns the drafts of the current type
 * into params again. Bad input is not refused on entry but replaced by a fallback when the key is
 * built. Further tests cover the number readers, the match between the domain's parameters and the
 * ui's controls, and the same path through a real panel.
 */
#include "ui/editor/widget_param_editors.h"

#include "domain/actions/smart_key_action.h"
#include "ui/cells/widget_type_view.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/editor/swatch_row.h"
#include "ui/editor/widget_param_editors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace zentile;
using domain::Json;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;
using ui::KeyEditorPanelState;

using StateEdit = std::function<void(KeyEditorPanelState &)>;
// QTest columns carry only types known to the meta-type system. The macro has to stand at global
// scope, before the first addColumn() with the type.
Q_DECLARE_METATYPE(StateEdit)
Q_DECLARE_METATYPE(LayerWidgetType)

namespace {

// Makes a key of the given type from JSON text, with the type's default span; the action is left
// as Fields sets it.
SmartKeyPtr widget(LayerWidgetType type, const char *params)
{
    SmartKey::Fields fields;
    fields.type = type;
    fields.label = "W";
    fields.colSpan = domain::defaultSpan(type).columns;
    fields.rowSpan = domain::defaultSpan(type).rows;
    fields.params = std::make_shared<const Json>(Json::parse(params));
    return SmartKey::create(std::move(fields));
}

// Returns a reference into the state's own draft, so assigning to it changes what the next
// _build() writes.
ui::ParamDraft &param(KeyEditorPanelState &state, LayerWidgetType type, const char *key)
{
    return state.draft().params.at(type, key);
}

// The text shows differences that a comparison of values could miss, such as 3 against 3.0 or
// another order of keys. A key without parameters gives "{}".
QString paramsOf(const SmartKeyPtr &key)
{
    return QString::fromStdString(key->params()->dump());
}

} // namespace

// The loading and building slots work on the state alone, without a window;
// sectionControlsEditTheFields() repeats the path through the panel's controls.
class WidgetParamEditorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row gives the stored params and the eleven field texts expected from them. The fields of
    // other types are checked too, because loading fills them whatever the key's own type is.
    void loading_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QStringList>("fields"); // sliderUp, sliderDown, stepPx, jogLeft, jogRight, detents, dpad x4, gain
        QTest::addColumn<int>("sliderModifiers");
        QTest::newRow("empty params take the fallbacks")
            << LayerWidgetType::slider << "{}"
            << QStringList{"↑ Arrow", "↓ Arrow", "24", "← Arrow", "→ Arrow", "24", "↑ Arrow", "↓ Arrow", "← Arrow",
                           "→ Arrow", "2.0"}
            << 0;
        // The D-pad's "up":4 also fills the slider's field, so both read "A", and its modifiers 2
        // reach the slider as well. "left":80 and "right":79 are the arrows that are also the
        // fallbacks.
        QTest::newRow("shared keys load into every type's fields")
            << LayerWidgetType::dpad << R"({"up":4,"down":5,"left":80,"right":79,"modifiers":2})"
            << QStringList{"A", "B", "24", "← Arrow", "→ Arrow", "24", "A", "B", "← Arrow", "→ Arrow", "2.0"} << 2;
        // -5 is loaded as it stands, with no lower limit, and a gain stored as the integer 3 reads
        // "3", while the fallback reads "2.0".
        QTest::newRow("integers as written, gain integer without decimals")
            << LayerWidgetType::trackpad << R"({"stepPx":-5,"detents":30,"gain":3})"
            << QStringList{"↑ Arrow", "↓ Arrow", "-5", "← Arrow", "→ Arrow", "30", "↑ Arrow", "↓ Arrow", "← Arrow",
                           "→ Arrow", "3"}
            << 0;
        QTest::newRow("real gain keeps its decimals; nulls are absent")
            << LayerWidgetType::trackpad << R"({"up":null,"gain":1.25})"
            << QStringList{"↑ Arrow", "↓ Arrow", "24", "← Arrow", "→ Arrow", "24", "↑ Arrow", "↓ Arrow", "← Arrow",
                           "→ Arrow", "1.25"}
            << 0;
        // 200 is c8 in hexadecimal, so a usage without a name shows as "Key 0xc8". 2.5 is no
        // integer and detents falls back to 24; a text as "gain" gives 2.0 and a boolean as
        // "modifiers" gives 0.
        QTest::newRow("usage outside the catalog; values of other types fall back")
            << LayerWidgetType::jogDial << R"({"left":200,"right":"x","detents":2.5,"gain":"fast","modifiers":true})"
            << QStringList{"↑ Arrow", "↓ Arrow", "24", "Key 0xc8", "→ Arrow", "24", "↑ Arrow", "↓ Arrow", "Key 0xc8",
                           "→ Arrow", "2.0"}
            << 0;
    }
    void loading()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(QString, params);
        QFETCH(QStringList, fields);
        QFETCH(int, sliderModifiers);
        const KeyEditorPanelState s(widget(type, params.toUtf8().constData()));
        const ui::ParamDrafts &p = s.draft().params;
        // This order has to match the expected lists in loading_data(), as the comparison goes by
        // position.
        const QStringList loaded{p.at(LayerWidgetType::slider, "up").text,     p.at(LayerWidgetType::slider, "down").text,
                                 p.at(LayerWidgetType::slider, "stepPx").text, p.at(LayerWidgetType::jogDial, "left").text,
                                 p.at(LayerWidgetType::jogDial, "right").text, p.at(LayerWidgetType::jogDial, "detents").text,
                                 p.at(LayerWidgetType::dpad, "up").text,       p.at(LayerWidgetType::dpad, "down").text,
                                 p.at(LayerWidgetType::dpad, "left").text,     p.at(LayerWidgetType::dpad, "right").text,
                                 p.at(LayerWidgetType::trackpad, "gain").text};
        QCOMPARE(loaded, fields);
        QCOMPARE(p.at(LayerWidgetType::slider, "modifiers").modifiers, int64_t(sliderModifiers));
    }

    // The last column is the complete params text after building. An empty StateEdit means the key
    // is built as loaded, which shows what a plain open and save would write.
    void building_data()
    {
        QTest::addColumn<LayerWidgetType>("type");
        QTest::addColumn<QString>("params");
        QTest::addColumn<StateEdit>("edit");
        QTest::addColumn<QString>("written");
        // Fields that were absent and stay untouched are not written, so opening a key does not
        // fill its params with fallbacks.
        QTest::newRow("slider defaults") << LayerWidgetType::slider << "{}" << StateEdit()
                                         << "{}";
        QTest::newRow("slider with Shift") << LayerWidgetType::slider << R"({"modifiers":2})" << StateEdit()
                                           << R"({"modifiers":2})";
        // Clearing bit 2 from 2 leaves 0, and modifiers of 0 are left out instead of being written
        // as 0.
        QTest::newRow("slider modifier deselected")
            << LayerWidgetType::slider << R"({"modifiers":2})"
            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::slider, "modifiers").modifiers = ui::toggledModifier(2, 2, false); })
            << "{}";
        // Unlike an untouched field, a changed one is written even when its text is unusable and
        // the fallback 24 takes its place.
        QTest::newRow("empty step reads 24") << LayerWidgetType::slider << "{}"
                                             << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::slider, "stepPx").text.clear(); })
                                             << R"({"stepPx":24})";
        QTest::newRow("letters read 24") << LayerWidgetType::slider << "{}"
                                         << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::slider, "stepPx").text = QStringLiteral("abc"); })
                                         << R"({"stepPx":24})";
        // Blanks around the number are dropped and the sign is kept.
        QTest::newRow("negative step kept") << LayerWidgetType::slider << "{}"
                                            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::slider, "stepPx").text = QStringLiteral(" -5 "); })
                                            << R"({"stepPx":-5})";
        QTest::newRow("fraction reads 24") << LayerWidgetType::jogDial << "{}"
                                           << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::jogDial, "detents").text = QStringLiteral("2.5"); })
                                           << R"({"detents":24})";
        // Gain is written as a real even for whole numbers: "3" becomes 3.0, whereas steps and
        // detents stay integers.
        QTest::newRow("gain integer stored as a real")
            << LayerWidgetType::trackpad << "{}"
            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::trackpad, "gain").text = QStringLiteral("3"); }) << R"({"gain":3.0})";
        QTest::newRow("gain word stored as 2.0")
            << LayerWidgetType::trackpad << R"({"gain":1.5})"
            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::trackpad, "gain").text = QStringLiteral("fast"); }) << R"({"gain":2.0})";
        // A gain has to be finite to be stored; JSON has no way to write infinity.
        QTest::newRow("gain that is not finite stored as 2.0")
            << LayerWidgetType::trackpad << "{}"
            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::trackpad, "gain").text = QStringLiteral("inf"); }) << R"({"gain":2.0})";
        // The new type keeps the parameters it shares with the old one, left and right, and drops
        // up and down. Detents was not in the stored params, yet after the type change it is
        // written with its fallback 24.
        QTest::newRow("D-pad changed to a jog dial")
            << LayerWidgetType::dpad << R"({"up":82,"down":81,"left":80,"right":79})"
            << StateEdit([](KeyEditorPanelState &s) { s.setType(LayerWidgetType::jogDial); })
            << R"({"left":80,"right":79,"detents":24})";
        QTest::newRow("jog dial changed to a key loses its params")
            << LayerWidgetType::jogDial << R"({"left":80,"right":79,"detents":12})"
            << StateEdit([](KeyEditorPanelState &s) { s.setType(LayerWidgetType::key); }) << "{}";
        // The field holds "Key 0xc8" for 200, and building turns that text back into the same
        // number, so a usage without a name survives an edit.
        QTest::newRow("D-pad with an unnamed usage keeps it")
            << LayerWidgetType::dpad << R"({"up":200,"down":81,"left":80,"right":79})" << StateEdit()
            << R"({"up":200,"down":81,"left":80,"right":79})";
        // "W" is written as usage 26. The other three directions were absent and stay so.
        QTest::newRow("D-pad key chosen by name")
            << LayerWidgetType::dpad << "{}"
            << StateEdit([](KeyEditorPanelState &s) { param(s, LayerWidgetType::dpad, "up").text = QStringLiteral("W"); })
            << R"({"up":26})";
    }
    void building()
    {
        QFETCH(LayerWidgetType, type);
        QFETCH(QString, params);
        QFETCH(StateEdit, edit);
        QFETCH(QString, written);
        KeyEditorPanelState state(widget(type, params.toUtf8().constData()));
        // Calling an empty std::function throws std::bad_function_call, so rows without an edit
        // skip the call.
        if (edit)
            edit(state);
        const SmartKeyPtr built = state._build();
        QCOMPARE(paramsOf(built), written);
        if (!state.hasActionSection()) // parameter widgets carry the no-op action
            QCOMPARE(built->action(), domain::SmartKeyActionPtr(domain::NoopAction::instance()));
    }

    // The decimal reader takes what the integer reader takes and fractions too: "2.5" gives no
    // integer but 2.5. Neither reads hexadecimal. Twenty nines do not fit 64 bits, so there is no
    // integer, and the decimal prints as 1e+20 with QString::number's six digits.
    void readNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("integer"); // "" for none
        QTest::addColumn<QString>("decimal");
        QTest::newRow("integer") << "24" << "24" << "24";
        QTest::newRow("sign and blanks") << "  +7 " << "7" << "7";
        QTest::newRow("negative") << "-10" << "-10" << "-10";
        QTest::newRow("fraction") << "2.5" << "" << "2.5";
        QTest::newRow("hex is no decimal integer") << "0x1F" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << "" << "1e+20";
    }
    void readNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, integer);
        QFETCH(QString, decimal);
        const auto asInteger = ui::readInteger(text);
        // An empty text stands for no value, which keeps it apart from a value of zero, printed as
        // "0".
        QCOMPARE(asInteger ? QString::number(*asInteger) : QString(), integer);
        const auto asDecimal = ui::readDecimal(text);
        QCOMPARE(asDecimal ? QString::number(*asDecimal) : QString(), decimal);
    }

    // Every parameter of a type has one control on its page, and every control edits a
    // parameter of its type: the ui's table and the domain's agree.
    void everyParameterHasAControl()
    {
        for (const LayerWidgetType type : domain::allWidgetTypes()) {
            QStringList controls;
            // The length is passed along, so the key does not have to end in a null character.
            for (const ui::ParamControl &control : ui::widgetTypeView(type).editorPage)
                controls.append(QString::fromLatin1(control.key.data(), qsizetype(control.key.size())));
            QStringList params;
            for (const domain::WidgetParam &param : domain::widgetTypeInfo(type).params)
                params.append(QString::fromLatin1(param.key.data(), qsizetype(param.key.size())));
            // Sorted because the page may show the controls in another order than the domain lists
            // them. Duplicates stay in the lists, so two controls for one parameter fail as well.
            controls.sort();
            params.sort();
            QCOMPARE(controls, params);
            // A type without parameters must not get a section at all.
            QCOMPARE(ui::WidgetParamEditor::hasSection(type), !params.isEmpty());
        }
    }

    // The panel is not shown here, so the checks on visibility ask how controls stand within their
    // section.
    void sectionControlsEditTheFields()
    {
        ui::KeyEditorPanel panel(widget(LayerWidgetType::dpad, R"({"up":4})"), {}, {}, {});
        auto *section = panel.paramEditor();
        QVERIFY(!section->isHidden());
        const auto dropdowns = section->findChildren<ui::KeyDropdown *>();
        ui::KeyDropdown *up = nullptr;
        for (ui::KeyDropdown *dropdown : dropdowns) {
            // isVisibleTo() tells whether the dropdown would show if the section did. This leaves
            // out an "Up" dropdown on a hidden page, since the slider has an "up" parameter too.
            if (dropdown->isVisibleTo(section) && dropdown->comboBox()->accessibleName() == QStringLiteral("Up"))
                up = dropdown;
        }
        QVERIFY(up);
        QCOMPARE(up->currentName(), QStringLiteral("A"));
        const int index = up->comboBox()->findText(QStringLiteral("Page Up"));
        up->comboBox()->setCurrentIndex(index);
        // Sent by hand, since setCurrentIndex() alone does not emit activated().
        Q_EMIT up->comboBox()->activated(index);
        QCOMPARE(panel.state().draft().params.at(LayerWidgetType::dpad, "up").text, QStringLiteral("Page Up"));
        // "Page Up" replaces the stored 4 with 75; the directions that were not set stay out.
        QCOMPARE(paramsOf(panel.state()._build()), QStringLiteral(R"({"up":75})"));

        // The trackpad's field is read only when the widget is built.
        const int trackpad = panel.typeBox()->findText(QStringLiteral("Trackpad"));
        panel.typeBox()->setCurrentIndex(trackpad);
        Q_EMIT panel.typeBox()->activated(trackpad);
        QLineEdit *gain = nullptr;
        for (QLineEdit *edit : section->findChildren<QLineEdit *>()) {
            if (edit->accessibleName() == QStringLiteral("Cursor gain"))
                gain = edit;
        }
        QVERIFY(gain);
        QCOMPARE(gain->text(), QStringLiteral("2.0"));
        QCOMPARE(gain->placeholderText(), QStringLiteral("2.0"));
        // Selects the "2.0" that is there, so the typed text replaces it instead of joining it.
        gain->selectAll();
        QTest::keyClicks(gain, QStringLiteral("1.5x"));
        // The draft keeps the text exactly as typed, "1.5x". As that is no number, building writes
        // 2.0 and not the 1.5 it starts with, and nothing of the D-pad's "up" is left.
        QCOMPARE(panel.state().draft().params.at(LayerWidgetType::trackpad, "gain").text, QStringLiteral("1.5x"));
        QCOMPARE(paramsOf(panel.state()._build()), QStringLiteral(R"({"gain":2.0})"));
    }
};

// Widgets need the application object that this main() creates before the first slot runs.
QTEST_MAIN(WidgetParamEditorsTest)
#include "widget_param_editors_test.moc"
