#pragma once

#include "domain/json.h"
#include "domain/layers/layer_definition.h"
#include "link/layer_summary.h"
#include "link/handshake.h"
#include "link/link_end.h"
#include "link/link_exception.h"
#include "link/reply_timer.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace zentile::link {

class LineChannel;
class NetworkWatcher;
class PhoneLink;

// Settings of a LinkServer: the studio uses the defaults; tests pass short timings,
// port 0, loopback and a temporary secret directory.
struct LinkServerOptions
{
    quint16 port = 47822; // 0: an ephemeral port (tests); see serverPort()
    // Where link_secret lives; empty: QStandardPaths::AppDataLocation.
    QString secretDirectory;
    std::chrono::milliseconds replyTimeout{5000};
    ReplyTimer replyTimer = systemReplyTimer(); // keeps replyTimeout for each request
    std::chrono::milliseconds heartbeatInterval{5000};
    std::chrono::milliseconds helloTimeout{10000};
    std::chrono::milliseconds unlinkGrace{150};
    // The listening address; every IPv4 interface in the studio, loopback in tests.
    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
    // A connection that has not yet linked may send at most this much before its first
    // line ends; a longer hello closes it like a failed one.
    qsizetype maxHelloLineBytes = 64 * 1024;
    // Longest line accepted from a linked phone; a longer one ends the link.
    qsizetype maxLineBytes = 16 * 1024 * 1024;
    // Connections still in their hello; when one more comes, one of them is closed at once:
    // the oldest of those from the source address that then holds the most (the new one
    // counted). A flood of silent connections holds neither memory nor descriptors, and a
    // host that floods only ever pushes out its own connections, never a phone's hello.
    int maxConnectionsInHello = 8;
    // Ends the link as soon as the system reports that the network path to the phone is
    // gone (the interface down, unplugged or removed, its address or the route to the
    // phone removed), instead of waiting for the heartbeat to fail.
    bool watchNetwork = true;
};

// The studio's end of the link to the phone: the pairing secret and payload, the TCP
// listener, the connections in their hello (see handshake()) and at most one PhoneLink,
// which carries the requests, their replies and the heartbeat; on top, the layer commands.
// A new connection replaces the link only once its hello has passed. One per running
// studio, owned by the state container; GUI thread only.
class LinkServer : public QObject
{
    Q_OBJECT

public:
    using Options = LinkServerOptions;

    explicit LinkServer(Options options = {}, QObject *parent = nullptr);
    ~LinkServer() override;

    // Chooses the LAN address, loads or creates the secret (once), binds the listener and
    // announces isLinked(). Does nothing when already listening; not to be called again
    // while a call is still running. Fails with std::runtime_error when the port cannot be
    // bound; listenError() then says why, and calling start() again retries.
    QCoro::Task<> start();
    // Drops the link (without announcing), closes connections still in their hello and
    // the listener.
    QCoro::Task<> stop();
    // The user's unlink: tells the phone, drops the link, announces false (always).
    QCoro::Task<> dropLink();
    // A new secret for this run only (the file keeps the old one); drops the link and
    // announces isLinked().
    QCoro::Task<> regenerateSecret();

    // "zentile://link?host=<lan ip or 0.0.0.0>&port=<port>&secret=<secret>" while
    // listening; empty while not, so that no payload ever names port 0.
    QString qrPayload() const;
    bool isListening() const;
    // The address the payload names from now on, chosen by the caller among the machine's
    // addresses (none: "0.0.0.0"); start() then leaves it as it is.
    void setLanIp(const std::optional<QString> &lanIp);
    // Why the last start() could not listen, in words for people ("port 47822 is used by
    // another program"); nullopt while listening and before the first start.
    std::optional<QString> listenError() const { return m_listenError; }
    bool isLinked() const;
    // Names the current link (0: none); every link of this server has its own, so a new
    // link is told apart from the one it replaced even when both come from one phone.
    quint64 linkId() const;
    // Why the last link ended; nullopt while linked and before the first link ended.
    std::optional<LinkEnd> lastLinkEnd() const { return m_lastLinkEnd; }
    std::optional<QString> deviceName() const;
    std::optional<QString> peerAddress() const;
    std::optional<QString> lanIp() const;
    // The port the listener is bound to (the one asked for, or the ephemeral one); 0 while
    // not listening.
    quint16 serverPort() const;

    // Layer commands. Each goes through the link's one request chain: one request in
    // flight, 5 s per reply counted from the write. They fail with LinkException
    // ("not_linked", "timeout" or the phone's error code) or, for a reply of the wrong
    // shape, with domain::FormatError. A "timeout" ends the link (replies carry no id, so
    // a late one would be taken for the next request's) and false is announced; the other
    // failures leave the link up.
    QCoro::Task<std::vector<LayerSummary>> listLayers();
    QCoro::Task<domain::LayerDefinition> getLayer(const QString &id);
    QCoro::Task<> putLayer(const domain::LayerDefinition &definition);
    QCoro::Task<> deleteLayer(const QString &id);
    QCoro::Task<> setActiveLayer(const QString &id);
    QCoro::Task<> setLayerHidden(const QString &id, bool hidden);

Q_SIGNALS:
    // Link-state announcements: true when a phone has linked (also when its link replaced
    // another one), false when the link went.
    void linkChanged(bool linked);
    // isListening() or listenError() changed.
    void listeningChanged();

private:
    std::optional<QString> _findLanIp() const;
    QString _loadOrCreateSecret() const;
    void _onNewConnections();
    QCoro::Task<> _onConnection(QPointer<LineChannel> channel);
    void _attachLink(LineChannel *channel, const LinkedPeer &peer);
    void _onLinkEnded(PhoneLink *link, const QString &reason);
    void _checkNetworkPath();
    QCoro::Task<domain::Json> _rawCall(domain::Json request);
    QCoro::Task<domain::Json> _call(domain::Json request);
    QCoro::Task<QByteArray> _callLine(QByteArray request);
    void _dropLink();
    void _announce(bool linked);

    Options m_options;
    QTcpServer *m_listener = nullptr;
    NetworkWatcher *m_networkWatcher = nullptr; // a child; made when the server first listens
    std::optional<QString> m_listenError;
    // The current link; a child of this server.
    QPointer<PhoneLink> m_link;
    quint64 m_lastLinkId = 0;
    std::optional<LinkEnd> m_lastLinkEnd;
    // Connections still in their hello, oldest first, with their source address.
    struct Greeting
    {
        QPointer<LineChannel> channel;
        QHostAddress source;
    };
    void _makeRoomForHello(const QHostAddress &source);
    std::vector<Greeting> m_greeting;
    std::optional<QString> m_secret;
    std::optional<QString> m_lanIp;
    bool m_lanIpSet = false; // setLanIp() chose it
};

} // namespace zentile::link
