// The layer editor: a new layer with every widget type, the key editor panel on each action
// kind, a slider's parameters, a macro of three steps, the drag outline and the full-grid
// notice.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "domain/actions/smart_key_action.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/editor_screen.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/ui_icon.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zentile;
using domain::LayerWidgetType;
using domain::SmartKey;

using screens::idleLayers;

namespace {

// The key editor panel scrolls inside the main window's default size.
constexpr QSize kPanelSize = screens::kWindowSize;

// Changes a key by replacing it: the fields are copied, `change` edits the copy, and a new key is
// created from it. The key passed in keeps its old fields, so a caller must store the returned key
// and can't find it by comparing with the old one.
domain::SmartKeyPtr withFields(domain::SmartKeyPtr key, const std::function<void(SmartKey::Fields &)> &change)
{
    SmartKey::Fields fields = key->fields();
    change(fields);
    return SmartKey::create(std::move(fields));
}

// A new layer holding one widget of every type, some with colours and icons.
std::unique_ptr<ui::EditorScreen> everyTypeEditor(screens::SceneContext &context)
{
    // std::nullopt opens the editor on a new layer; buildFullGrid passes a layer definition
    // instead and gets an opened preset.
    auto screen = std::make_unique<ui::EditorScreen>(idleLayers(context), std::nullopt);
    ui::EditorState &state = screen->state();
    // Rows come first, then columns: buildEmptyForHover calls resize(6, 7) for what its scene
    // describes as a 7 x 6 grid. This one is 6 columns by 4 rows, 24 cells.
    state.document().resize(4, 6);
    // The order here fixes the indices that the builders below pass to selectAndChange: 0 jog
    // dial, 1 slider, 2 key, 3 D-pad, 4 toggle, 5 label, 6 trackpad, 7 key. Inserting a type in
    // the middle would make those builders change the wrong widget, so add new ones at the end.
    for (LayerWidgetType type : {LayerWidgetType::jogDial, LayerWidgetType::slider, LayerWidgetType::key,
                                 LayerWidgetType::dpad, LayerWidgetType::toggle, LayerWidgetType::label,
                                 LayerWidgetType::trackpad, LayerWidgetType::key})
        state.interaction().addWidget(type);
    // Adding widgets may leave one selected; the every-type scene wants the palette, and the other
    // builders make their own selection.
    state.interaction().clearSelection();
    return screen;
}

// The cast is unchecked. It holds because the scenes that use it pair it with a builder returning
// the EditorScreen itself; a builder that wrapped the screen in another widget would break it.
ui::EditorScreen *editorOf(QWidget &widget)
{
    return static_cast<ui::EditorScreen *>(&widget);
}

// Selects the widget at `index` and applies `change` to it first, as the panel would.
void selectAndChange(ui::EditorScreen &screen, int index, const std::function<void(SmartKey::Fields &)> &change)
{
    // `index` counts in document.keys(), in the order the widgets were added, and must be below
    // the number of keys, since it isn't checked.
    ui::EditorDocument &document = screen.state().document();
    ui::EditorInteraction &interaction = screen.state().interaction();
    // Selecting needs the placed entry, not the key, so the entry is found by comparing keys. A
    // widget without a place on the grid has no match, and then nothing is selected.
    for (const auto &placed : document.placed()) {
        if (placed.key == document.keys()[size_t(index)]) {
            interaction.selectPlaced(placed);
            break;
        }
    }
    // Acts on the selection, so the loop above has to come first.
    interaction.applyToSelection(withFields(document.keys()[size_t(index)], change));
    // A new selection makes a fresh panel that loads the changed widget.
    interaction.clearSelection();
    // The search is repeated because applying put a newly created key in the document: the entry
    // found the first time belongs to the key that was replaced.
    for (const auto &placed : document.placed()) {
        if (placed.key == document.keys()[size_t(index)]) {
            interaction.selectPlaced(placed);
            break;
        }
    }
}

std::unique_ptr<QWidget> buildEveryType(screens::SceneContext &context)
{
    return everyTypeEditor(context);
}

std::unique_ptr<QWidget> buildKeystroke(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    selectAndChange(*screen, 2, [](SmartKey::Fields &fields) {
        fields.label = "Copy";
        // The key's HID usage comes first, then the modifier bits: 6 is C, 1 is left Ctrl and 16
        // is right Ctrl, so the mask is 17. Using both Ctrl keys shows that the panel tells left
        // from right.
        fields.action = std::make_shared<const domain::KeystrokeAction>(6, 1 | 16);
        fields.backgroundColorValue = 0xFF3B2F4F;
        fields.labelColorValue = 0xFF00E5FF;
    });
    return screen;
}

std::unique_ptr<QWidget> buildText(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    selectAndChange(*screen, 4, [](SmartKey::Fields &fields) {
        fields.label = "Sum";
        fields.action = std::make_shared<const domain::TextBlockAction>("=SUM(A1:A9)");
        fields.icon = 0xEF10;
    });
    return screen;
}

std::unique_ptr<QWidget> buildMacro(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    selectAndChange(*screen, 7, [](SmartKey::Fields &fields) {
        fields.label = "Save all";
        // HidReport takes the modifier bits first and then the keys, the reverse of
        // KeystrokeAction. With 1 for left Ctrl and 2 for left Shift, the steps are Ctrl+S (22),
        // Ctrl+Shift+S (1 + 2 = 3) and Enter (40) without a modifier.
        std::vector<domain::MacroStep> steps{
            domain::MacroStep(domain::HidReport(1, {22}), 40),
            domain::MacroStep(domain::HidReport(3, {22}), 120),
            domain::MacroStep(domain::HidReport(0, {40}), 0),
        };
        fields.action = std::make_shared<const domain::MacroAction>(std::move(steps));
    });
    return screen;
}

std::unique_ptr<QWidget> buildSlider(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    selectAndChange(*screen, 1, [](SmartKey::Fields &fields) {
        // A slider is set up through `params`, and its action is left as it was. The numbers are
        // HID usages, 87 for keypad plus and 86 for keypad minus, and modifier 2 is left Shift.
        fields.params = std::make_shared<const domain::Json>(
            domain::Json{{"up", 87}, {"down", 86}, {"modifiers", 2}, {"stepPx", 16}});
    });
    return screen;
}

std::unique_ptr<QWidget> buildMedia(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    selectAndChange(*screen, 2, [](SmartKey::Fields &fields) {
        fields.label = "Mute";
        // This code comes from the HID consumer page, where 0xE2 is Mute; it is not a keyboard
        // usage like those in KeystrokeAction.
        fields.action = std::make_shared<const domain::ConsumerKeyAction>(0xE2);
    });
    return screen;
}

// Every type on a grid made smaller afterwards: two widgets have no place.
std::unique_ptr<QWidget> buildUnplaced(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    // Shrinks the grid from 24 cells to 12 after the eight widgets were added. The order matters:
    // the notice counts widgets the layer already holds that no longer fit.
    screen->state().document().resize(3, 4);
    return screen;
}

std::unique_ptr<QWidget> buildFullGrid(screens::SceneContext &context)
{
    domain::LayerDefinition layer;
    layer.id = "numpad";
    layer.displayName = "Numpad";
    layer.columns = 3;
    layer.rows = 2;
    // Six keys for 3 x 2 = 6 cells, so tapTrackpadEntry finds no free cell. Changing the columns
    // or rows means changing the number of labels too, or the notice won't appear.
    for (const char *label : {"7", "8", "9", "4", "5", "6"}) {
        SmartKey::Fields fields;
        fields.label = label;
        fields.action = std::make_shared<const domain::KeystrokeAction>(36, 0);
        layer.keys.push_back(SmartKey::create(std::move(fields)));
    }
    return std::make_unique<ui::EditorScreen>(idleLayers(context), layer);
}

// Clicks the real palette entry, so the notice comes up the way it does for a user. It needs the
// full grid from buildFullGrid.
void tapTrackpadEntry(QWidget &widget, screens::SceneContext &)
{
    editorOf(widget)->palettePane()->entry(LayerWidgetType::trackpad)->click();
}

// Runs as `prepare` because the cell size and the canvas position are only right once the window
// has been laid out.
void hoverDpad(QWidget &widget, screens::SceneContext &)
{
    ui::EditorScreen *screen = editorOf(widget);
    ui::EditorCanvas *canvas = screen->canvas();
    const QSizeF cell = canvas->cellSize();
    // The point lies 2.2 cells from the left and 2.9 from the top of the canvas, translated to
    // window coordinates. With cells of 100 x 80, that is (220, 232) before the canvas's own
    // offset is added.
    const QPointF corner = canvas->mapTo(canvas->window(), QPointF(2.2 * cell.width(), 2.9 * cell.height()));
    // Sets the hover state directly, with no real drag under way, so the outline stays until the
    // scene is drawn.
    screen->state().interaction().updateHover(ui::DragData(LayerWidgetType::dpad), corner);
}

// The grid isn't empty despite the name: the eight widgets stay, and growing from 24 to 42 cells
// leaves room around them for the outline.
std::unique_ptr<QWidget> buildEmptyForHover(screens::SceneContext &context)
{
    auto screen = everyTypeEditor(context);
    screen->state().document().resize(6, 7);
    return screen;
}

} // namespace

// Registration stores the functions during static initialisation; no widget is built until the
// tool calls `build`. The object's name is made from the line number, so two scenes can't start on
// the same line.
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-every-type"),
                             QStringLiteral("editor, new layer with every widget type, palette shown"), screens::kWindowSize,
                             buildEveryType, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-keystroke"),
                             QStringLiteral("editor, key with a keystroke (Ctrl + right Ctrl + C) selected"),
                             kPanelSize, buildKeystroke, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-text"),
                             QStringLiteral("editor, toggle with a text block and an icon selected"), kPanelSize,
                             buildText, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-macro"),
                             QStringLiteral("editor, key with a macro of three steps selected"), kPanelSize, buildMacro,
                             {}});
// Same builder as the default-size scene, so a change to buildKeystroke alters both pictures.
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-keystroke-minimum"),
                             QStringLiteral("editor at the window's minimum size, 880 x 600, a keystroke selected"),
                             screens::kMinimumWindowSize, buildKeystroke, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-macro-minimum"),
                             QStringLiteral("editor at the window's minimum size, 880 x 600, a macro selected"),
                             screens::kMinimumWindowSize, buildMacro, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-slider"),
                             QStringLiteral("editor, slider parameters with Shift"), kPanelSize, buildSlider, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-panel-media"),
                             QStringLiteral("editor, key with the media key Mute selected"), kPanelSize, buildMedia, {}});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-unplaced"),
                             QStringLiteral("editor, grid made smaller: widgets that don't fit are counted"),
                             screens::kWindowSize, buildUnplaced, {}});
// Builder and `prepare` belong together: hoverDpad casts the widget to an EditorScreen.
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-drag-outline"),
                             QStringLiteral("editor, D-pad dragged from the palette over a 7 x 6 grid"), screens::kWindowSize,
                             buildEmptyForHover, hoverDpad});
ZENTILE_SCENE(screens::Scene{QStringLiteral("editor-grid-full"),
                             QStringLiteral("editor, full 3 x 2 preset after tapping Trackpad: the notice"),
                             screens::kWindowSize, buildFullGrid, tapTrackpadEntry});
