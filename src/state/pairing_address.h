#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace zentile::link {
class LinkServer;
}

namespace zentile::state {

class AppSettings;

// One address the phone may reach the studio at: "192.168.1.23 (wlan0)".
struct PairingAddress
{
    QString address;
    QString interfaceName;

    QString label() const { return address + QStringLiteral(" (") + interfaceName + QLatin1Char(')'); }
    bool operator==(const PairingAddress &) const = default;
};

// Which of the machine's addresses the pairing payload names. The candidates are ranked
// (private Wi-Fi and Ethernet first, virtual and VPN links left out); the best one is
// used unless the user picked another, which is remembered for its interface. Read again
// on every network change the system reports, on reread() (a new QR code) and, while
// something watches (the pairing view on screen), every few seconds. Hands the chosen
// address to the link server. GUI thread.
class PairingAddressState : public QObject
{
    Q_OBJECT

public:
    // The machine's addresses the payload may name, best first.
    using Lister = std::function<std::vector<PairingAddress>()>;

    // `lister` lists the candidates (the state container ranks the machine's interfaces);
    // `settings` keeps the user's pick.
    PairingAddressState(link::LinkServer &server, AppSettings &settings, Lister lister, QObject *parent = nullptr);

    const std::vector<PairingAddress> &candidates() const { return m_candidates; }
    // The address in the payload; none while the machine has no usable address.
    const std::optional<PairingAddress> &chosen() const { return m_chosen; }

    // Lists the interfaces again; changed() follows when the candidates or the choice moved.
    void reread();
    // The user's pick among candidates(); remembered for its interface.
    void choose(const PairingAddress &address);

    // While at least one watcher is active, reread() runs every pollInterval().
    void addWatcher();
    void removeWatcher();
    bool isPolling() const { return m_poll.isActive(); }
    void setPollInterval(std::chrono::milliseconds interval) { m_poll.setInterval(interval); }
    std::chrono::milliseconds pollInterval() const { return m_poll.intervalAsDuration(); }

    static constexpr std::chrono::milliseconds kPollInterval{3000};

Q_SIGNALS:
    void changed();

private:
    void _apply(std::vector<PairingAddress> candidates);

    link::LinkServer &m_server;
    AppSettings &m_settings;
    Lister m_lister;
    std::vector<PairingAddress> m_candidates;
    std::optional<PairingAddress> m_chosen;
    QTimer m_poll;
    int m_watchers = 0;
};

} // namespace zentile::state
