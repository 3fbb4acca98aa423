#include "state/providers.h"

#include "async/detached.h"
#include "injector/key_injector.h"
#include "injector/native_injector.h"
#include "injector/native_injector_factory.h"
#include "injector/session_injector.h"
#include "link/link_server.h"
#include "link/pairing.h"
#include "state/state_logging.h"
#include "state/state_overrides.h"

#include <QPointer>

namespace zentile::state {

namespace {

injector::KeyMode keyModeOf(KeysFromPhone keys)
{
    return keys == KeysFromPhone::Positions ? injector::KeyMode::Positions : injector::KeyMode::Characters;
}

// The machine's addresses the pairing payload may name, best first; `interfaces` empty:
// the machine's own.
PairingAddressState::Lister rankedAddresses(link::pairing::InterfaceLister interfaces)
{
    if (!interfaces)
        interfaces = &link::pairing::systemInterfaces;
    return [interfaces = std::move(interfaces)] {
        std::vector<PairingAddress> candidates;
        for (const link::pairing::LanAddress &address : link::pairing::rankLanAddresses(interfaces()))
            candidates.push_back({address.address, address.interfaceName});
        return candidates;
    };
}

// Keeps the server alive until its stop has completed, then deletes it.
QCoro::Task<> stopAndDelete(std::unique_ptr<link::LinkServer> server)
{
    co_await server->stop();
}

} // namespace

AccessibilityState::AccessibilityState(std::optional<bool> initial, QObject *parent)
    : QObject(parent)
    , m_value(initial)
{
}

void AccessibilityState::setValue(bool trusted)
{
    if (m_value == trusted)
        return;
    m_value = trusted;
    Q_EMIT valueChanged(m_value);
}

StateContainer::StateContainer(QObject *parent)
    : StateContainer(StateOverrides{}, parent)
{
}

StateContainer::StateContainer(StateOverrides overrides, QObject *parent)
    : QObject(parent)
    , m_overrides(std::make_unique<const StateOverrides>(std::move(overrides)))
{
}

StateContainer::~StateContainer()
{
    if (m_layersController)
        m_layersController->dispose();
    if (m_linkController)
        m_linkController->dispose();
    m_inputController.reset();
    if (m_session)
        m_session->setStatusListener(nullptr); // it may outlive this container
    m_session = nullptr;
    m_native = nullptr;
    if (m_injector) {
        // Stops listening and queues the release of everything held; the queued work runs
        // on after the service is gone.
        m_injector->dispose();
        m_injector.reset();
    }
    m_layersController.reset();
    m_linkController.reset();
    m_pairingAddress.reset();
    if (m_server) {
        QObject::disconnect(m_server.get(), nullptr, this, nullptr);
        async::startDetached(stopAndDelete(std::move(m_server)), QStringLiteral("stop of the link server"));
    }
}

QCoro::Task<> StateContainer::shutdown()
{
    if (m_layersController)
        m_layersController->dispose();
    if (m_linkController)
        m_linkController->dispose();
    if (m_injector && !co_await m_injector->stopAndRelease())
        qCWarning(lcState, "[Zentile Studio] held input was still being released at exit");
    if (m_server) {
        try {
            co_await m_server->stop();
        } catch (...) {
            async::logDetachedFailure(QStringLiteral("stop of the link server"), std::current_exception());
        }
    }
}

AppSettings &StateContainer::settingsProvider()
{
    if (!m_settings)
        m_settings = std::make_unique<AppSettings>(m_overrides->settingsFilePath.value_or(AppSettings::defaultFilePath()));
    return *m_settings;
}

link::LinkServer &StateContainer::linkServerProvider()
{
    if (!m_server) {
        m_server = std::make_unique<link::LinkServer>(m_overrides->linkServerOptions.value_or(link::LinkServer::Options{}));
        connect(m_server.get(), &link::LinkServer::linkChanged, this, &StateContainer::_onLinkAnnouncement);
    }
    return *m_server;
}

injector::KeyInjectorService &StateContainer::injectorProvider()
{
    if (!m_injector) {
        std::unique_ptr<injector::NativeInjector> native;
        injector::InputStatus status;
        if (m_overrides->nativeInjectorFactory) {
            native = m_overrides->nativeInjectorFactory();
            status.kind = injector::InputStatus::Kind::Full;
            status.backend = std::string(native->name());
            status.layout = native->layoutLabel();
        } else {
            // The portal's restore token lives in the settings, so the user consents once.
            injector::PortalTokenStore tokens;
            tokens.load = [self = QPointer(this)] { return self ? self->settingsProvider().portalRestoreToken() : QString(); };
            tokens.store = [self = QPointer(this)](const QString &token) {
                if (self)
                    self->settingsProvider().setPortalRestoreToken(token);
            };
            auto session = std::make_unique<injector::SessionInjector>(
                m_overrides->inputEnvironment.value_or(injector::InputEnvironment::system(tokens)));
            m_session = session.get();
            status = session->status();
            session->setStatusListener([this](const injector::InputStatus &changed) { _onInputStatus(changed); });
            native = std::move(session);
        }
        m_native = native.get();
        m_native->setKeyMode(keyModeOf(settingsProvider().keysFromPhone()));
        m_injector = std::make_unique<injector::KeyInjectorService>(
            std::move(native), m_overrides->injectorOptions.value_or(injector::KeyInjectorService::Options{}));
        // Before the first status goes out: whoever hears it may ask for the controller.
        m_inputController = std::make_unique<InputController>(*m_injector, inputStatusProvider());
        _wireReceiver();
        _onInputStatus(status);
    }
    return *m_injector;
}

PairingAddressState &StateContainer::pairingAddressProvider()
{
    if (!m_pairingAddress)
        m_pairingAddress = std::make_unique<PairingAddressState>(linkServerProvider(), settingsProvider(),
                                                                 rankedAddresses(m_overrides->interfaceLister));
    return *m_pairingAddress;
}

LinkController &StateContainer::connectionProvider()
{
    if (!m_linkController)
        m_linkController = std::make_unique<LinkController>(linkServerProvider());
    return *m_linkController;
}

LayersController &StateContainer::layersProvider()
{
    if (!m_layersController)
        m_layersController = std::make_unique<LayersController>(linkServerProvider());
    return *m_layersController;
}

AccessibilityState &StateContainer::accessibilityTrustedProvider()
{
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilityState>(m_overrides->accessibilityTrusted);
        if (!m_overrides->accessibilityTrusted && inputStatusProvider().value())
            m_accessibility->setValue(inputStatusProvider().isFull());
    }
    return *m_accessibility;
}

InputController &StateContainer::inputProvider()
{
    injectorProvider(); // creates the controller with the receiver
    return *m_inputController;
}

InputStatusState &StateContainer::inputStatusProvider()
{
    if (!m_inputStatus)
        m_inputStatus = std::make_unique<InputStatusState>();
    return *m_inputStatus;
}

void StateContainer::setKeysFromPhone(KeysFromPhone keys)
{
    settingsProvider().setKeysFromPhone(keys);
    if (m_native)
        m_native->setKeyMode(keyModeOf(keys));
    qCInfo(lcState).noquote() << "[Zentile Studio] keys from the phone:"
                              << (keys == KeysFromPhone::Positions ? "key positions" : "characters");
}

QCoro::Task<> StateContainer::requestAccessibilityAccess()
{
    // The X server and uinput need no permission; the desktop portal asks the user.
    injectorProvider();
    if (m_session)
        m_session->reprobe();
    co_return;
}

void StateContainer::_onInputStatus(const InputStatus &status)
{
    if (!m_inputStatus)
        m_inputStatus = std::make_unique<InputStatusState>();
    // Another backend carries input now (the desktop ended the portal's session, or the user
    // allowed it again): what the phone held is let go, so that every press has its release.
    const std::optional<InputStatus> before = m_inputStatus->value();
    if (before && before->backend != status.backend && m_injector)
        m_injector->releaseAll();
    m_inputStatus->setValue(status);
    if (m_accessibility && !m_overrides->accessibilityTrusted)
        m_accessibility->setValue(m_inputStatus->isFull());
}

bool StateContainer::acceptsSender(const QHostAddress &sender) const
{
    return m_peers.accepts(sender);
}

void StateContainer::_wireReceiver()
{
    m_injector->setSenderCheck([this](const QHostAddress &sender) { return m_peers.accepts(sender); });
}

void StateContainer::_onLinkAnnouncement()
{
    // Every end of a link (unlink, heartbeat, the phone gone, a new code, another phone
    // linking in its place) releases what the receiver holds for the earlier phone.
    if (m_peers.setLink(m_server->linkId(), m_server->peerAddress()) && m_injector)
        m_injector->releaseAll();
    // The desktop portal asks the user when a phone first links, not at start-up: a studio
    // started at login shows nothing until then, and keeps the session for the whole run.
    if (m_session && m_server->linkId())
        m_session->prepare();
}

} // namespace zentile::state
