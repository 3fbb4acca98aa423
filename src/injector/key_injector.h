#pragma once

#include "injector/native_injector.h"
#include "injector/ping_log.h"

#include <QAbstractSocket>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

class QTimer;
class QUdpSocket;

namespace zentile::injector {

// start() could not bind the UDP socket (port taken, no permission, ...).
class ReceiverSocketError : public std::runtime_error
{
public:
    ReceiverSocketError(QAbstractSocket::SocketError error, const QString &message);
    QAbstractSocket::SocketError error() const { return m_error; }

private:
    QAbstractSocket::SocketError m_error;
};

// True when both addresses name the same host, IPv4-mapped IPv6 compared as IPv4
// (a TCP peer address may come mapped while UDP senders come as plain IPv4).
bool isSameHost(const QHostAddress &a, const QHostAddress &b);

// Where KeyInjectorService listens (KeyInjectorService::Options).
struct KeyInjectorServiceOptions {
    quint16 port = 47820; // 0: any free port (tests, benchmarks); see localPort()
    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
};

// The desktop end of the phone's input path: receives the typed UDP datagrams, answers
// pings, and replays input on the NativeInjector through one serial work chain, keeping
// track of every key, media key and pointer button it holds so that each press gets exactly
// one release. A press the native side refused is not held. The native side is flushed once
// per datagram. Owned by the state container; GUI thread.
class KeyInjectorService : public QObject
{
    Q_OBJECT

public:
    using Options = KeyInjectorServiceOptions;
    // Decides whether an input datagram from this sender address is applied.
    using SenderCheck = std::function<bool(const QHostAddress &sender)>;

    // The answer to a ping: ten ASCII bytes the phone looks for.
    static constexpr std::string_view _pong{"ZNTL-PONG!"};
    static_assert(_pong.size() == 10);

    explicit KeyInjectorService(std::unique_ptr<NativeInjector> native, Options options = {},
                                QObject *parent = nullptr);
    // Closes the socket and queues the release of everything held; queued work still runs
    // after the service is gone.
    ~KeyInjectorService() override;

    // Listens, after stopping first. Fails with ReceiverSocketError when the socket cannot
    // be bound; the receiver then stays stopped (the failure is also logged).
    QCoro::Task<> start();
    // Stops listening and queues the release of everything held; does not wait for it.
    QCoro::Task<> stop();
    // stop() without waiting: what the state container runs on teardown.
    void dispose();
    // Stops listening, queues the release of everything held and waits until the native
    // side has run every queued call, for at most `timeout`: what a clean exit runs. False
    // when the time ran out first.
    QCoro::Task<bool> stopAndRelease(std::chrono::milliseconds timeout = std::chrono::seconds(2));

    // Input datagrams (keyboard, consumer, pointer) are applied only when `accepts` returns
    // true for their sender; the default rejects every sender. Pings are answered regardless.
    void setSenderCheck(SenderCheck accepts);
    // Queues the release of every held key, media key and pointer button (e.g. when the
    // phone unlinks).
    void releaseAll();
    // The clock of the ping log's rate limit (tests); the steady clock by default.
    void setPingLogClock(PingLog::Clock clock);

    bool isListening() const;
    // Why the last start() could not listen, in words for people ("port 47820 is used by
    // another program"); nullopt while listening and before the first start.
    std::optional<QString> listenError() const { return m_listenError; }
    // The bound UDP port, 0 while stopped.
    quint16 localPort() const;
    const NativeInjector &native() const;

    struct Work; // held input and the work chain; shared with running steps

Q_SIGNALS:
    // isListening() or listenError() changed.
    void listeningChanged();
    // Every call queued before a stopAndRelease() has run.
    void queuedWorkDone();

private:
    using Usages = std::vector<quint8>; // the six usage bytes of a keyboard report
    struct NativeCall;                  // one typed call on the native side

    void _onSocketEvent();
    // The steps of the work chain and the one way they reach the native side.
    static QCoro::Task<> _applyReport(Work &work, int modifiers, Usages usages);
    static QCoro::Task<> _applyConsumer(Work &work, int usage);
    static QCoro::Task<> _applyMove(Work &work, int dx, int dy);
    static QCoro::Task<> _applyButton(Work &work, int button, bool down);
    static QCoro::Task<> _releaseAll(Work &work);
    // Makes the call and waits for it; true when it succeeded. Never fails.
    static QCoro::Task<bool> _safeCall(Work &work, NativeCall call);

    void _listen();
    void _stopListening();
    void _enqueueReleaseAll();
    void _flushPingLog();

    Options m_options;
    QPointer<QUdpSocket> m_socket;
    std::optional<QString> m_listenError;
    QMetaObject::Connection m_subscription;
    SenderCheck m_accepts;
    QHostAddress m_lastRejected;
    PingLog m_pingLog;
    QTimer *m_pingLogTimer = nullptr;
    std::shared_ptr<Work> m_work;
};

} // namespace zentile::injector
