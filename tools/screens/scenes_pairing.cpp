// The pairing view's address choice, status lines, missing network, taken link and input
// ports, firewall help and revealed link, alone and in the main window at its default and
// smallest size; the input notice in its three variants and its fix dialog. The network
// interfaces are made up, the services listen on loopback.
#include "scene_registry.h"
#include "studio_fixture.h"

#include "async/detached.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/input_notice.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/zentile_studio_app.h"

#include <QPushButton>
#include <QTcpServer>
#include <QUdpSocket>

using namespace zentile;

namespace {

const QSize kPairing(640, 1000);
const QSize kNotice(960, 72);
const QSize kDialog(640, 360);
// Height for the fix dialog built with allowAgain true; the variant with the udev rule and its
// commands takes the taller kDialog.
const QSize kShortDialog(560, 140);
const QSize kWindow(1280, 820);
const QSize kSmallestWindow(880, 600);

// Turns name and address pairs into a lister the scene state can call in place of the machine's
// real interfaces, so the address choice looks the same on any computer. An empty list is valid
// and gives a lister that finds nothing, which noAddress relies on.
link::pairing::InterfaceLister network(QList<std::pair<QString, QString>> nameAndAddress)
{
    QList<link::pairing::InterfaceEntry> interfaces;
    for (const auto &[name, address] : nameAndAddress) {
        link::pairing::InterfaceEntry entry;
        entry.name = name;
        // The name's prefix alone decides the type: "wlan0" starts with "wl" and becomes Wi-Fi,
        // while "enp3s0" and "docker0" both become Ethernet. A new wireless entry therefore needs
        // a name that starts with "wl".
        entry.type = name.startsWith(QLatin1String("wl")) ? QNetworkInterface::Wifi : QNetworkInterface::Ethernet;
        // One address per interface. Text that QHostAddress cannot parse gives a null address
        // without an error, so a typing mistake here changes the scene quietly.
        entry.addresses = {QHostAddress(address)};
        interfaces.append(entry);
    }
    // The lambda keeps its own copy of the list, so the lister stays usable after this function
    // has returned and gives the same answer on repeated calls.
    return [interfaces] { return interfaces; };
}

// docker0 gets the same type as enp3s0, so its name and address are all that tells the two apart.
const QList<std::pair<QString, QString>> kHome = {{QStringLiteral("wlan0"), QStringLiteral("192.168.1.23")},
                                                  {QStringLiteral("enp3s0"), QStringLiteral("10.0.0.4")},
                                                  {QStringLiteral("docker0"), QStringLiteral("172.17.0.1")}};

// A pairing view over its own state; the receiver is started too, so both lines show.
std::unique_ptr<ui::PairingView> pairingView(screens::SceneContext &context, state::StateContainer &state)
{
    // The view works on the caller's state by reference, so the state has to outlive the view
    // returned here. makeSceneState hands out a reference too, so no builder in this file owns its
    // state.
    auto view = std::make_unique<ui::PairingView>(ui::PairingView::Services::from(ui::ScreenServices::of(state)));
    state::LinkController &link = state.connectionProvider();
    // An error ends the wait just as success does; with isListening() alone, the scene with the
    // taken link port would wait for a listener that cannot come up.
    context.waitUntil([&] { return link.isListening() || link.listenError(); });
    state::InputController &input = state.inputProvider();
    // The start runs detached and its result is not read here. Success or failure is seen through
    // the controller's isListening() and listenError(), which the next wait polls.
    async::startDetached(input.startListening(), QStringLiteral("start of the report receiver"));
    context.waitUntil([&] { return input.isListening() || input.listenError(); });
    return view;
}

std::unique_ptr<QWidget> withAddresses(screens::SceneContext &context)
{
    // The flag is the accessibility trust, the same argument that linked() in scenes_shell.cpp
    // passes by name.
    return pairingView(context, screens::makeSceneState(context, true, network(kHome)));
}

std::unique_ptr<QWidget> noAddress(screens::SceneContext &context)
{
    // With no interfaces there is no address to put into a code, so this scene is registered
    // without waitForCode.
    return pairingView(context, screens::makeSceneState(context, true, network({})));
}

std::unique_ptr<QWidget> portTaken(screens::SceneContext &context)
{
    // The blocker must hold its port for as long as the view is on screen. As a local it would be
    // destroyed on return and free the port, so the context keeps it.
    auto *blocker = context.keep(std::make_unique<QTcpServer>());
    // Port 0 lets the system pick a free port, so the scene does not depend on a fixed number
    // being unused. If even that fails, the builder gives up with a null widget.
    if (!blocker->listen(QHostAddress(QHostAddress::LocalHost), 0))
        return nullptr;
    link::LinkServer::Options options;
    // The link server is pointed at the very port just taken: if the system picked 50123, both ask
    // for 50123, the second listen fails, and listenError() ends the first wait in pairingView.
    options.port = blocker->serverPort();
    return pairingView(context, screens::makeSceneState(context, true, network(kHome), options));
}

// Another program holds the receiver's UDP port: the input line says so, with Retry.
std::unique_ptr<QWidget> inputPortTaken(screens::SceneContext &context)
{
    auto *blocker = context.keep(std::make_unique<QUdpSocket>());
    // DontShareAddress makes the bind exclusive. With a shared bind, a second socket might be able
    // to take the same UDP port, and the input line would then show no error.
    if (!blocker->bind(QHostAddress(QHostAddress::LocalHost), 0, QUdpSocket::DontShareAddress))
        return nullptr;
    injector::KeyInjectorService::Options receiver;
    // Address and port both have to match the blocker, since a socket on another address can
    // sometimes bind the same port number without a conflict.
    receiver.address = QHostAddress(QHostAddress::LocalHost);
    receiver.port = blocker->localPort();
    // The empty braces leave the link options at their defaults, so the input receiver is the one
    // that fails. The link still comes up and shows its code, which the scene's waitForCode needs.
    return pairingView(context, screens::makeSceneState(context, true, network(kHome), {}, receiver));
}

// The main window, unlinked, on the pairing view with the code shown.
std::unique_ptr<QWidget> window(screens::SceneContext &context)
{
    state::StateContainer &state = screens::makeSceneState(context, true, network(kHome));
    auto app = std::make_unique<ui::ZentileStudioApp>(state);
    // Unlike pairingView, this accepts no listen error as an end, because the scene is about a
    // window with a working code. Nothing here starts the input receiver; waitForWindowCode waits
    // for its status line instead.
    context.waitUntil([&] { return state.connectionProvider().isListening(); });
    return app;
}

void waitForWindowCode(QWidget &widget, screens::SceneContext &context)
{
    // The cast is unchecked, so this step may only be paired with a builder that returns a
    // ZentileStudioApp, as window() does.
    auto &app = static_cast<ui::ZentileStudioApp &>(widget);
    context.waitUntil([&] {
        // The view is asked for again on each poll, since the shell may return null while no
        // pairing view exists.
        const ui::PairingView *view = app.shell().pairingView();
        // Any input text other than the starting one ends the wait, an error included. The test
        // depends on the view's wording: if the prefix changed there, this part would be true at
        // once and the scene could show an unfinished line.
        return view && view->isShowingCode() && !view->inputStatusText().startsWith(QLatin1String("Input: starting"));
    });
}

std::unique_ptr<QWidget> firewallHint(screens::SceneContext &context)
{
    state::StateContainer &state = screens::makeSceneState(context, true, network(kHome));
    auto view = pairingView(context, state);
    // A delay of zero brings the firewall help up without the normal waiting time. The scene's
    // last step still waits for it to be visible instead of assuming that it is.
    view->setFirewallHintDelay(std::chrono::milliseconds(0));
    return view;
}

// Usable just for scenes whose builder returns a bare PairingView and whose link comes up. With
// the link port taken or no address no code appears, so those scenes leave this step empty.
void waitForCode(QWidget &widget, screens::SceneContext &context)
{
    auto &view = static_cast<ui::PairingView &>(widget);
    context.waitUntil([&] { return view.isShowingCode(); });
}

std::unique_ptr<QWidget> notice(screens::SceneContext &context, state::InputStatus::Kind kind, const char *backend,
                                int dropped = 0)
{
    state::StateContainer &state = screens::makeSceneState(context, false);
    // The status is written straight into the provider, so a state such as a refused portal needs
    // no real input backend. It is set before the notice is built, which then finds it in place.
    // The values are positional: kind, backend, a third field left empty, and the number of
    // dropped keys.
    state.inputStatusProvider().setValue(state::InputStatus{kind, backend, {}, dropped});
    // The callback holds the state by reference and may run on a later click, so the state must
    // live as long as the notice.
    return std::make_unique<ui::InputNotice>(state.inputStatusProvider(),
                                             [&state] { return state.requestAccessibilityAccess(); });
}

// Both dialog variants get the same access request as callback; allowAgain alone tells them apart.
std::unique_ptr<QWidget> fixDialog(screens::SceneContext &context, bool allowAgain)
{
    state::StateContainer &state = screens::makeSceneState(context, false);
    return std::make_unique<ui::InputFixDialog>([&state] { return state.requestAccessibilityAccess(); }, allowAgain);
}

} // namespace

// The fields are positional: name, description, size, the builder, and a step that gets the built
// widget to bring it into its final state. An empty last field means the builder has done
// everything.
ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-addresses"),
                             QStringLiteral("pairing view: Wi-Fi first, Ethernet in the drop-down, both status lines"),
                             kPairing, withAddresses, waitForCode});

ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-no-address"),
                             QStringLiteral("pairing view without a usable address: the network hint"), kPairing,
                             noAddress, {}});

// No further step is needed, as pairingView returns only after the link has reported listening or
// an error.
ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-port-taken"),
                             QStringLiteral("pairing view with the link port taken: no code, the reason and Retry"),
                             kPairing, portTaken, {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-input-port-taken"),
                             QStringLiteral("pairing view with the input port taken: the input line's reason and Retry"),
                             kPairing, inputPortTaken, waitForCode});

ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-window-default"),
                             QStringLiteral("main window at its default size on the pairing view: the status lines"),
                             kWindow, window, waitForWindowCode});

// Same builder and same wait as the default-size scene, so a difference between the two pictures
// comes from the size alone.
ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-window-smallest"),
                             QStringLiteral("main window at its smallest size on the pairing view: the status lines"),
                             kSmallestWindow, window, waitForWindowCode});

ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-firewall-hint"),
                             QStringLiteral("pairing view after waiting for the phone: the firewall help"), kPairing,
                             firewallHint, [](QWidget &widget, screens::SceneContext &context) {
                                 auto &view = static_cast<ui::PairingView &>(widget);
                                 // isVisible() is true only when the widget and all its parents
                                 // are shown, so this step has to run on a view that is already on
                                 // screen.
                                 context.waitUntil([&] { return view.firewallHint()->isVisible(); });
                             }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("pairing-show-link"),
                             QStringLiteral("pairing view with the link shown as text under the code"), kPairing,
                             withAddresses, [](QWidget &widget, screens::SceneContext &context) {
                                 // The code must be there before the click, since the link text
                                 // belongs under it; settle() then gives the changed layout time
                                 // to take effect.
                                 waitForCode(widget, context);
                                 static_cast<ui::PairingView &>(widget).showLinkButton()->click();
                                 context.settle();
                             }});

ZENTILE_SCENE(screens::Scene{QStringLiteral("notice-unavailable"), QStringLiteral("input notice: nothing reaches the desktop"),
                             kNotice, [](screens::SceneContext &context) {
                                 return notice(context, state::InputStatus::Kind::Unavailable, "unavailable");
                             },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("notice-xtest-wayland"),
                             QStringLiteral("input notice: XTest under Wayland reaches X11 programs only"), kNotice,
                             [](screens::SceneContext &context) {
                                 // The backend text alone does not fix the variant: "xtest" also
                                 // appears with Stopped, and "unavailable" with both Unavailable
                                 // and Refused. The kind is what separates them.
                                 return notice(context, state::InputStatus::Kind::Partial, "xtest");
                             },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("notice-portal-refused"),
                             QStringLiteral("input notice: the desktop portal's permission was refused"), kNotice,
                             [](screens::SceneContext &context) {
                                 return notice(context, state::InputStatus::Kind::Refused, "unavailable");
                             },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("notice-portal-waiting"),
                             QStringLiteral("input notice: the desktop asks for the portal's permission, keys dropped"),
                             kNotice,
                             [](screens::SceneContext &context) {
                                 // The one notice with a dropped count, here 4; the others use the
                                 // default of 0.
                                 return notice(context, state::InputStatus::Kind::Waiting, "portal", 4);
                             },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("notice-portal-stopped"),
                             QStringLiteral("input notice: the desktop stopped remote control, Allow again"), kNotice,
                             [](screens::SceneContext &context) {
                                 return notice(context, state::InputStatus::Kind::Stopped, "xtest");
                             },
                             {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("input-fix-udev"),
                             QStringLiteral("the fix dialog: the udev rule, the commands with Copy, log out and in"),
                             kDialog, [](screens::SceneContext &context) { return fixDialog(context, false); }, {}});

ZENTILE_SCENE(screens::Scene{QStringLiteral("input-fix-allow-again"),
                             QStringLiteral("the fix dialog after a refused portal permission: Allow again"), kShortDialog,
                             [](screens::SceneContext &context) { return fixDialog(context, true); }, {}});
