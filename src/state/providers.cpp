#include "state/providers.h"

#include "async/detached.h"
#include "async/mailbox.h"
#include "injector/key_injector.h"
#include "injector/native_injector.h"
#include "injector/native_injector_factory.h"
#include "injector/session_injector.h"
#include "link/link_server.h"
#include "link/pairing.h"
#include "state/state_logging.h"
#include "state/state_overrides.h"

#include <QPointer>

#include <mutex>

namespace zentile::state {

namespace {

// The portal's restore token, read and renewed on the receiver's thread.
class SharedToken
{
public:
    explicit SharedToken(QString token)
        : m_token(std::move(token))
    {
    }
    QString get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_token;
    }
    void set(const QString &token)
    {
        const std::lock_guard lock(m_mutex);
        m_token = token;
    }

private:
    mutable std::mutex m_mutex;
    QString m_token;
};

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
    , m_inbox(std::make_shared<async::Mailbox<StateContainer>>(this))
{
}

StateContainer::~StateContainer()
{
    if (m_layersController)
        m_layersController->dispose();
    if (m_linkController)
        m_linkController->dispose();
    m_inputController.reset();
    m_inbox->close(); // the native side may outlive this container
    m_session = nullptr;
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
        const injector::KeyMode mode = keyModeOf(settingsProvider().keysFromPhone());
        // Made where the receiver runs, while this waits: what it sets here is read below.
        injector::InputStatus status;
        injector::KeyInjectorService::NativeFactory makeNative;
        if (m_overrides->nativeInjectorFactory) {
            makeNative = [&status, mode, factory = m_overrides->nativeInjectorFactory] {
                std::unique_ptr<injector::NativeInjector> native = factory();
                status.kind = injector::InputStatus::Kind::Full;
                status.backend = std::string(native->name());
                status.layout = native->layoutLabel();
                native->setKeyMode(mode);
                return native;
            };
        } else {
            // The portal's restore token lives in the settings, so the user consents once. The
            // portal reads and renews it where the receiver runs: it keeps a copy, and every
            // renewal comes back here to be stored.
            auto token = std::make_shared<SharedToken>(settingsProvider().portalRestoreToken());
            injector::PortalTokenStore tokens;
            tokens.load = [token] { return token->get(); };
            tokens.store = [token, inbox = m_inbox](const QString &renewed) {
                token->set(renewed);
                inbox->post([renewed](StateContainer &self) {
                    self.settingsProvider().setPortalRestoreToken(renewed);
                });
            };
            injector::InputEnvironment environment =
                m_overrides->inputEnvironment.value_or(injector::InputEnvironment::system(tokens));
            makeNative = [this, &status, mode, environment = std::move(environment)] {
                auto session = std::make_unique<injector::SessionInjector>(environment);
                m_session = session.get();
                session->setKeyMode(mode);
                status = session->status();
                session->setStatusListener([inbox = m_inbox](const injector::InputStatus &changed) {
                    inbox->post([changed](StateContainer &self) { self._onInputStatus(changed); });
                });
                return std::unique_ptr<injector::NativeInjector>(std::move(session));
            };
        }
        m_injector = std::make_unique<injector::KeyInjectorService>(
            makeNative, m_overrides->injectorOptions.value_or(injector::KeyInjectorService::Options{}));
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
    if (m_injector)
        m_injector->withNative([mode = keyModeOf(keys)](injector::NativeInjector &native) { native.setKeyMode(mode); });
    qCInfo(lcState).noquote() << "[Zentile Studio] keys from the phone:"
                              << (keys == KeysFromPhone::Positions ? "key positions" : "characters");
}

QCoro::Task<> StateContainer::requestAccessibilityAccess()
{
    // The X server and uinput need no permission; the desktop portal asks the user.
    injectorProvider();
    if (m_session)
        m_injector->withNative([session = m_session](injector::NativeInjector &) { session->reprobe(); });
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
    // The check runs where the datagrams arrive: it gets a copy of the tracker, renewed at
    // every link announcement.
    m_injector->setSenderCheck([peers = m_peers](const QHostAddress &sender) { return peers.accepts(sender); });
}

void StateContainer::_onLinkAnnouncement()
{
    // Every end of a link (unlink, heartbeat, the phone gone, a new code, another phone
    // linking in its place) releases what the receiver holds for the earlier phone.
    const bool ended = m_peers.setLink(m_server->linkId(), m_server->peerAddress());
    if (m_injector) {
        _wireReceiver();
        if (ended)
            m_injector->releaseAll();
    }
    // The desktop portal asks the user when a phone first links, not at start-up: a studio
    // started at login shows nothing until then, and keeps the session for the whole run.
    if (m_session && m_server->linkId())
        m_injector->withNative([session = m_session](injector::NativeInjector &) { session->prepare(); });
}

} // namespace zentile::state
