#include "link/phone_link.h"

#include "async/completion.h"
#include "async/detached.h"
#include "domain/link_protocol.h"
#include "link/layer_replies.h"
#include "link/line_channel.h"
#include "link/link_exception.h"
#include "link/link_logging.h"

namespace zentile::link {
namespace {

namespace protocol = domain::protocol;

std::exception_ptr notLinked()
{
    return std::make_exception_ptr(LinkException(QLatin1String(protocol::error::kNotLinked)));
}

std::exception_ptr linkClosed()
{
    return std::make_exception_ptr(LinkException(QLatin1String(protocol::error::kLinkClosed)));
}

} // namespace

PhoneLink::PhoneLink(LineChannel *channel, LinkedPeer peer, quint64 id, Options options, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_peer(std::move(peer))
    , m_id(id)
    , m_options(options)
{
    channel->setParent(this);
    channel->setMaxLineBytes(m_options.maxLineBytes);
    connect(channel, &LineChannel::lineReceived, this, &PhoneLink::_routeReply);
    connect(channel, &LineChannel::ended, this, [this] {
        const bool fault = m_channel && m_channel->endedByFault();
        _end(m_channel ? m_channel->endReason() : QString(), fault ? LinkEnd::Fault : LinkEnd::PhoneClosed);
    });
    connect(&m_heartbeat, &QTimer::timeout, this,
            [this] { async::startDetached(_ping(), QStringLiteral("heartbeat")); });
    m_heartbeat.start(m_options.heartbeatInterval);
}

PhoneLink::~PhoneLink()
{
    m_heartbeat.stop();
    // Waiting calls resume later, from the event loop. Their requests went out: when the
    // phone closed the link they may have been cut off on the way, which is not the same
    // as finding no phone at all.
    const bool closedByPhone = m_ended && m_endCause == LinkEnd::PhoneClosed;
    for (const auto &waiter : std::exchange(m_pending, {}))
        waiter->fail(closedByPhone ? linkClosed() : notLinked());
    if (m_channel) {
        m_channel->disconnect(this);
        m_channel->close(); // deleted with this object, its parent
    }
}

QPointer<QTcpSocket> PhoneLink::socket() const
{
    return m_channel ? m_channel->socket() : nullptr;
}

QCoro::Task<domain::Json> PhoneLink::call(domain::Json request)
{
    // Written before the request waits for its turn; the reply is read once it is back.
    QByteArray line = requestLine(request);
    const QByteArray reply = co_await callLine(std::move(line));
    co_return parseReply(reply);
}

QCoro::Task<QByteArray> PhoneLink::callLine(QByteArray request)
{
    // This object may be gone when the result comes: nothing here touches it afterwards.
    // (The job is a local: g++ 12 destroys some temporaries of a co_await expression twice.)
    std::function<QCoro::Task<QByteArray>()> job = [self = QPointer(this), request = std::move(request)] {
        return _rawCallStep(self, request);
    };
    QByteArray reply = co_await m_requests.run<QByteArray>(std::move(job));
    co_return reply;
}

QCoro::Task<QByteArray> PhoneLink::_rawCallStep(QPointer<PhoneLink> self, QByteArray line)
{
    if (!self || self->m_ended || !self->m_channel)
        throw LinkException(QLatin1String(protocol::error::kNotLinked));
    auto waiter = std::make_shared<Waiter>();
    self->m_pending.push_back(waiter);
    const std::chrono::milliseconds timeout = self->m_options.replyTimeout;

    bool stuck = false;
    try {
        co_await writeAndFlush(self->m_channel->socket(), line, timeout);
    } catch (const LinkException &) {
        stuck = true; // the phone stopped taking bytes
    } catch (...) {
        // The connection closed or failed while the request went out. Left in the queue,
        // the waiter would take the next request's reply.
        if (!self)
            throw LinkException(QLatin1String(protocol::error::kNotLinked)); // this studio dropped the link
        self->_forget(waiter);
        if (!self->m_ended)
            self->_end(QStringLiteral("the connection failed while a request was written"), LinkEnd::PhoneClosed);
        if (self->m_endCause == LinkEnd::PhoneClosed)
            throw LinkException(QLatin1String(protocol::error::kLinkClosed));
        throw LinkException(QLatin1String(protocol::error::kNotLinked));
    }
    if (stuck) {
        if (self) {
            self->_forget(waiter);
            // Part of the request may still go out later, after which no reply could be
            // matched to its request any more.
            self->_end(QStringLiteral("the phone stopped reading"), LinkEnd::StoppedAnswering);
        }
        throw LinkException(QLatin1String(protocol::error::kTimeout));
    }
    if (!self)
        throw LinkException(QLatin1String(protocol::error::kNotLinked));

    const std::shared_ptr<void> deadline =
        self->m_options.replyTimer(timeout, [weak = std::weak_ptr<Waiter>(waiter)] {
            if (const std::shared_ptr<Waiter> due = weak.lock())
                due->expire();
        });
    std::optional<QByteArray> reply = co_await waiter->wait();
    if (reply)
        co_return std::move(*reply);
    if (self) {
        self->_forget(waiter);
        // A reply that comes later would be taken for the next request's.
        self->_end(QStringLiteral("no reply in time"), LinkEnd::StoppedAnswering);
    }
    throw LinkException(QLatin1String(protocol::error::kTimeout));
}

void PhoneLink::_routeReply(const QByteArray &line)
{
    if (m_ended)
        return;
    if (m_pending.empty()) {
        qCDebug(lcLink) << "line ignored: no request waits";
        return;
    }
    const std::shared_ptr<Waiter> waiter = m_pending.front();
    m_pending.pop_front();
    // Read by the caller: a large reply may be read away from the event loop.
    waiter->complete(line);
}

QCoro::Task<> PhoneLink::_ping()
{
    const QPointer self(this);
    domain::Json ping = domain::Json::object();
    ping[protocol::key::kCmd] = protocol::command::kPing;
    QString failure;
    try {
        co_await call(std::move(ping)); // any JSON object is a sign of life
        co_return;
    } catch (const LinkException &e) {
        failure = e.code();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    qCDebug(lcLink) << "heartbeat failed:" << failure;
    if (self)
        self->_end(QStringLiteral("heartbeat failed: ") + failure, LinkEnd::Fault);
}

void PhoneLink::_forget(const std::shared_ptr<Waiter> &waiter)
{
    std::erase(m_pending, waiter);
}

void PhoneLink::_end(const QString &reason, LinkEnd cause)
{
    if (m_ended)
        return;
    m_ended = true;
    m_endCause = cause;
    m_heartbeat.stop();
    // Last: the owner may destroy this link (later, never inside this call).
    Q_EMIT ended(reason);
}

} // namespace zentile::link
