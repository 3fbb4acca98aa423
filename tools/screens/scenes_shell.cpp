// The main window in its typical states: unlinked with the QR code, linked with a list of
// presets, custom and modified layers (one hidden), the list loading and failing, the
// pairing view while linked, and the accessibility notice.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "ui/shell/app_shell.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/zentile_studio_app.h"

#include <QPushButton>

using namespace zentile;

namespace {

const QSize kWindow(1280, 820);

// The cast is unchecked. It holds because the builders in this file return a ZentileStudioApp or
// null; a scene with another widget must not use this helper.
ui::ZentileStudioApp &app(QWidget &widget)
{
    return static_cast<ui::ZentileStudioApp &>(widget);
}

std::unique_ptr<QWidget> unlinked(screens::SceneContext &context)
{
    state::StateContainer &state = screens::makeSceneState(context);
    auto window = std::make_unique<ui::ZentileStudioApp>(state);
    // A port other than 0 means the server is bound. The QR code may come later, so the scene's
    // own step waits for that separately.
    context.waitUntil([&] { return state.linkServerProvider().serverPort() != 0; });
    return window;
}

std::unique_ptr<QWidget> linked(screens::SceneContext &context, bool accessibilityTrusted = true)
{
    state::StateContainer &state = screens::makeSceneState(context, accessibilityTrusted);
    // The window exists before the phone links, so it goes through the change from unlinked to
    // linked as it would in real use.
    auto window = std::make_unique<ui::ZentileStudioApp>(state);
    if (!screens::linkScenePhone(context, state))
        return nullptr;
    ui::AppShell &shell = window->shell();
    // The list arrives some time after the link, so a linked phone alone is not enough. A phone
    // without layers would never satisfy this, which is why the default phone has to bring some.
    context.waitUntil([&] { return shell.layerModel()->rowCount() > 0; });
    return window;
}

// Silent leaves the request open, so the list stays in its loading state; Fails answers one
// request with an error, so the list reaches an end state.
enum class Refresh { Silent, Fails };

// A linked window whose next refresh of the list hangs (the phone stays silent) or fails.
std::unique_ptr<QWidget> listAfterRefresh(screens::SceneContext &context, Refresh kind)
{
    state::StateContainer &state = screens::makeSceneState(context);
    auto window = std::make_unique<ui::ZentileStudioApp>(state);
    tools::PhoneSimulator *phone = screens::linkScenePhone(context, state);
    if (!phone)
        return nullptr;
    ui::AppShell &shell = window->shell();
    // The first list has to be in before the phone's behaviour changes. Otherwise silence would
    // block that first load, or the prepared error would be used up by it and the refresh below
    // would succeed.
    context.waitUntil([&] { return shell.layerModel()->rowCount() > 0; });
    if (kind == Refresh::Silent)
        phone->setSilent(true);
    else
        phone->failNextReply(QStringLiteral("storage_full"));
    // The phone is set up before this call, as the request it sends is the one meant to hang or
    // fail.
    shell.shellState()._refresh();
    // Only the failure has an end to wait for. With a silent phone the function returns at once,
    // while the refresh is still open.
    if (kind == Refresh::Fails)
        context.waitUntil([&] { return state.layersProvider().state().hasError(); });
    return window;
}

// The builder linked() has already waited for rows, so this normally passes at once; it makes sure
// the list is still filled when the scene's step begins.
void waitForTiles(QWidget &widget, screens::SceneContext &context)
{
    context.waitUntil([&] { return app(widget).shell().layerModel()->rowCount() > 0; });
}

} // namespace

ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-unlinked"),
                             QStringLiteral("no phone linked: pairing view with the QR code, empty list"), kWindow,
                             unlinked, [](QWidget &widget, screens::SceneContext &context) {
                                 context.waitUntil([&] {
                                     // The pairing view may be null, so it is checked before its
                                     // code is asked for.
                                     auto *pairing = app(widget).shell().pairingView();
                                     return pairing && pairing->isShowingCode();
                                 });
                             }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-linked"),
                             QStringLiteral("linked phone: presets, a custom layer, a modified preset, one hidden"),
                             kWindow, [](screens::SceneContext &context) { return linked(context); },
                             waitForTiles});

ZENTILE_SCENE(screens::Scene{
    QStringLiteral("shell-linked-selected"), QStringLiteral("linked phone with the custom layer selected"), kWindow,
    [](screens::SceneContext &context) { return linked(context); },
    [](QWidget &widget, screens::SceneContext &context) {
        waitForTiles(widget, context);
        // The id must be one of the default phone's layers. It differs in its last digit from the
        // showcase layer's id in scenes_preview.cpp.
        app(widget).shell().shellState()._select(QStringLiteral("custom_1718000000000"));
        // No load state is checked after the selection, so a fixed 400 ms gives the preview time
        // to fetch and draw. selectLongNamed in scenes_shell_states.cpp waits for the grid itself
        // instead.
        context.settle(std::chrono::milliseconds(400));
    }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-linked-pairing"),
                             QStringLiteral("linked phone, pairing view opened from the link pill"), kWindow,
                             [](screens::SceneContext &context) { return linked(context); },
                             [](QWidget &widget, screens::SceneContext &context) {
                                 waitForTiles(widget, context);
                                 app(widget).shell().shellState()._select(QStringLiteral("media"));
                                 // This is a toggle, so it opens the pairing view only if that is
                                 // closed beforehand; a second call would undo it.
                                 app(widget).shell().shellState().togglePairing();
                                 context.settle();
                             }});

// The last step stays empty because a wait for the list to finish would never be met with a silent
// phone.
ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-list-loading"),
                             QStringLiteral("the layer list while the phone has not answered yet"), kWindow,
                             [](screens::SceneContext &context) { return listAfterRefresh(context, Refresh::Silent); },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-list-error"),
                             QStringLiteral("the layer list after the phone answered with an error"), kWindow,
                             [](screens::SceneContext &context) { return listAfterRefresh(context, Refresh::Fails); },
                             {}});

// The one scene that links with the trust flag off. The phone and its list work as usual, so the
// notice appears above a filled window.
ZENTILE_SCENE(screens::Scene{QStringLiteral("shell-accessibility-notice"),
                             QStringLiteral("linked phone, input injection not allowed: the notice on top"), kWindow,
                             [](screens::SceneContext &context) { return linked(context, false); }, waitForTiles});
