/*
 * Sets up real studio services for a scene without touching the desktop or the network outside
 * this machine. makeSceneState() builds the container, linkScenePhone() starts its server and
 * links a simulated phone to it, and linkedWindow() joins both under a main window. The services
 * and the phone belong to the scene's context, so the references and pointers returned here are
 * valid only as long as that context. Waiting is done by running the event loop, since server,
 * phone and window share the calling thread.
 */
#include "studio_fixture.h"

#include "injector/native_injector.h"
#include "link/link_server.h"
#include "state/layers_controller.h"
#include "state/state_overrides.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/layer_list_model.h"

namespace zentile::screens {

namespace {

// Scenes inject nothing into the desktop that draws them.
class SilentInjector : public injector::NativeInjector
{
public:
    // Named as the X11 backend, so the status lines read as on a usual X11 desktop.
    std::string_view name() const override { return "xtest"; }
    // Each of these completes at once, so a caller that awaits it carries on as if the input had
    // been delivered.
    QCoro::Task<> keyDown(int, int) override { co_return; }
    QCoro::Task<> keyUp(int, int) override { co_return; }
    QCoro::Task<> consumerDown(int) override { co_return; }
    QCoro::Task<> consumerUp(int) override { co_return; }
    QCoro::Task<> mouseMove(int, int) override { co_return; }
    QCoro::Task<> mouseButton(int, bool) override { co_return; }
};

} // namespace

state::StateContainer &makeSceneState(SceneContext &context, bool accessibilityTrusted,
                                      link::pairing::InterfaceLister interfaces,
                                      std::optional<link::LinkServer::Options> linkOptions,
                                      std::optional<injector::KeyInjectorService::Options> receiverOptions)
{
    state::StateOverrides overrides;
    link::LinkServer::Options link = linkOptions.value_or(link::LinkServer::Options{});
    // Port 0 lets the system pick a free port, but only when the caller passed no options. A
    // caller's own port is left alone, while address and secret folder are replaced below in
    // either case.
    if (!linkOptions)
        link.port = 0;
    link.address = QHostAddress(QHostAddress::LocalHost);
    link.secretDirectory = context.scratchDirectory();
    overrides.linkServerOptions = link;
    overrides.interfaceLister = std::move(interfaces);
    // The receiver follows the same rule: the port is the caller's to choose, the address is not.
    injector::KeyInjectorService::Options receiver = receiverOptions.value_or(injector::KeyInjectorService::Options{});
    if (!receiverOptions)
        receiver.port = 0;
    receiver.address = QHostAddress(QHostAddress::LocalHost);
    overrides.injectorOptions = receiver;
    overrides.nativeInjectorFactory = [] { return std::make_unique<SilentInjector>(); };
    overrides.accessibilityTrusted = accessibilityTrusted;
    return *context.keep(std::make_unique<state::StateContainer>(std::move(overrides)));
}

std::vector<tools::PhoneSimulator::Layer> sampleLayers()
{
    std::vector<tools::PhoneSimulator::Layer> layers = tools::PhoneSimulator::builtInPresets();
    // front() and back() below need at least one preset.
    if (layers.empty())
        return layers;
    for (auto &layer : layers) {
        if (layer.definition.id == "function_keys")
            layer.hidden = true;
    }
    tools::PhoneSimulator::Layer modified = layers.front();
    modified.custom = true;
    layers.front() = modified; // a preset whose content the user replaced keeps its id
    // Copied from the last preset, which may be the one hidden above, hence the explicit reset of
    // hidden. It needs an id of its own to count as a separate layer; with n presets the result
    // holds n + 1 layers.
    tools::PhoneSimulator::Layer custom = layers.back();
    custom.definition.id = "custom_1718000000000";
    custom.definition.displayName = "Photo editing shortcuts for the big monitor";
    custom.custom = true;
    custom.hidden = false;
    layers.push_back(custom);
    return layers;
}

// Goes through three waits in order: the server listens, the phone reports its link, the studio
// reports it too. If one times out the result is null, though a phone already created stays with
// the context.
tools::PhoneSimulator *linkScenePhone(SceneContext &context, state::StateContainer &state,
                                      std::vector<tools::PhoneSimulator::Layer> layers, const QString &deviceName)
{
    link::LinkServer &server = state.linkServerProvider();
    (void)state.connectionProvider(); // starts the server
    // The port reads 0 until the server listens, and the payload must carry the real one.
    if (!context.waitUntil([&] { return server.serverPort() != 0; }))
        return nullptr;
    auto *phone = context.keep(std::make_unique<tools::PhoneSimulator>());
    phone->setLayers(std::move(layers));
    // The payload's port and secret, on 127.0.0.1 (never the LAN address it names).
    auto linking = phone->linkWithPayload(server.qrPayload(), QHostAddress(QHostAddress::LocalHost), deviceName);
    // A finished attempt may still have failed, so isLinked() decides.
    if (!context.waitUntil([&] { return linking.isReady(); }) || !phone->isLinked())
        return nullptr;
    // The phone can be linked before the studio's side has taken note; a window drawn in between
    // would show no link name.
    if (!context.waitUntil([&] { return state.connectionProvider().linkName().has_value(); }))
        return nullptr;
    return phone;
}

// The controller holds on to the server it is given, so the context keeps the server as well.
state::LayersController &idleLayers(SceneContext &context)
{
    link::LinkServer::Options options;
    options.port = 0;
    options.secretDirectory = context.scratchDirectory();
    auto &server = *context.keep(std::make_unique<link::LinkServer>(options));
    return *context.keep(std::make_unique<state::LayersController>(server));
}

LinkedWindow linkedWindow(SceneContext &context, std::vector<tools::PhoneSimulator::Layer> layers,
                          std::optional<link::LinkServer::Options> linkOptions)
{
    state::StateContainer &state = makeSceneState(context, true, {}, std::move(linkOptions));
    // Braces evaluate left to right, so the window exists before the phone links and sees the
    // connection arrive as it would in use.
    LinkedWindow linked{std::make_unique<ui::ZentileStudioApp>(state), linkScenePhone(context, state, std::move(layers))};
    // Drops the window as well, so a builder that passes it on returns null and the scene is
    // skipped.
    if (!linked.phone)
        return {};
    ui::AppShell &shell = linked.window->shell();
    // The layers reach the list after the link is up, so more events must run before there are
    // rows to draw.
    context.waitUntil([&] { return shell.layerModel()->rowCount() > 0; });
    return linked;
}

ui::AppShell &shellOf(QWidget &window)
{
    // The cast is unchecked: the widget must really be a ZentileStudioApp.
    return static_cast<ui::ZentileStudioApp &>(window).shell();
}

} // namespace zentile::screens
