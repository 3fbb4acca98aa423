/*
 * Each trigger (poll tick, reachability change, first watcher, direct call) goes through reread(),
 * which lists the addresses afresh and hands them to _apply(). That one place settles the choice,
 * updates the link server and emits changed(). choose() skips the listing: it stores the pick and
 * applies it to the candidates already held.
 */
#include "state/pairing_address.h"

#include "link/link_server.h"
#include "state/app_settings.h"

#include <QNetworkInformation>

namespace zentile::state {

namespace {

const QString kPickedInterfaceKey = QStringLiteral("pairing/interface");
const QString kPickedAddressKey = QStringLiteral("pairing/address");

} // namespace

PairingAddressState::PairingAddressState(link::LinkServer &server, AppSettings &settings, Lister lister,
                                         QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_settings(settings)
    , m_lister(std::move(lister))
{
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &PairingAddressState::reread);
    // Where the system reports network changes, they are followed at once.
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()) {
        if (QNetworkInformation *information = QNetworkInformation::instance())
            connect(information, &QNetworkInformation::reachabilityChanged, this, &PairingAddressState::reread);
    }
    // Settles the first choice before the constructor returns, so chosen() is usable without
    // waiting for a tick.
    reread();
}

void PairingAddressState::reread()
{
    _apply(m_lister());
}

void PairingAddressState::choose(const PairingAddress &address)
{
    m_settings.setValue(kPickedInterfaceKey, address.interfaceName);
    m_settings.setValue(kPickedAddressKey, address.address);
    // _apply() takes its list by value, so this passes a copy and the member can be compared and
    // replaced inside.
    _apply(m_candidates);
}

void PairingAddressState::addWatcher()
{
    // Only the step from 0 to 1 starts the timer; a second watcher just raises the count.
    if (m_watchers++ == 0) {
        reread();
        m_poll.start();
    }
}

void PairingAddressState::removeWatcher()
{
    // The check for zero keeps a surplus call from driving the count negative, which would stop
    // the next addWatcher() from starting the timer.
    if (m_watchers > 0 && --m_watchers == 0)
        m_poll.stop();
}

void PairingAddressState::_apply(std::vector<PairingAddress> candidates)
{
    std::optional<PairingAddress> chosen;
    if (!candidates.empty())
        chosen = candidates.front();
    // The user's pick holds while its interface is there: its remembered address when the
    // interface still has it, else the interface's best one.
    const QString pickedInterface = m_settings.value(kPickedInterfaceKey).toString();
    const QString pickedAddress = m_settings.value(kPickedAddressKey).toString();
    // When the picked interface is missing the front candidate stands, but the stored pick stays
    // and wins again once the interface returns.
    if (!pickedInterface.isEmpty()) {
        std::optional<PairingAddress> onInterface;
        for (const PairingAddress &candidate : candidates) {
            if (candidate.interfaceName != pickedInterface)
                continue;
            // The first match is the fallback, and the exact address replaces it. With .5 and .9
            // on wlan0 and .9 remembered, .5 is taken first, then .9 ends the loop.
            if (!onInterface || candidate.address == pickedAddress)
                onInterface = candidate;
            if (candidate.address == pickedAddress)
                break;
        }
        if (onInterface)
            chosen = onInterface;
    }
    // Compared before the moves below overwrite the old values.
    const bool moved = candidates != m_candidates || chosen != m_chosen;
    m_candidates = std::move(candidates);
    m_chosen = std::move(chosen);
    // Set on every pass and ahead of changed(), so listeners find the server already up to date.
    m_server.setLanIp(m_chosen ? std::optional<QString>(m_chosen->address) : std::nullopt);
    if (moved)
        Q_EMIT changed();
}

} // namespace zentile::state
