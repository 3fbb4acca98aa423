#pragma once

#include "async/serial_queue.h"
#include "domain/json.h"
#include "link/handshake.h"
#include "link/link_end.h"
#include "link/reply_timer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>

class QTcpSocket;

namespace zentile::async {
template<typename T>
class Completion;
}

namespace zentile::link {

class LineChannel;

struct PhoneLinkOptions
{
    std::chrono::milliseconds replyTimeout{5000};
    // Counts from the moment the request has been written, never while it waits its turn.
    ReplyTimer replyTimer = systemReplyTimer();
    std::chrono::milliseconds heartbeatInterval{5000};
    qsizetype maxLineBytes = 16 * 1024 * 1024;
};

// One linked phone: its channel, its request chain (one request in flight, replies matched
// by order) and its heartbeat. The link ends when the channel ends, when a request finds
// no reply or cannot be written in time (replies carry no id, so after that the order can
// no longer be trusted), or when a heartbeat fails; it then says so once with `ended` and
// waits for its owner to destroy it. The destructor is the one teardown: the heartbeat
// stops, waiting requests fail ("link_closed" when the phone closed the connection while
// they waited for their reply, "not_linked" otherwise) and the channel is closed. Owned by
// the LinkServer; GUI thread.
class PhoneLink : public QObject
{
    Q_OBJECT

public:
    using Options = PhoneLinkOptions;

    // Takes over `channel` (its hello has passed) and starts the heartbeat.
    PhoneLink(LineChannel *channel, LinkedPeer peer, quint64 id, Options options, QObject *parent = nullptr);
    ~PhoneLink() override;

    const LinkedPeer &peer() const { return m_peer; }
    // Tells links apart: every link of a server has its own.
    quint64 id() const { return m_id; }
    bool hasEnded() const { return m_ended; }
    // Why it ended; Dropped while it has not (its owner ends it by destroying it).
    LinkEnd endCause() const { return m_endCause; }
    // The linked connection, for lines written outside the request chain (the unlink line).
    QPointer<QTcpSocket> socket() const;

    // Sends `request` through the chain and returns the reply object. Fails with
    // LinkException "not_linked" (the link ended first), "link_closed" (the phone closed
    // the connection while the request was written or waited for its reply) or "timeout"
    // (which ends the link), or with a format error for a reply that is no JSON object
    // (the link stays).
    QCoro::Task<domain::Json> call(domain::Json request);
    // The same for a request already written as a line (LF-terminated): returns the reply
    // line as it came, unread, so that large replies can be read straight into the model.
    QCoro::Task<QByteArray> callLine(QByteArray request);

Q_SIGNALS:
    // Once, with the reason for the log; the owner destroys the link.
    void ended(const QString &reason);

private:
    using Waiter = async::Completion<QByteArray>;

    static QCoro::Task<QByteArray> _rawCallStep(QPointer<PhoneLink> self, QByteArray request);
    void _routeReply(const QByteArray &line);
    QCoro::Task<> _ping();
    void _forget(const std::shared_ptr<Waiter> &waiter);
    void _end(const QString &reason, LinkEnd cause);

    QPointer<LineChannel> m_channel;
    LinkedPeer m_peer;
    quint64 m_id;
    Options m_options;
    std::deque<std::shared_ptr<Waiter>> m_pending;
    async::SerialQueue m_requests;
    QTimer m_heartbeat;
    bool m_ended = false;
    LinkEnd m_endCause = LinkEnd::Dropped;
};

} // namespace zentile::link
