#pragma once

#include "state/app_settings.h"
#include "state/input_controller.h"
#include "state/input_status_state.h"
#include "state/layers_controller.h"
#include "state/link_controller.h"
#include "state/peer_tracker.h"
#include "state/pairing_address.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace zentile::injector {
class KeyInjectorService;
class NativeInjector;
class SessionInjector;
} // namespace zentile::injector

namespace zentile::async {
template<typename Owner>
class Mailbox;
} // namespace zentile::async

namespace zentile::link {
class LinkServer;
}

namespace zentile::state {

// Whether the studio may inject input into other programs. Loading until its first value;
// on this desktop the value is true from the first observation on and never changes.
class AccessibilityState : public QObject
{
    Q_OBJECT

public:
    explicit AccessibilityState(std::optional<bool> initial, QObject *parent = nullptr);
    // nullopt while loading.
    std::optional<bool> value() const { return m_value; }
    void setValue(bool trusted);

Q_SIGNALS:
    void valueChanged(std::optional<bool> value);

private:
    std::optional<bool> m_value;
};

// What tests and tools change in the container (state/state_overrides.h).
struct StateOverrides;

// The shared services and observable state of the studio: each object is created the
// first time something asks for it, kept for the whole run, and torn down when the
// container goes (receiver disposed, link server stopped, controllers disposed). The
// studio makes one at start-up; tests make as many as they like. GUI thread.
class StateContainer : public QObject
{
    Q_OBJECT

public:
    explicit StateContainer(QObject *parent = nullptr);
    explicit StateContainer(StateOverrides overrides, QObject *parent = nullptr);
    ~StateContainer() override;

    // The receiver and the link server are for main.cpp, tests and tools; the screens reach
    // them through the controllers and states below.
    // The one report receiver, not started. Its sender check accepts only the linked
    // phone's address, and it releases everything it holds whenever a link ends.
    injector::KeyInjectorService &injectorProvider();
    // The one link server, not started.
    link::LinkServer &linkServerProvider();
    // The link state; the first call creates the LinkController, which starts the server.
    LinkController &connectionProvider();
    // The layer-list state.
    LayersController &layersProvider();
    // The accessibility state: true while input reaches every program (the input status is
    // Full), false otherwise; loading until the receiver has been created.
    AccessibilityState &accessibilityTrustedProvider();
    // How far input reaches on this desktop; loading until the receiver has been created.
    InputStatusState &inputStatusProvider();
    // The receiver as the screens see it (listening, its port, why it failed, Retry); the
    // first call creates the receiver, not started.
    InputController &inputProvider();
    // The user's settings (window, tray, start at login, the portal's restore token).
    AppSettings &settingsProvider();
    // Which address the pairing payload names, with the other candidates.
    PairingAddressState &pairingAddressProvider();

    // The clean exit: disposes the controllers, stops the receiver and waits (briefly) until
    // everything it held is released, then stops the link server. Only destruction follows.
    QCoro::Task<> shutdown();

    // What the phone's keys type: stored in the settings and applied to the receiver's
    // native side at once (keys already down are released as they were pressed).
    void setKeysFromPhone(KeysFromPhone keys);

    // Asks the system again to let the studio inject input ("Allow again"): chooses the
    // input backend anew, which asks the desktop portal for its permission again.
    QCoro::Task<> requestAccessibilityAccess();

    bool hasInjector() const { return m_injector != nullptr; }
    bool hasLinkServer() const { return m_server != nullptr; }
    bool hasLinkController() const { return m_linkController != nullptr; }

    // Whether an input datagram from `sender` comes from the linked phone.
    bool acceptsSender(const QHostAddress &sender) const;

private:
    void _wireReceiver();
    void _onInputStatus(const InputStatus &status);
    void _onLinkAnnouncement();

    std::unique_ptr<const StateOverrides> m_overrides;
    // Declared in creation order; torn down explicitly in the destructor.
    std::unique_ptr<link::LinkServer> m_server;
    std::unique_ptr<injector::KeyInjectorService> m_injector;
    std::unique_ptr<LinkController> m_linkController;
    std::unique_ptr<LayersController> m_layersController;
    std::unique_ptr<AccessibilityState> m_accessibility;
    std::unique_ptr<InputStatusState> m_inputStatus;
    std::unique_ptr<InputController> m_inputController; // follows m_injector and m_inputStatus
    // The receiver's native side when it is the session's own; it lives where the receiver
    // runs, so it is used only through KeyInjectorService::withNative().
    injector::SessionInjector *m_session = nullptr;
    // What the receiver's thread tells this container (the input status, the portal's token).
    std::shared_ptr<async::Mailbox<StateContainer>> m_inbox;
    std::unique_ptr<AppSettings> m_settings;
    // Which sender the receiver serves; follows every link announcement.
    PeerTracker m_peers;
    std::unique_ptr<PairingAddressState> m_pairingAddress;
};

} // namespace zentile::state
