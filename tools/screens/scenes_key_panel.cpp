// The key editor panel for keyboard and screen reader users and with labels the phone
// shortens: a preset key with a long label, and a colour swatch and the icon button with
// keyboard focus, and a macro being recorded, each at the main window's default and minimum
// sizes; the key picker.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/swatch_row.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;

using screens::idleLayers;

namespace {

// A preset-like 3 x 2 layer whose first key has a label longer than the panel's limit,
// with that key selected.
std::unique_ptr<QWidget> buildLongLabel(screens::SceneContext &context)
{
    domain::LayerDefinition layer;
    layer.id = "editing";
    layer.displayName = "Editing";
    layer.columns = 3;
    layer.rows = 2;
    // "Screenshot" has to stay first, since selectIndex(0) below picks the key whose label gets
    // shortened.
    for (const char *label : {"Screenshot", "Cut", "Copy", "Paste", "Undo", "Redo"}) {
        SmartKey::Fields fields;
        fields.label = label;
        // The six keys share one keystroke, Ctrl+C (usage 6, modifier 1), whatever their label
        // says; this scene is about the label.
        fields.action = std::make_shared<const domain::KeystrokeAction>(6, 1);
        layer.keys.push_back(SmartKey::create(std::move(fields)));
    }
    auto screen = std::make_unique<ui::EditorScreen>(idleLayers(context), layer);
    // Selecting is what brings up the key panel that the focus scenes look for with panelOf.
    screen->state().interaction().selectIndex(0);
    return screen;
}

// Searches the whole widget tree, so it doesn't depend on the type of the built widget. It returns
// null when no panel exists, for instance when nothing is selected, and callers have to check for
// that.
ui::KeyEditorPanel *panelOf(QWidget &widget)
{
    return widget.findChild<ui::KeyEditorPanel *>();
}

void focusTealSwatch(QWidget &widget, screens::SceneContext &)
{
    if (ui::KeyEditorPanel *panel = panelOf(widget)) {
        // Qt gives a widget real keyboard focus only in the active window; without this, setFocus
        // would merely note the button for later and no focus mark would be drawn.
        QApplication::setActiveWindow(&widget);
        // Index 7 is the swatch that the scenes call "teal"; a change to the order of the swatches
        // has to be followed here. The Tab reason makes this count as keyboard focus, which styles
        // may draw differently from focus by mouse.
        panel->backgroundRow()->swatchButton(7)->setFocus(Qt::TabFocusReason);
    }
}

// Same steps as focusTealSwatch, for the icon button: activate the window first, then focus with
// the Tab reason. Without a panel the scene is drawn unfocused.
void focusIconButton(QWidget &widget, screens::SceneContext &)
{
    if (ui::KeyEditorPanel *panel = panelOf(widget)) {
        QApplication::setActiveWindow(&widget);
        panel->iconButton()->setFocus(Qt::TabFocusReason);
    }
}

// A macro of three steps being recorded, the panel scrolled to its end.
std::unique_ptr<QWidget> buildRecording(screens::SceneContext &context)
{
    domain::LayerDefinition layer;
    layer.id = "macros";
    layer.displayName = "Macros";
    layer.columns = 3;
    layer.rows = 2;
    SmartKey::Fields fields;
    fields.label = "Save all";
    // Ctrl+S, Ctrl+Shift+S and Enter, with the modifier bits ahead of the key usages in each
    // report. Three steps make the panel long enough to be worth scrolling to its end.
    fields.action = std::make_shared<const domain::MacroAction>(std::vector<domain::MacroStep>{
        domain::MacroStep(domain::HidReport(1, {22}), 40), domain::MacroStep(domain::HidReport(3, {22}), 120),
        domain::MacroStep(domain::HidReport(0, {40}), 0)});
    layer.keys.push_back(SmartKey::create(std::move(fields)));
    auto screen = std::make_unique<ui::EditorScreen>(idleLayers(context), layer);
    // The layer holds just this one key, so index 0 is the macro and its steps fill the panel.
    screen->state().interaction().selectIndex(0);
    return screen;
}

// Has to run as `prepare`: the scroll range used here exists only after the panel has been laid
// out. Without a panel the scene is drawn with no recording.
void recordAtTheEnd(QWidget &widget, screens::SceneContext &)
{
    ui::KeyEditorPanel *panel = panelOf(widget);
    if (!panel)
        return;
    panel->macroEditor()->startRecording();
    // Read after recording has started, so the maximum reflects any change in the panel's height
    // that is already in effect.
    QScrollBar *bar = panel->findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Nothing the tool does afterwards is a key press to record.
    panel->macroEditor()->stopRecording();
    // The last call must be a start: the scene shows the "Stop" button, which belongs to a running
    // recording.
    panel->macroEditor()->startRecording();
}

// The key picker after typing `typed`, drawn as a child of a window of its size (a popup
// would be a window of its own).
std::unique_ptr<QWidget> buildKeyPicker(const QString &typed)
{
    // The host gets no layout, so nothing resizes the picker along with it. That is why 260 x 340
    // appears for the host, for the picker and again in the scenes' sizes; change them together.
    auto host = std::make_unique<QWidget>();
    host->resize(260, 340);
    // Owned by the host through Qt's parent link, so the plain `new` needs no matching delete.
    auto *picker = new ui::KeyPicker(host.get(), QStringLiteral("F5"), typed, {});
    // Passing Qt::Widget replaces the window flags, which turns the popup into an ordinary child
    // drawn as part of the host.
    picker->setParent(host.get(), Qt::Widget);
    picker->setGeometry(0, 0, 260, 340);
    // Needed because setParent hides a widget, even when the parent stays the same.
    picker->show();
    return host;
}

} // namespace

// Recording begins in `prepare`, not in the builder, so buildRecording alone would show the macro
// at rest.
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-macro-recording"),
                             QStringLiteral("editor, a macro being recorded: \"Stop\" and the drag handles"),
                             screens::kWindowSize, buildRecording, recordAtTheEnd});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-macro-recording-minimum"),
                             QStringLiteral("editor at 880 x 600, a macro being recorded"), screens::kMinimumWindowSize,
                             buildRecording, recordAtTheEnd});
// The lambda is there because `build` takes only the context, while buildKeyPicker wants the typed
// text.
ZENTILE_SCENE(screens::Scene{QStringLiteral("key-picker"), QStringLiteral("key picker opened on F5, in groups"),
                             QSize(260, 340), [](screens::SceneContext &) { return buildKeyPicker(QString()); }, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("key-picker-search"), QStringLiteral("key picker after typing \"page\""),
                             QSize(260, 340), [](screens::SceneContext &) { return buildKeyPicker(QStringLiteral("page")); },
                             {}});
// The search text must match no key name; a key whose name contains "zz" would spoil this scene.
ZENTILE_SCENE(screens::Scene{QStringLiteral("key-picker-no-match"), QStringLiteral("key picker after typing \"zz\""),
                             QSize(260, 340), [](screens::SceneContext &) { return buildKeyPicker(QStringLiteral("zz")); },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-long-label"),
                             QStringLiteral("editor, preset key labelled \"Screenshot\": shortened on the phone"),
                             screens::kWindowSize, buildLongLabel, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-long-label-minimum"),
                             QStringLiteral("editor at 880 x 600, preset key labelled \"Screenshot\""),
                             screens::kMinimumWindowSize, buildLongLabel, {}});
// The selected key comes from buildLongLabel, so these focus scenes also show the long label.
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-swatch-focus"),
                             QStringLiteral("editor, the background swatch \"teal\" has keyboard focus"), screens::kWindowSize,
                             buildLongLabel, focusTealSwatch});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-swatch-focus-minimum"),
                             QStringLiteral("editor at 880 x 600, the background swatch \"teal\" has keyboard focus"),
                             screens::kMinimumWindowSize, buildLongLabel, focusTealSwatch});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-icon-focus"),
                             QStringLiteral("editor, the icon button has keyboard focus"), screens::kWindowSize, buildLongLabel,
                             focusIconButton});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-icon-focus-minimum"),
                             QStringLiteral("editor at 880 x 600, the icon button has keyboard focus"),
                             screens::kMinimumWindowSize, buildLongLabel, focusIconButton});
