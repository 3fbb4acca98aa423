#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

namespace zentile::link {
class LinkServer;
}

namespace zentile::state {

// Owns the observable link state: the name of the linked phone (the device name from its
// hello, or its IP address when the hello named none or a blank one), or none while no
// phone is linked.
// Follows the server's announcements for the whole run. Created once by the state
// container, which also disposes of it; GUI thread.
class LinkController : public QObject
{
    Q_OBJECT

public:
    // Starts the server (without waiting; a failure is only logged), subscribes to its
    // announcements and takes the server's current state at once.
    explicit LinkController(link::LinkServer &server, QObject *parent = nullptr);
    ~LinkController() override;

    // The link state: present while a phone is linked.
    const std::optional<QString> &linkName() const { return m_linkName; }
    // The last link ended because the phone stopped answering (a request found no reply in
    // time); true until a phone links again.
    bool phoneStoppedAnswering() const;

    // The pairing payload for the QR code, once the server listens, knows its LAN address
    // and has its secret; absent before that and while it does not listen (a QR code never
    // names port 0).
    std::optional<QString> pairingPayload() const;

    // A new pairing secret for this run; ends any link without telling the phone.
    QCoro::Task<> newQrCode();
    // Ends the link after telling the phone.
    QCoro::Task<> unlink();
    // Whether the link server listens, and if its start failed, why ("port 47822 is used
    // by another program"); listeningChanged() follows both.
    bool isListening() const;
    std::optional<QString> listenError() const;
    // The TCP port the server listens on, 0 while it does not.
    quint16 listeningPort() const;
    // Starts the server again after a failed start (a Retry button); its failure is what
    // listenError() then says.
    QCoro::Task<> retryListening();

    // Cancels the subscription; no notification follows.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // The link state changed from `previous` to `current` (they always differ).
    void linkNameChanged(const std::optional<QString> &previous, const std::optional<QString> &current);
    // The server announced a link change, or started or failed to listen; the pairing
    // payload may have changed with it.
    void pairingChanged();
    // The link itself changed: a phone linked, the link went, or another link replaced the
    // current one (another phone, or the same one again). Comes also when the name stays
    // the same; a screen that shows the phone's layers reloads them on this.
    void linkChanged();
    // isListening() or listenError() changed.
    void listeningChanged();

private:
    void _onLinkChanged(bool linked);

    link::LinkServer &m_server;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_listeningSubscription;
    std::optional<QString> m_linkName;
    quint64 m_linkId = 0;
    bool m_disposed = false;
};

} // namespace zentile::state
