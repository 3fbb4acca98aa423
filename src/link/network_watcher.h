#pragma once

#include <QHostAddress>
#include <QObject>

class QSocketNotifier;

namespace zentile::link {

// Tells when the system reports a change to its network interfaces, addresses or routes
// (an interface going down or away, a cable or Wi-Fi lost, a route removed). On Linux it
// listens to the kernel's routing messages; elsewhere, or when they cannot be had, it
// never reports. Bursts of messages come as one changed(), on the next turn of the event
// loop. GUI thread.
class NetworkWatcher : public QObject
{
    Q_OBJECT

public:
    explicit NetworkWatcher(QObject *parent = nullptr);
    ~NetworkWatcher() override;

    bool isWatching() const { return m_fd >= 0; }

Q_SIGNALS:
    void changed();

private:
    void _drain();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_pending = false;
};

// Whether the phone at `peer` may still be reached over the connection that runs from
// `local`: the system has a route to `peer`, and `local` is still an address of an
// interface that is up and running (has its carrier). Sends nothing. True when it cannot
// tell (not Linux, an address of another kind).
bool isPathUp(const QHostAddress &local, const QHostAddress &peer);

} // namespace zentile::link
