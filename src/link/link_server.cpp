#include "link/link_server.h"

#include "domain/format_error.h"
#include "link/completion.h"
#include "link/line_channel.h"
#include "link/link_logging.h"
#include "link/pairing.h"

#include <QCoroTimer>
#include <QHostInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace zentile::link {
namespace {

using domain::Json;

const QByteArray kUnlinkLine = QByteArrayLiteral("{\"cmd\":\"unlink\"}\n");
const QByteArray kRefusedLine = QByteArrayLiteral("{\"ok\":false,\"error\":\"bad_secret\"}\n");

// Why a hello did not lead to a link; for the debug log only.
class HelloFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QByteArray lineOf(const Json &message)
{
    // Compact, keys in insertion order; throws on text that is no valid UTF-8.
    QByteArray line = QByteArray::fromStdString(message.dump());
    line.append('\n');
    return line;
}

Json command(const char *cmd)
{
    Json request = Json::object();
    request["cmd"] = cmd;
    return request;
}

std::exception_ptr notLinked()
{
    return std::make_exception_ptr(LinkException(QStringLiteral("not_linked")));
}

QString numericAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

const Json &requiredMember(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        throw domain::FormatError(std::string("the phone's reply has no \"") + key + "\"");
    return *it;
}

} // namespace

LinkServer::LinkServer(Options options, QObject *parent)
    : QObject(parent)
    , _options(std::move(options))
    , _chain(std::make_shared<Completion<bool>>())
{
    _chain->complete(true);
}

LinkServer::~LinkServer()
{
    _stopHeartbeat();
    // Waiting calls resume later, find the server gone and fail with "not_linked".
    for (const auto &waiter : std::exchange(_pending, {}))
        waiter->fail(notLinked());
}

QCoro::Task<> LinkServer::start()
{
    if (_listener)
        co_return;
    _lanIp = _findLanIp();
    _secret = _loadOrCreateSecret();
    auto *listener = new QTcpServer(this);
    if (!listener->listen(_options.address, _options.port)) {
        const QString error = listener->errorString();
        delete listener;
        throw std::runtime_error("cannot listen on port " + std::to_string(_options.port) + ": " + error.toStdString());
    }
    _listener = listener;
    connect(listener, &QTcpServer::newConnection, this, &LinkServer::_onNewConnections);
    qCInfo(lcLink) << "listening on port" << listener->serverPort();
    _announce(isLinked());
}

QCoro::Task<> LinkServer::stop()
{
    const QPointer self(this);
    co_await _dropLink();
    if (!self)
        co_return;
    // Connections still in their hello go too: nothing may link to a stopped server.
    for (LineChannel *channel : findChildren<LineChannel *>(Qt::FindDirectChildrenOnly)) {
        channel->close();
        channel->deleteLater();
    }
    if (!_listener)
        co_return;
    _listener->close();
    delete std::exchange(_listener, nullptr);
}

QCoro::Task<> LinkServer::dropLink()
{
    const QPointer self(this);
    if (_socket) {
        try {
            co_await writeAndFlush(_socket->socket(), kUnlinkLine, _options.replyTimeout);
            if (self)
                co_await QCoro::sleepFor(_options.unlinkGrace);
        } catch (const std::exception &e) {
            qCDebug(lcLink) << "unlink line not sent:" << e.what();
        }
        if (!self)
            co_return;
    }
    co_await _dropLink();
    if (!self)
        co_return;
    _announce(false);
}

QCoro::Task<> LinkServer::regenerateSecret()
{
    const QPointer self(this);
    _secret = pairing::generateSecret();
    co_await _dropLink();
    if (!self)
        co_return;
    _announce(isLinked());
}

QString LinkServer::qrPayload() const
{
    Q_ASSERT(_secret.has_value());
    return pairing::payload(_lanIp, serverPort(), _secret.value_or(QString()));
}

bool LinkServer::isLinked() const
{
    return !_socket.isNull();
}

std::optional<QString> LinkServer::deviceName() const
{
    return _deviceName;
}

std::optional<QString> LinkServer::peerAddress() const
{
    return _peerAddress;
}

std::optional<QString> LinkServer::lanIp() const
{
    return _lanIp;
}

quint16 LinkServer::serverPort() const
{
    return _listener ? _listener->serverPort() : 0;
}

std::optional<QString> LinkServer::_findLanIp() const
{
    return pairing::findLanIp();
}

QString LinkServer::_loadOrCreateSecret() const
{
    const QString directory = _options.secretDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : _options.secretDirectory;
    return pairing::loadOrCreateSecret(directory);
}

void LinkServer::_onNewConnections()
{
    while (_listener && _listener->hasPendingConnections()) {
        if (QTcpSocket *connection = _listener->nextPendingConnection())
            _onConnection(connection);
    }
}

QCoro::Task<> LinkServer::_onConnection(QTcpSocket *connection)
{
    const QPointer self(this);
    const QPointer<LineChannel> channel = new LineChannel(connection, _options.maxHelloLineBytes, this);
    // The hello is collected from the start: it may arrive while the old link is dropped.
    auto hello = std::make_shared<Completion<QByteArray>>();
    const QMetaObject::Connection onLine =
        connect(channel, &LineChannel::lineReceived, channel, [hello](const QByteArray &line) { hello->complete(line); });
    const QMetaObject::Connection onEnd = connect(channel, &LineChannel::ended, channel, [hello, c = channel.data()] {
        hello->fail(std::make_exception_ptr(HelloFailed("connection ended before the hello: " + c->endReason().toStdString())));
    });
    connect(channel, &QObject::destroyed, this, [hello] {
        hello->fail(std::make_exception_ptr(HelloFailed("connection closed before the hello")));
    });

    const bool endsALink = isLinked();
    try {
        co_await _dropLink();
        if (!self || !channel)
            co_return;

        const std::optional<QByteArray> line = co_await hello->wait(_options.helloTimeout);
        if (!self || !channel)
            co_return;
        disconnect(onLine);
        disconnect(onEnd);
        if (!line)
            throw HelloFailed("no hello in time");
        Json message;
        try {
            message = domain::parseJson(std::string_view(line->constData(), size_t(line->size())));
        } catch (const domain::FormatError &) {
            // The parser's message quotes the text it stopped at, which may be the secret.
            throw HelloFailed("the hello is not JSON");
        }
        if (!message.is_object())
            throw HelloFailed("the hello is not a JSON object");

        const auto cmd = message.find("cmd");
        const auto secret = message.find("secret");
        const bool admitted = cmd != message.end() && cmd->is_string() && *cmd == "hello"
            && secret != message.end() && secret->is_string() && _secret
            && pairing::secretsEqual(QByteArrayView(secret->get_ref<const std::string &>()), _secret->toUtf8());
        if (!admitted) {
            co_await writeAndFlush(channel->socket(), kRefusedLine, _options.replyTimeout);
            throw HelloFailed("hello refused");
        }

        // A bad device fails the hello before the phone is told it is linked.
        std::optional<QString> device;
        if (const auto it = message.find("device"); it != message.end() && !it->is_null()) {
            if (!it->is_string())
                throw HelloFailed("the hello's device is not a string");
            device = QString::fromStdString(it->get_ref<const std::string &>());
        }

        Json accepted = Json::object();
        accepted["ok"] = true;
        accepted["name"] = QHostInfo::localHostName().toStdString();
        co_await writeAndFlush(channel->socket(), lineOf(accepted), _options.replyTimeout);
        if (!self || !channel)
            co_return;
        if (channel->hasEnded())
            throw HelloFailed("connection ended during the hello");
        _attachLink(channel, device);
        co_return;
    } catch (const std::exception &e) {
        qCDebug(lcLink) << "hello failed:" << e.what();
    }
    if (!self)
        co_return;
    if (channel) {
        channel->close();
        channel->deleteLater();
    }
    // This connection ended a link and did not replace it: observers must not keep
    // showing a phone that is gone.
    if (endsALink && !isLinked())
        _announce(false);
}

void LinkServer::_attachLink(LineChannel *channel, const std::optional<QString> &device)
{
    // Two hellos may succeed close together: the later one is the link, and the earlier
    // connection is closed so that it can no longer feed replies.
    if (_socket)
        _dropLinkNow();

    channel->setMaxLineBytes(_options.maxLineBytes);
    _socket = channel;
    _peerAddress = numericAddress(channel->socket()->peerAddress());
    _deviceName = device;
    _lineSub = LineSubscription{
        connect(channel, &LineChannel::lineReceived, this, &LinkServer::_routeReply),
        connect(channel, &LineChannel::ended, this, [this, channel] { _onLinkDropped(channel); }),
    };
    qCInfo(lcLink) << "phone linked from" << *_peerAddress;
    // Started before the announcement: a listener may end the link right away.
    _startHeartbeat();
    _announce(true);
}

void LinkServer::_routeReply(const QByteArray &line)
{
    if (_pending.empty()) {
        qCDebug(lcLink) << "line ignored: no request waits";
        return;
    }
    const std::shared_ptr<Waiter> waiter = _pending.front();
    _pending.pop_front();
    try {
        Json reply = domain::parseJson(std::string_view(line.constData(), size_t(line.size())));
        if (!reply.is_object())
            throw domain::FormatError("the phone's reply is not a JSON object");
        waiter->complete(std::move(reply));
    } catch (...) {
        waiter->fail(std::current_exception());
    }
}

void LinkServer::_onLinkDropped(LineChannel *channel)
{
    if (!_socket || _socket.data() != channel)
        return;
    qCInfo(lcLink) << "link ended:" << channel->endReason();
    _dropLinkNow();
    _announce(false);
}

QCoro::Task<Json> LinkServer::_rawCall(Json request)
{
    const QPointer self(this);
    const std::shared_ptr<Completion<bool>> previous = _chain;
    // This call's turn ends however it ends; then the next request may go.
    struct Turn
    {
        std::shared_ptr<Completion<bool>> done = std::make_shared<Completion<bool>>();
        ~Turn() { done->complete(true); }
    } turn;
    _chain = turn.done;

    co_await previous->wait();
    if (!self)
        throw LinkException(QStringLiteral("not_linked"));
    Json reply = co_await _rawCallStep(request);
    co_return reply;
}

QCoro::Task<Json> LinkServer::_rawCallStep(const Json &request)
{
    const QPointer self(this);
    if (!_socket || !_lineSub)
        throw LinkException(QStringLiteral("not_linked"));
    const QByteArray line = lineOf(request);
    auto waiter = std::make_shared<Waiter>();
    _pending.push_back(waiter);
    const auto forget = [this, &waiter] { std::erase(_pending, waiter); };

    const QPointer<LineChannel> channel = _socket;
    bool stuck = false;
    try {
        co_await writeAndFlush(channel->socket(), line, _options.replyTimeout);
    } catch (const LinkException &) {
        stuck = true; // the phone stopped taking bytes
    } catch (...) {
        // Left in the queue, the waiter would take the next request's reply.
        if (self)
            forget();
        throw;
    }
    if (stuck) {
        if (self) {
            forget();
            // Part of the request may still go out later, after which no reply could be
            // matched to its request any more: this link is over.
            if (channel && _socket == channel) {
                qCInfo(lcLink) << "link ended: the phone stopped reading";
                _dropLinkNow();
                _announce(false);
            }
        }
        throw LinkException(QStringLiteral("timeout"));
    }
    if (!self)
        throw LinkException(QStringLiteral("not_linked"));

    std::optional<Json> reply = co_await waiter->wait(_options.replyTimeout);
    if (reply)
        co_return std::move(*reply);
    if (self)
        forget();
    throw LinkException(QStringLiteral("timeout"));
}

QCoro::Task<Json> LinkServer::_call(Json request)
{
    Json reply = co_await _rawCall(std::move(request));
    if (const auto ok = reply.find("ok"); ok != reply.end() && ok->is_boolean() && ok->get<bool>())
        co_return reply;
    const auto error = reply.find("error");
    if (error == reply.end() || error->is_null())
        throw LinkException(QStringLiteral("unknown"));
    if (!error->is_string())
        throw domain::FormatError("the phone's \"error\" must be a string");
    throw LinkException(QString::fromStdString(error->get_ref<const std::string &>()));
}

QCoro::Task<std::vector<LayerSummary>> LinkServer::listLayers()
{
    const Json reply = co_await _call(command("listLayers"));
    const Json &layers = requiredMember(reply, "layers");
    if (!layers.is_array())
        throw domain::FormatError("the phone's \"layers\" must be an array");
    std::vector<LayerSummary> result;
    result.reserve(layers.size());
    for (const Json &entry : layers)
        result.push_back(LayerSummary::fromJson(entry));
    co_return result;
}

QCoro::Task<domain::LayerDefinition> LinkServer::getLayer(const QString &id)
{
    Json request = command("getLayer");
    request["id"] = id.toStdString();
    const Json reply = co_await _call(std::move(request));
    const Json &definition = requiredMember(reply, "definition");
    if (!definition.is_object())
        throw domain::FormatError("the phone's \"definition\" must be a JSON object");
    co_return domain::LayerDefinition::fromJson(definition);
}

QCoro::Task<> LinkServer::putLayer(const domain::LayerDefinition &definition)
{
    Json request = command("putLayer");
    request["definition"] = definition.toJson();
    co_await _call(std::move(request));
}

QCoro::Task<> LinkServer::deleteLayer(const QString &id)
{
    Json request = command("deleteLayer");
    request["id"] = id.toStdString();
    co_await _call(std::move(request));
}

QCoro::Task<> LinkServer::setActiveLayer(const QString &id)
{
    Json request = command("setActiveLayer");
    request["id"] = id.toStdString();
    co_await _call(std::move(request));
}

QCoro::Task<> LinkServer::setLayerHidden(const QString &id, bool hidden)
{
    Json request = command("setLayerHidden");
    request["id"] = id.toStdString();
    request["hidden"] = hidden;
    co_await _call(std::move(request));
}

void LinkServer::_startHeartbeat()
{
    _stopHeartbeat();
    _heartbeat = new QTimer(this);
    connect(_heartbeat, &QTimer::timeout, this, [this] {
        if (_socket)
            _ping();
    });
    _heartbeat->start(_options.heartbeatInterval);
}

void LinkServer::_stopHeartbeat()
{
    if (!_heartbeat)
        return;
    _heartbeat->stop();
    // A ping may fail inside the timer's own tick; the timer goes once that is over.
    std::exchange(_heartbeat, nullptr)->deleteLater();
}

QCoro::Task<> LinkServer::_ping()
{
    const QPointer self(this);
    bool alive = false;
    try {
        co_await _rawCall(command("ping"));
        alive = true; // any JSON object is a sign of life
    } catch (const LinkException &e) {
        qCDebug(lcLink) << "heartbeat failed:" << e.code();
        // Already unlinked when its turn came: a link that came up since is not this ping's.
        if (self && e.code() == QLatin1String("not_linked") && isLinked())
            co_return;
    } catch (const std::exception &e) {
        qCDebug(lcLink) << "heartbeat failed:" << e.what();
    }
    if (alive || !self)
        co_return;
    co_await _dropLink();
    if (!self)
        co_return;
    _announce(false);
}

void LinkServer::_clearLink()
{
    _stopHeartbeat();
    _socket = nullptr;
    _peerAddress.reset();
    _deviceName.reset();
    for (const auto &waiter : std::exchange(_pending, {}))
        waiter->fail(notLinked());
}

QCoro::Task<> LinkServer::_dropLink()
{
    _dropLinkNow();
    co_return;
}

void LinkServer::_dropLinkNow()
{
    const QPointer<LineChannel> channel = _socket;
    const std::optional<LineSubscription> subscription = std::exchange(_lineSub, std::nullopt);
    _clearLink();
    if (subscription) {
        disconnect(subscription->lines);
        disconnect(subscription->end);
    }
    if (channel) {
        channel->close();
        channel->deleteLater();
    }
}

void LinkServer::_announce(bool linked)
{
    Q_EMIT linkChanged(linked);
}

} // namespace zentile::link
