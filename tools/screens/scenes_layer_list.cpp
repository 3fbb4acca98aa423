// The layer list and the link as a demanding day brings them: the search over a long
// list, a refresh that keeps what is on screen, a copy selected in view, a layer still
// loading with its actions held, and the pairing view after a phone stopped answering.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "ui/preview/layer_preview_pane.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/layer_list_view.h"
#include "ui/shell/zentile_studio_app.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

using namespace zentile;

using screens::linkedWindow;
using screens::shellOf;

namespace {

// Id of the layer that the scenes select. The layers given to the phone must include it, or
// selectAndWait runs into its timeout.
const QString kCustom = QStringLiteral("custom_1718000000000");

// The sample layers and enough more to scroll the list.
std::vector<tools::PhoneSimulator::Layer> manyLayers()
{
    std::vector<tools::PhoneSimulator::Layer> layers = screens::sampleLayers();
    const char *names[] = {"Blender", "Browser", "Calendar", "Chat", "DAW transport", "Figma", "Gaming WASD",
                           "Git", "Inkscape", "Lightroom", "Mail", "Music", "OBS scenes", "Photoshop",
                           "Presentation", "Shell", "Spreadsheet", "Terminal", "Video call", "Zoom"};
    int n = 0;
    for (const char *name : names) {
        // A copy, not a reference, because push_back below may move the vector's storage. Each new
        // layer takes over the content of the one before it, so the twenty additions all repeat
        // the last sample layer under other names; sampleLayers() must not be empty.
        tools::PhoneSimulator::Layer layer = layers.back();
        // Starting at 10 keeps the suffix at two digits for the twenty names, so the ids are
        // unique and as long as kCustom: "Blender" gets custom_1719000000010 and "Zoom"
        // custom_1719000000029. More than 90 names would need a third digit.
        layer.definition.id = "custom_17190000000" + std::to_string(10 + n++);
        layer.definition.displayName = name;
        layers.push_back(layer);
    }
    return layers;
}

// Null when the shell's preview pane is of another type. The shell can replace the pane, so ask
// again after waiting instead of keeping the pointer.
ui::LayerPreviewPane *paneOf(QWidget &widget)
{
    return qobject_cast<ui::LayerPreviewPane *>(shellOf(widget).previewPane());
}

// A scene on a linked window whose phone `prepare` may use.
screens::Scene linkedScene(QString name, QString description, QSize size,
                           std::function<void(QWidget &, tools::PhoneSimulator &, screens::SceneContext &)> prepare)
{
    // A shared cell that carries the phone from `build` to `prepare`. Both lambdas hold the same
    // cell, also after the Scene has been copied or moved into the registry. It doesn't own the
    // phone, which has to stay alive until `prepare` is done.
    auto phone = std::make_shared<tools::PhoneSimulator *>(nullptr);
    return screens::Scene{std::move(name), std::move(description), size,
                          [phone](screens::SceneContext &context) -> std::unique_ptr<QWidget> {
                              screens::LinkedWindow linked = linkedWindow(context, manyLayers());
                              *phone = linked.phone;
                              // The move is required: `window` is a member of a local object, and
                              // a return moves only whole locals by itself.
                              return std::move(linked.window);
                          },
                          [phone, prepare](QWidget &widget, screens::SceneContext &context) {
                              // Without a phone the scene's own steps are skipped and the window
                              // is drawn as it was built.
                              if (*phone)
                                  prepare(widget, **phone, context);
                          }};
}

// Selects a layer and waits until its preview shows the grid. The result of the wait is ignored,
// so after the default five seconds the scene goes on with whatever is on screen.
void selectAndWait(QWidget &widget, const QString &id, screens::SceneContext &context)
{
    shellOf(widget).shellState()._select(id);
    context.waitUntil([&] {
        // Looked up on each check, since selecting may put a new pane in place during the wait.
        ui::LayerPreviewPane *pane = paneOf(widget);
        return pane && pane->state().body() == ui::LayerPreviewState::Body::Grid;
    });
    context.settle();
}

// Selects a layer before filtering, so the preview is filled while the list gets shorter. The
// window is activated first so that the search field can take the focus.
void searchScene(QWidget &widget, tools::PhoneSimulator &, screens::SceneContext &context, const QString &text)
{
    ui::AppShell &shell = shellOf(widget);
    selectAndWait(widget, kCustom, context);
    widget.activateWindow();
    shell.searchField()->setFocus(Qt::TabFocusReason);
    shell.searchField()->setText(text);
    context.settle();
}

// The pairing view after a call found no reply in time.
screens::Scene stoppedAnsweringScene(QString name, QSize size)
{
    return screens::Scene{
        std::move(name), QStringLiteral("a call found no reply in time: the pairing view says why the link went"),
        size,
        [](screens::SceneContext &context) -> std::unique_ptr<QWidget> {
            link::LinkServer::Options options;
            // Port 0 lets the system choose a free port, so the scene can't clash with a running
            // server.
            options.port = 0;
            // Short, so that the silent phone is given up well within the five seconds that
            // waitUntil allows below.
            options.replyTimeout = std::chrono::milliseconds(200);
            screens::LinkedWindow linked = linkedWindow(context, screens::sampleLayers(), options);
            // Returning null reports the scene as skipped. linkedScene instead draws the window
            // even without a phone.
            if (!linked.phone)
                return nullptr;
            ui::AppShell &shell = linked.window->shell();
            // Silence has to come before the refresh, or the phone could answer the call and the
            // link would stay up.
            linked.phone->setSilent(true);
            shell.shellState()._refresh();
            // The missing link name is the sign that the timeout has ended the link.
            context.waitUntil([&] { return !shell.shellState().linkName().has_value(); });
            return std::move(linked.window);
        },
        [](QWidget &, screens::SceneContext &context) { context.settle(std::chrono::milliseconds(300)); }};
}

} // namespace

ZENTILE_SCENE(linkedScene(QStringLiteral("shell-search-filtered"),
                          QStringLiteral("the layer search: \"sh\" leaves the layers whose names hold it"), screens::kWindowSize,
                          [](QWidget &widget, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // "sh" occurs in Photoshop and Spreadsheet as written, and in Shell
                              // when case is ignored, so the filtered list keeps several of the
                              // added names.
                              searchScene(widget, phone, context, QStringLiteral("sh"));
                          }));

ZENTILE_SCENE(linkedScene(QStringLiteral("shell-search-no-match"),
                          QStringLiteral("the layer search at 880 x 600 with nothing matching"), screens::kMinimumWindowSize,
                          [](QWidget &widget, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // None of the twenty added names contains this text; a new name that
                              // does would break the scene.
                              searchScene(widget, phone, context, QStringLiteral("qwerty"));
                          }));

ZENTILE_SCENE(linkedScene(QStringLiteral("shell-refreshing"),
                          QStringLiteral("Refresh pressed, the phone not answering yet: list and preview stay"),
                          screens::kWindowSize, [](QWidget &widget, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // The layer loads while the phone still answers. Silencing it first
                              // would leave no list and preview content for the refresh to keep,
                              // as preview-loading-held shows.
                              selectAndWait(widget, kCustom, context);
                              phone.setSilent(true);
                              shellOf(widget).refreshButton()->click();
                              context.settle();
                          }));

ZENTILE_SCENE(linkedScene(QStringLiteral("shell-duplicate-selected"),
                          QStringLiteral("after Duplicate at 880 x 600: the copy selected and its tile in view"),
                          screens::kMinimumWindowSize,
                          [](QWidget &widget, tools::PhoneSimulator &, screens::SceneContext &context) {
                              selectAndWait(widget, kCustom, context);
                              ui::LayerPreviewPane *pane = paneOf(widget);
                              if (!pane)
                                  return;
                              pane->actionButton(ui::PreviewAction::Duplicate)->click();
                              context.waitUntil([&] {
                                  ui::LayerPreviewPane *now = paneOf(widget);
                                  // The old pane already shows a grid, so checking the body alone
                                  // would succeed at once. Waiting for a different pane makes sure
                                  // that the copy is on screen.
                                  return now && now != pane
                                      && now->state().body() == ui::LayerPreviewState::Body::Grid;
                              });
                              context.settle();
                          }));

ZENTILE_SCENE(linkedScene(QStringLiteral("preview-loading-held"),
                          QStringLiteral("a layer still loading: Edit and the actions wait for it"), screens::kWindowSize,
                          [](QWidget &widget, tools::PhoneSimulator &phone, screens::SceneContext &context) {
                              // The reverse order of shell-refreshing: with the phone silent
                              // before the selection, the layer's content can't arrive and the
                              // pane stays in its loading state. selectAndWait would only time out
                              // here.
                              phone.setSilent(true);
                              shellOf(widget).shellState()._select(kCustom);
                              context.settle();
                          }));

// Each call makes a separate Scene with its own server options; only the name and the size differ.
ZENTILE_SCENE(stoppedAnsweringScene(QStringLiteral("pairing-phone-stopped-answering"), screens::kWindowSize));
ZENTILE_SCENE(stoppedAnsweringScene(QStringLiteral("pairing-phone-stopped-answering-small"), screens::kMinimumWindowSize));
