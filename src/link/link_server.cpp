#include "link/link_server.h"

#include "async/detached.h"
#include "domain/link_protocol.h"
#include "files/user_folders.h"
#include "link/layer_replies.h"
#include "link/line_channel.h"
#include "link/link_logging.h"
#include "link/network_watcher.h"
#include "link/pairing.h"
#include "link/phone_link.h"

#include <QCoroTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <stdexcept>

namespace zentile::link {
namespace {

using domain::Json;
namespace protocol = domain::protocol;

Json command(const char *cmd)
{
    Json request = Json::object();
    request[protocol::key::kCmd] = cmd;
    return request;
}

// {"cmd":"unlink"} and LF.
const QByteArray &unlinkLine()
{
    static const QByteArray line = requestLine(command(protocol::command::kUnlink));
    return line;
}

QString listenErrorText(quint16 port, QAbstractSocket::SocketError error, const QString &detail)
{
    if (error == QAbstractSocket::AddressInUseError)
        return QStringLiteral("port %1 is used by another program").arg(port);
    if (error == QAbstractSocket::SocketAccessError)
        return QStringLiteral("port %1 may not be opened by this user").arg(port);
    return QStringLiteral("port %1 cannot be opened: %2").arg(port).arg(detail);
}

// IPv4-mapped IPv6 as plain IPv4, so one host counts as one.
QHostAddress sourceHost(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

} // namespace

LinkServer::LinkServer(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

LinkServer::~LinkServer()
{
    // The link's own teardown fails the calls still waiting; they resume later.
    delete m_link.data();
}

QCoro::Task<> LinkServer::start()
{
    if (m_listener)
        co_return;
    if (!m_lanIpSet)
        m_lanIp = _findLanIp();
    if (!m_secret)
        m_secret = _loadOrCreateSecret();
    auto *listener = new QTcpServer(this);
    if (!listener->listen(m_options.address, m_options.port)) {
        const QString error = listenErrorText(m_options.port, listener->serverError(), listener->errorString());
        delete listener;
        m_listenError = error;
        qCWarning(lcLink).noquote() << "cannot listen:" << error;
        Q_EMIT listeningChanged();
        throw std::runtime_error("cannot listen: " + error.toStdString());
    }
    m_listener = listener;
    m_listenError.reset();
    connect(listener, &QTcpServer::newConnection, this, &LinkServer::_onNewConnections);
    if (m_options.watchNetwork && !m_networkWatcher) {
        m_networkWatcher = new NetworkWatcher(this);
        connect(m_networkWatcher, &NetworkWatcher::changed, this, &LinkServer::_checkNetworkPath);
    }
    qCInfo(lcLink) << "listening on port" << listener->serverPort();
    Q_EMIT listeningChanged();
    _announce(isLinked());
}

QCoro::Task<> LinkServer::stop()
{
    _dropLink();
    // Connections still in their hello go too: nothing may link to a stopped server.
    for (const Greeting &greeting : std::exchange(m_greeting, {})) {
        if (const QPointer<LineChannel> &channel = greeting.channel) {
            channel->close();
            channel->deleteLater();
        }
    }
    if (!m_listener)
        co_return;
    m_listener->close();
    delete std::exchange(m_listener, nullptr);
    Q_EMIT listeningChanged();
}

QCoro::Task<> LinkServer::dropLink()
{
    const QPointer self(this);
    if (m_link) {
        try {
            co_await writeAndFlush(m_link->socket(), unlinkLine(), m_options.replyTimeout);
            if (self)
                co_await QCoro::sleepFor(m_options.unlinkGrace);
        } catch (const std::exception &e) {
            qCDebug(lcLink) << "unlink line not sent:" << e.what();
        }
        if (!self)
            co_return;
    }
    _dropLink();
    _announce(false);
}

QCoro::Task<> LinkServer::regenerateSecret()
{
    m_secret = pairing::generateSecret();
    _dropLink();
    _announce(isLinked());
    co_return;
}

QString LinkServer::qrPayload() const
{
    if (!m_listener || !m_secret)
        return QString();
    return pairing::payload(m_lanIp, serverPort(), *m_secret);
}

bool LinkServer::isListening() const
{
    return m_listener != nullptr;
}

void LinkServer::setLanIp(const std::optional<QString> &lanIp)
{
    m_lanIpSet = true;
    m_lanIp = lanIp;
}

bool LinkServer::isLinked() const
{
    return !m_link.isNull();
}

quint64 LinkServer::linkId() const
{
    return m_link ? m_link->id() : 0;
}

std::optional<QString> LinkServer::deviceName() const
{
    return m_link ? m_link->peer().device : std::nullopt;
}

std::optional<QString> LinkServer::peerAddress() const
{
    return m_link ? std::optional(m_link->peer().address) : std::nullopt;
}

std::optional<QString> LinkServer::lanIp() const
{
    return m_lanIp;
}

quint16 LinkServer::serverPort() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

std::optional<QString> LinkServer::_findLanIp() const
{
    return pairing::findLanIp();
}

QString LinkServer::_loadOrCreateSecret() const
{
    if (m_options.secretDirectory.isEmpty() && files::dataHome().isEmpty()) {
        // The standard location would then be under "/".
        qCWarning(lcLink) << "HOME is not set, so the pairing secret cannot be stored; using a secret for this run only";
        return pairing::generateSecret();
    }
    const QString directory = m_options.secretDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : m_options.secretDirectory;
    return pairing::loadOrCreateSecret(directory);
}

void LinkServer::_onNewConnections()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *connection = m_listener->nextPendingConnection();
        if (!connection)
            continue;
        const QHostAddress source = sourceHost(connection->peerAddress());
        _makeRoomForHello(source);
        auto *channel = new LineChannel(connection, m_options.maxHelloLineBytes, this);
        m_greeting.push_back({channel, source});
        async::startDetached(_onConnection(channel), QStringLiteral("hello"));
    }
}

void LinkServer::_makeRoomForHello(const QHostAddress &source)
{
    std::erase_if(m_greeting, [](const Greeting &greeting) { return greeting.channel.isNull(); });
    if (m_greeting.size() < size_t(std::max(1, m_options.maxConnectionsInHello)))
        return;
    // The address holding the most, the newcomer counted; among equals, the one whose
    // connection is oldest. Its oldest connection has had the most time to say its hello.
    const auto countOf = [this, &source](const QHostAddress &address) {
        const auto held = std::count_if(m_greeting.begin(), m_greeting.end(),
                                        [&address](const Greeting &greeting) { return greeting.source == address; });
        return held + (address == source ? 1 : 0);
    };
    auto victim = m_greeting.begin();
    auto victimCount = countOf(victim->source);
    for (auto it = std::next(m_greeting.begin()); it != m_greeting.end(); ++it) {
        if (const auto count = countOf(it->source); count > victimCount) {
            victim = it;
            victimCount = count;
        }
    }
    const QPointer<LineChannel> channel = victim->channel;
    qCDebug(lcLink).noquote() << "too many connections in their hello; closing the oldest from" << victim->source.toString();
    m_greeting.erase(victim);
    channel->close();
    channel->deleteLater();
}

QCoro::Task<> LinkServer::_onConnection(QPointer<LineChannel> channel)
{
    const QPointer self(this);
    // The current link stays until this hello has passed. (Arguments built as locals: g++ 12
    // destroys some temporaries of a co_await expression twice.)
    std::function<std::optional<QString>()> secret = [self] { return self ? self->m_secret : std::nullopt; };
    const HandshakeOptions handshakeOptions{m_options.helloTimeout, m_options.replyTimeout};
    const HandshakeResult result = co_await handshake(channel, std::move(secret), handshakeOptions);
    if (!self) {
        if (channel)
            channel->close();
        co_return;
    }
    // A connection that stop() or the cap closed meanwhile is no longer among them.
    const bool stillGreeting
        = std::erase_if(m_greeting, [&channel](const Greeting &greeting) { return greeting.channel == channel; }) > 0;
    if (result.peer && stillGreeting && channel && !channel->hasEnded()) {
        _attachLink(channel, *result.peer);
        co_return;
    }
    if (result.refused)
        qCInfo(lcLink).noquote() << "hello refused from" << result.address;
    else
        qCDebug(lcLink).noquote() << "hello from" << result.address << "failed:" << result.failure;
    if (channel) {
        channel->close();
        channel->deleteLater();
    }
}

void LinkServer::_attachLink(LineChannel *channel, const LinkedPeer &peer)
{
    // Only now does the new link replace the old one, which can then no longer feed
    // replies.
    _dropLink();
    PhoneLinkOptions options;
    options.replyTimeout = m_options.replyTimeout;
    options.replyTimer = m_options.replyTimer;
    options.heartbeatInterval = m_options.heartbeatInterval;
    options.maxLineBytes = m_options.maxLineBytes;
    auto *link = new PhoneLink(channel, peer, ++m_lastLinkId, options, this);
    m_link = link;
    m_lastLinkEnd.reset();
    connect(link, &PhoneLink::ended, this, [this, link](const QString &reason) { _onLinkEnded(link, reason); });
    qCInfo(lcLink).noquote() << "phone linked from" << peer.address;
    _announce(true);
}

void LinkServer::_onLinkEnded(PhoneLink *link, const QString &reason)
{
    if (m_link != link)
        return;
    qCInfo(lcLink).noquote() << "link ended:" << reason;
    m_lastLinkEnd = link->endCause();
    // The link is inside its own signal here: it goes once that is over.
    m_link = nullptr;
    link->disconnect(this);
    link->deleteLater();
    _announce(false);
}

void LinkServer::_checkNetworkPath()
{
    if (!m_link)
        return;
    const QPointer<QTcpSocket> socket = m_link->socket();
    if (!socket || isPathUp(socket->localAddress(), socket->peerAddress()))
        return;
    // The phone can no longer be reached: whatever it holds is released now (the state
    // container does so on the announcement) rather than when the heartbeat gives up.
    qCInfo(lcLink).noquote() << "link ended: the network path to" << m_link->peer().address
                             << "is gone (interface down or removed, or no route)";
    _dropLink();
    m_lastLinkEnd = LinkEnd::NetworkGone;
    _announce(false);
}

void LinkServer::_dropLink()
{
    PhoneLink *link = m_link.data();
    m_link = nullptr;
    if (!link)
        return;
    m_lastLinkEnd = LinkEnd::Dropped;
    link->disconnect(this);
    delete link;
}

QCoro::Task<Json> LinkServer::_rawCall(Json request)
{
    if (!m_link)
        throw LinkException(QLatin1String(protocol::error::kNotLinked));
    Json reply = co_await m_link->call(std::move(request));
    co_return reply;
}

QCoro::Task<Json> LinkServer::_call(Json request)
{
    Json reply = co_await _rawCall(std::move(request));
    checkReply(reply);
    co_return reply;
}

QCoro::Task<QByteArray> LinkServer::_callLine(QByteArray request)
{
    if (!m_link)
        throw LinkException(QLatin1String(protocol::error::kNotLinked));
    QByteArray reply = co_await m_link->callLine(std::move(request));
    co_return reply;
}

QCoro::Task<std::vector<LayerSummary>> LinkServer::listLayers()
{
    QByteArray request = requestLine(command(protocol::command::kListLayers));
    QByteArray reply = co_await _callLine(std::move(request));
    std::vector<LayerSummary> layers = co_await readReply(std::move(reply), readListLayersReply);
    co_return layers;
}

QCoro::Task<domain::LayerDefinition> LinkServer::getLayer(const QString &id)
{
    Json request = command(protocol::command::kGetLayer);
    request[protocol::key::kId] = id.toStdString();
    QByteArray line = requestLine(request);
    QByteArray reply = co_await _callLine(std::move(line));
    domain::LayerDefinition layer = co_await readReply(std::move(reply), readGetLayerReply);
    co_return layer;
}

QCoro::Task<> LinkServer::putLayer(const domain::LayerDefinition &definition)
{
    if (!m_link)
        throw LinkException(QLatin1String(protocol::error::kNotLinked));
    QByteArray request = putLayerRequest(definition);
    const QByteArray reply = co_await _callLine(std::move(request));
    checkReply(parseReply(reply));
}

QCoro::Task<> LinkServer::deleteLayer(const QString &id)
{
    Json request = command(protocol::command::kDeleteLayer);
    request[protocol::key::kId] = id.toStdString();
    co_await _call(std::move(request));
}

QCoro::Task<> LinkServer::setActiveLayer(const QString &id)
{
    Json request = command(protocol::command::kSetActiveLayer);
    request[protocol::key::kId] = id.toStdString();
    co_await _call(std::move(request));
}

QCoro::Task<> LinkServer::setLayerHidden(const QString &id, bool hidden)
{
    Json request = command(protocol::command::kSetLayerHidden);
    request[protocol::key::kId] = id.toStdString();
    request[protocol::key::kHidden] = hidden;
    co_await _call(std::move(request));
}

void LinkServer::_announce(bool linked)
{
    Q_EMIT linkChanged(linked);
}

} // namespace zentile::link
