#pragma once

#include "async/mailbox.h"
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

class QThread;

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

// Where KeyInjectorService listens, and on which thread (KeyInjectorService::Options).
struct KeyInjectorServiceOptions {
    quint16 port = 47820; // 0: any free port (tests, benchmarks); see localPort()
    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
    // Receive and inject on a thread of the service's own, with an event loop of its own,
    // so that a key never waits for the GUI's: what the studio does. The native side is
    // then made and used there (the constructor that takes a NativeFactory).
    bool ownThread = false;
};

// The desktop end of the phone's input path: receives the typed UDP datagrams, answers
// pings, and replays input on the NativeInjector through one serial work chain, keeping
// track of every key, media key and pointer button it holds so that each press gets exactly
// one release. A press the native side refused is not held. The native side is flushed once
// per datagram. Owned by the state container; its methods are called on the GUI thread.
// The receiving end (socket, sender check, work chain, native side) runs on the same thread
// or, with Options::ownThread, on a thread of its own; calls reach it in the order they were
// made.
class KeyInjectorService : public QObject
{
    Q_OBJECT

public:
    using Options = KeyInjectorServiceOptions;
    // Decides whether an input datagram from this sender address is applied. Runs where the
    // datagrams are received: a copy of what it needs, not a view of state that changes.
    using SenderCheck = std::function<bool(const QHostAddress &sender)>;
    // Makes the native side, where the receiving end runs.
    using NativeFactory = std::function<std::unique_ptr<NativeInjector>()>;

    // The answer to a ping: ten ASCII bytes the phone looks for.
    static constexpr std::string_view _pong{"ZNTL-PONG!"};
    static_assert(_pong.size() == 10);

    // Receives on this thread (options.ownThread must be false).
    explicit KeyInjectorService(std::unique_ptr<NativeInjector> native, Options options = {},
                                QObject *parent = nullptr);
    // Calls `makeNative` where the receiving end runs, before returning.
    explicit KeyInjectorService(const NativeFactory &makeNative, Options options = {}, QObject *parent = nullptr);
    // Closes the socket and queues the release of everything held. On this thread the queued
    // work still runs after the service is gone; a thread of its own ends once it has run it
    // (waiting for that a short while at most).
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
    // Runs `call` with the native side where the receiving end runs (key mode, asking the
    // desktop's permission, ...), after the calls to this service made before it.
    void withNative(std::function<void(NativeInjector &)> call);

    bool isListening() const;
    // Why the last start() could not listen, in words for people ("port 47820 is used by
    // another program"); nullopt while listening and before the first start.
    std::optional<QString> listenError() const { return m_listenError; }
    // The bound UDP port, 0 while stopped.
    quint16 localPort() const;
    // Whether the receiving end runs on a thread of its own.
    bool hasOwnThread() const { return m_thread != nullptr; }

    struct Work;    // held input and the work chain; shared with running steps
    class Receiver; // the receiving end
    // How the receiving end reaches this service, while it exists.
    using Link = async::Mailbox<KeyInjectorService>;
    struct ListenResult;

Q_SIGNALS:
    // isListening() or listenError() changed.
    void listeningChanged();

private:
    // Runs `call` with the receiving end, where it runs: at once on this thread, queued on
    // its own.
    void _toReceiver(std::function<void(Receiver &)> call);
    void _stopListening();
    void _setListening(quint16 port, std::optional<QString> error);

    Options m_options;
    QThread *m_thread = nullptr;
    Receiver *m_receiver = nullptr;
    std::shared_ptr<Link> m_link;
    bool m_listening = false;
    quint16 m_port = 0;
    std::optional<QString> m_listenError;
};

} // namespace zentile::injector
