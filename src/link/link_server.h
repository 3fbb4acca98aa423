#pragma once

#include "domain/json.h"
#include "domain/layers/layer_definition.h"
#include "link/layer_summary.h"
#include "link/link_exception.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zentile::link {

class LineChannel;
template<typename T>
class Completion;

// Settings of a LinkServer: the studio uses the defaults; tests pass short timings,
// port 0, loopback and a temporary secret directory.
struct LinkServerOptions
{
    quint16 port = 47822; // 0: an ephemeral port (tests); see serverPort()
    // Where link_secret lives; empty: QStandardPaths::AppDataLocation.
    QString secretDirectory;
    std::chrono::milliseconds replyTimeout{5000};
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
};

// The studio's end of the link to the phone: pairing secret and payload, the TCP listener,
// the hello handshake, one request at a time with its reply, the heartbeat and the layer
// commands. One per running studio, owned by the state container; GUI thread only.
class LinkServer : public QObject
{
    Q_OBJECT

public:
    using Options = LinkServerOptions;

    explicit LinkServer(Options options = {}, QObject *parent = nullptr);
    ~LinkServer() override;

    // Chooses the LAN address, loads or creates the secret, binds the listener and
    // announces isLinked(). Does nothing when already listening; not to be called again
    // while a call is still running. Fails with std::runtime_error when the port cannot be
    // bound.
    QCoro::Task<> start();
    // Drops the link (without announcing), closes connections still in their hello and
    // the listener.
    QCoro::Task<> stop();
    // The user's unlink: tells the phone, drops the link, announces false (always).
    QCoro::Task<> dropLink();
    // A new secret for this run only (the file keeps the old one); drops the link and
    // announces isLinked().
    QCoro::Task<> regenerateSecret();

    // "zentile://link?host=<lan ip or 0.0.0.0>&port=<port>&secret=<secret>"; valid once
    // start() has loaded the secret.
    QString qrPayload() const;
    bool isLinked() const;
    std::optional<QString> deviceName() const;
    std::optional<QString> peerAddress() const;
    std::optional<QString> lanIp() const;
    // The port the listener is bound to (the one asked for, or the ephemeral one); 0 while
    // not listening.
    quint16 serverPort() const;

    // Layer commands. Each goes through the one request chain: one request in flight, 5 s
    // per reply counted from the write. They fail with LinkException ("not_linked",
    // "timeout" or the phone's error code) or, for a reply of the wrong shape, with
    // domain::FormatError; none of these ends the link, except a request that the phone
    // stops taking in (nothing written for 5 s), which fails with "timeout" and ends it.
    QCoro::Task<std::vector<LayerSummary>> listLayers();
    QCoro::Task<domain::LayerDefinition> getLayer(const QString &id);
    QCoro::Task<> putLayer(const domain::LayerDefinition &definition);
    QCoro::Task<> deleteLayer(const QString &id);
    QCoro::Task<> setActiveLayer(const QString &id);
    QCoro::Task<> setLayerHidden(const QString &id, bool hidden);

Q_SIGNALS:
    // Link-state announcements: true when a phone has linked, false when the link went.
    void linkChanged(bool linked);

private:
    using Waiter = Completion<domain::Json>;

    std::optional<QString> _findLanIp() const;
    QString _loadOrCreateSecret() const;
    void _onNewConnections();
    QCoro::Task<> _onConnection(QTcpSocket *connection);
    void _attachLink(LineChannel *channel, const std::optional<QString> &device);
    void _routeReply(const QByteArray &line);
    void _onLinkDropped(LineChannel *channel);
    QCoro::Task<domain::Json> _rawCall(domain::Json request);
    QCoro::Task<domain::Json> _rawCallStep(const domain::Json &request);
    QCoro::Task<domain::Json> _call(domain::Json request);
    void _startHeartbeat();
    QCoro::Task<> _ping();
    void _stopHeartbeat();
    void _clearLink();
    QCoro::Task<> _dropLink();
    void _dropLinkNow();
    void _announce(bool linked);

    Options _options;
    QTcpServer *_listener = nullptr;
    QPointer<LineChannel> _socket;
    struct LineSubscription
    {
        QMetaObject::Connection lines;
        QMetaObject::Connection end;
    };
    std::optional<LineSubscription> _lineSub;
    std::optional<QString> _peerAddress;
    std::optional<QString> _deviceName;
    std::deque<std::shared_ptr<Waiter>> _pending;
    std::shared_ptr<Completion<bool>> _chain;
    std::optional<QString> _secret;
    std::optional<QString> _lanIp;
    QTimer *_heartbeat = nullptr;
};

} // namespace zentile::link
