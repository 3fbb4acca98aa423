#include "injector/key_injector.h"

#include "async/detached.h"
#include "async/serial_queue.h"
#include "injector/datagram.h"

#include "async/completion.h"
#include "async/mailbox.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QSocketNotifier>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace zentile::injector {

namespace {

// Larger datagrams are read truncated: bytes beyond a type's last field are ignored anyway.
constexpr qint64 kMaxDatagramBytes = 64;
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
// How long the service waits, as it goes, for its own thread to release what is held.
constexpr unsigned long kThreadEndTimeout = 3000;

// A key the phone holds: its usage with the modifier byte it went down with. The same usage
// under other modifiers is another key, released and pressed as such.
struct HeldKey {
    int usage = 0;
    int modifiers = 0;
    bool operator==(const HeldKey &) const = default;
};

template<typename Container, typename Element>
bool contains(const Container &container, const Element &element)
{
    return std::find(container.begin(), container.end(), element) != container.end();
}

// One typed call on the native side.
struct NativeCall {
    enum Kind : quint8 { KeyDown, KeyUp, ConsumerDown, ConsumerUp, MouseMove, MouseButton };
    Kind kind;
    int a = 0;
    int b = 0;

    static NativeCall key(Kind kind, const HeldKey &key) { return {kind, key.usage, key.modifiers}; }

    // Starts the call; may throw before any task exists.
    QCoro::Task<> start(NativeInjector &native) const
    {
        switch (kind) {
        case KeyDown:
            return native.keyDown(a, b);
        case KeyUp:
            return native.keyUp(a, b);
        case ConsumerDown:
            return native.consumerDown(a);
        case ConsumerUp:
            return native.consumerUp(a);
        case MouseMove:
            return native.mouseMove(a, b);
        case MouseButton:
            break;
        }
        return native.mouseButton(a, b != 0);
    }
};

} // namespace

// Held input and the queue of pending steps. Queued steps share ownership, so work that
// was queued (a release above all) still reaches the native side if the service goes first.
struct KeyInjectorService::Work {
    using Step = std::function<QCoro::Task<>(Work &)>;

    explicit Work(std::unique_ptr<NativeInjector> injector)
        : native(std::move(injector))
    {
    }

    std::unique_ptr<NativeInjector> native;
    std::vector<HeldKey> held; // in press order
    std::optional<int> heldConsumer;
    std::vector<int> heldButtons; // in press order
    async::SerialQueue queue;
};

namespace {

using Work = KeyInjectorService::Work;
using Usages = std::array<std::uint8_t, 6>; // the usage bytes of a keyboard report

// Steps go through safeCall and do not fail; the queue runs them one at a time, in order.
void enqueue(const std::shared_ptr<Work> &work, Work::Step step)
{
    work->queue.post([work, step = std::move(step)] { return step(*work); }, QStringLiteral("input step"));
}

// The steps of the work chain and the one way they reach the native side.
QCoro::Task<> applyReport(Work &work, int modifiers, Usages usages);
// The same, done before it returns, for a native side whose key calls are immediate and
// an idle chain: the busiest path, with no task made.
void applyReportNow(Work &work, int modifiers, const Usages &usages);
QCoro::Task<> applyConsumer(Work &work, int usage);
QCoro::Task<> applyMove(Work &work, int dx, int dy);
QCoro::Task<> applyButton(Work &work, int button, bool down);
QCoro::Task<> releaseEverything(Work &work);
// Makes the call and waits for it; true when it succeeded. Never fails.
QCoro::Task<bool> safeCall(Work &work, NativeCall call);

} // namespace


ReceiverSocketError::ReceiverSocketError(QAbstractSocket::SocketError error, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_error(error)
{
}

bool isSameHost(const QHostAddress &a, const QHostAddress &b)
{
    return !a.isNull() && a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// What one attempt to listen came to.
struct KeyInjectorService::ListenResult {
    quint16 port = 0;                     // 0: not listening
    QAbstractSocket::SocketError error{}; // when port is 0
    QString message;                      // for the log, when port is 0
    QString reason;                       // for people, when port is 0
};

// The receiving end: the socket, the sender check, the ping log and the work chain with the
// native side. It lives on the service's thread or on a thread of its own, and everything
// in it runs there.
class KeyInjectorService::Receiver : public QObject
{
public:
    explicit Receiver(Options options)
        : m_options(std::move(options))
        , m_accepts([](const QHostAddress &) { return false; })
        , m_pingLogTimer(new QTimer(this))
    {
        m_pingLogTimer->setSingleShot(true);
        connect(m_pingLogTimer, &QTimer::timeout, this, &Receiver::flushPingLog);
    }

    ~Receiver() override { stopListening(); }

    void setNative(std::unique_ptr<NativeInjector> native)
    {
        Q_ASSERT(native);
        m_work = std::make_shared<Work>(std::move(native));
    }
    NativeInjector &native() { return *m_work->native; }

    ListenResult listen()
    {
        stopListening();
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(m_options.address, m_options.port,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            ListenResult failed;
            failed.error = socket->error();
            failed.message = QStringLiteral("cannot listen on UDP %1: %2").arg(m_options.port).arg(socket->errorString());
            qCInfo(lcInjector).noquote() << "[Zentile Studio] receiver" << failed.message;
            failed.reason = socket->error() == QAbstractSocket::AddressInUseError
                ? QStringLiteral("port %1 is used by another program").arg(m_options.port)
                : socket->error() == QAbstractSocket::SocketAccessError
                ? QStringLiteral("port %1 may not be opened by this user").arg(m_options.port)
                : QStringLiteral("port %1 cannot be opened: %2").arg(m_options.port).arg(socket->errorString());
            return failed;
        }
        // Room for a burst (a long text block comes as hundreds of datagrams at once): the
        // kernel drops what does not fit while the event loop is busy elsewhere. It grants
        // at most what the system allows.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
        // Read with plain system calls on a socket of our own (the bound one, duplicated): a
        // datagram costs its read and nothing more, and the read that finds the socket empty
        // builds no error text.
        const quint16 port = socket->localPort();
        m_fd = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        socket->close();
        if (m_fd < 0) {
            ListenResult failed;
            failed.error = QAbstractSocket::SocketResourceError;
            failed.message = QStringLiteral("cannot listen on UDP %1: %2").arg(m_options.port).arg(qt_error_string(errno));
            qCInfo(lcInjector).noquote() << "[Zentile Studio] receiver" << failed.message;
            failed.reason = QStringLiteral("port %1 cannot be opened: %2").arg(m_options.port).arg(qt_error_string(errno));
            return failed;
        }
        m_readable = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_readable, &QSocketNotifier::activated, this, &Receiver::onSocketEvent);
        qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] receiver listening on UDP %1").arg(port);
        return {port, {}, {}, {}};
    }

    // Closes the socket, if open, and queues the release of everything held.
    void stopListening()
    {
        if (m_readable) {
            m_readable->setEnabled(false);
            m_readable->deleteLater(); // we may be inside its signal
            m_readable = nullptr;
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_sender = {};
        enqueueReleaseAll();
    }

    void enqueueReleaseAll()
    {
        if (m_work)
            enqueue(m_work, [](Work &work) { return releaseEverything(work); });
    }

    // Runs `call` once every step queued before it has run.
    void afterQueuedWork(std::function<void()> call)
    {
        enqueue(m_work, [call = std::move(call)](Work &) -> QCoro::Task<> {
            call();
            co_return;
        });
    }

    void setSenderCheck(SenderCheck accepts)
    {
        m_accepts = accepts ? std::move(accepts) : SenderCheck([](const QHostAddress &) { return false; });
        m_sender = {};
        m_lastRejected.clear();
    }

    void setPingLogClock(PingLog::Clock clock) { m_pingLog = PingLog(std::move(clock)); }

private:
    void onSocketEvent();
    void onDatagram(const quint8 *data, std::size_t size, const sockaddr_storage &from, socklen_t length);
    void flushPingLog()
    {
        for (const QString &line : m_pingLog.flush())
            qCDebug(lcInjector).noquote() << line;
        if (m_pingLog.hasLeftOut())
            m_pingLogTimer->start(m_pingLog.untilWindowEnd());
    }

    // Whether the check accepts the sender of a datagram: asked again only when another
    // sender (address and port) comes, or the check changed.
    bool accepts(const sockaddr_storage &from, socklen_t length);

    Options m_options;
    int m_fd = -1;
    QSocketNotifier *m_readable = nullptr;
    SenderCheck m_accepts;
    struct Sender {
        sockaddr_storage raw{};
        socklen_t length = 0; // 0: none yet
        QHostAddress address;
        bool accepted = false;
    } m_sender;
    QHostAddress m_lastRejected;
    PingLog m_pingLog;
    QTimer *m_pingLogTimer = nullptr;
    std::shared_ptr<Work> m_work;
};

bool KeyInjectorService::Receiver::accepts(const sockaddr_storage &from, socklen_t length)
{
    if (length != m_sender.length || std::memcmp(&from, &m_sender.raw, length) != 0) {
        std::memcpy(&m_sender.raw, &from, length);
        m_sender.length = length;
        m_sender.address = QHostAddress(reinterpret_cast<const sockaddr *>(&from));
        m_sender.accepted = m_accepts(m_sender.address);
    }
    return m_sender.accepted;
}

void KeyInjectorService::Receiver::onSocketEvent()
{
    // Everything waiting is read in batches: one system call per batch, and none more once
    // a batch comes back short, for the socket was empty then (a datagram arriving later
    // wakes us again).
    constexpr unsigned kBatch = 16;
    std::array<std::array<char, kMaxDatagramBytes>, kBatch> buffers;
    std::array<sockaddr_storage, kBatch> senders;
    std::array<iovec, kBatch> parts;
    std::array<mmsghdr, kBatch> messages;
    const int fd = m_fd;
    while (fd >= 0 && fd == m_fd) {
        for (unsigned i = 0; i < kBatch; ++i) {
            parts[i] = {buffers[i].data(), buffers[i].size()};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(fd, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (count <= 0)
            return; // nothing left (or a send of ours that came back refused: read on next time)
        for (int i = 0; i < count && fd == m_fd; ++i) {
            onDatagram(reinterpret_cast<const quint8 *>(buffers[std::size_t(i)].data()), messages[std::size_t(i)].msg_len,
                       senders[std::size_t(i)], messages[std::size_t(i)].msg_hdr.msg_namelen);
        }
        if (unsigned(count) < kBatch)
            return;
    }
}

void KeyInjectorService::Receiver::onDatagram(const quint8 *data, std::size_t size, const sockaddr_storage &from,
                                              socklen_t length)
{
    const int fd = m_fd;
    const datagram::Decoded decoded = datagram::decode(data, size);
    if (std::holds_alternative<datagram::Ignored>(decoded))
        return;

    if (std::holds_alternative<datagram::Ping>(decoded)) {
        if (lcInjector().isDebugEnabled()) {
            const QHostAddress sender(reinterpret_cast<const sockaddr *>(&from));
            const quint16 senderPort = from.ss_family == AF_INET6
                ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&from)->sin6_port)
                : ntohs(reinterpret_cast<const sockaddr_in *>(&from)->sin_port);
            for (const QString &line : m_pingLog.ping(sender, senderPort))
                qCDebug(lcInjector).noquote() << line;
            if (m_pingLog.hasLeftOut() && !m_pingLogTimer->isActive())
                m_pingLogTimer->start(m_pingLog.untilWindowEnd());
        }
        ::sendto(fd, _pong.data(), _pong.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&from), length);
        return;
    }

    // Only the linked phone may type here; anyone else on the network is ignored.
    if (!accepts(from, length)) {
        if (m_lastRejected != m_sender.address) {
            m_lastRejected = m_sender.address;
            qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] ignoring input from %1: not the linked phone")
                                                .arg(m_sender.address.toString());
        }
        return;
    }

    if (const auto *report = std::get_if<datagram::KeyboardReport>(&decoded)) {
        const int modifiers = report->modifiers;
        const Usages usages = report->usages;
        if (m_work->queue.isIdle() && m_work->native->keyCallsAreImmediate())
            applyReportNow(*m_work, modifiers, usages);
        else
            enqueue(m_work, [modifiers, usages](Work &work) { return applyReport(work, modifiers, usages); });
    } else if (const auto *consumer = std::get_if<datagram::ConsumerUsage>(&decoded)) {
        const int usage = consumer->usage;
        enqueue(m_work, [usage](Work &work) { return applyConsumer(work, usage); });
    } else if (const auto *move = std::get_if<datagram::PointerMove>(&decoded)) {
        const int dx = move->dx;
        const int dy = move->dy;
        enqueue(m_work, [dx, dy](Work &work) { return applyMove(work, dx, dy); });
    } else if (const auto *button = std::get_if<datagram::PointerButton>(&decoded)) {
        const int number = button->button;
        const bool down = button->down;
        enqueue(m_work, [number, down](Work &work) { return applyButton(work, number, down); });
    }
}

KeyInjectorService::KeyInjectorService(std::unique_ptr<NativeInjector> native, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_link(std::make_shared<Link>(this))
{
    Q_ASSERT(!m_options.ownThread);
    m_options.ownThread = false;
    m_receiver = new Receiver(m_options);
    m_receiver->setParent(this);
    m_receiver->setNative(std::move(native));
}

KeyInjectorService::KeyInjectorService(const NativeFactory &makeNative, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_link(std::make_shared<Link>(this))
{
    m_receiver = new Receiver(m_options);
    if (!m_options.ownThread) {
        m_receiver->setParent(this);
        m_receiver->setNative(makeNative());
        return;
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("input"));
    m_receiver->moveToThread(m_thread);
    // Gone with the thread's last events, on the thread.
    connect(m_thread, &QThread::finished, m_receiver, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_receiver, [receiver = m_receiver, &makeNative] { receiver->setNative(makeNative()); },
        Qt::BlockingQueuedConnection);
}

KeyInjectorService::~KeyInjectorService()
{
    blockSignals(true); // nobody is told about a service that is going away
    m_link->close();
    if (!m_thread) {
        delete m_receiver; // closes the socket and queues the release; the queue runs on
        return;
    }
    // The thread ends once everything queued (the release above all) has run.
    QThread *thread = m_thread;
    _toReceiver([thread](Receiver &receiver) {
        receiver.stopListening();
        receiver.afterQueuedWork([thread] { thread->quit(); });
    });
    if (thread->wait(kThreadEndTimeout)) {
        delete thread;
        return;
    }
    // A native call that does not end (a desktop that never answers) keeps the thread; it
    // stays with what it holds rather than be destroyed running.
    qCWarning(lcInjector, "[Zentile Studio] the input thread is still releasing held input; leaving it to finish");
}

QCoro::Task<> KeyInjectorService::start()
{
    const QPointer self(this);
    co_await stop();
    if (!self)
        co_return;
    auto done = std::make_shared<async::Completion<ListenResult>>();
    _toReceiver([done, link = m_link](Receiver &receiver) {
        ListenResult result = receiver.listen();
        link->post([done, result](KeyInjectorService &) { done->complete(result); });
    });
    // Without a time-out: the receiving end answers at once, unless the service goes first,
    // and then nothing resumes this (a task of a service that is gone).
    const std::optional<ListenResult> result = co_await done->wait();
    if (!self || !result)
        co_return;
    if (result->port == 0) {
        _setListening(0, result->reason);
        throw ReceiverSocketError(result->error, result->message);
    }
    _setListening(result->port, std::nullopt);
}

QCoro::Task<> KeyInjectorService::stop()
{
    _stopListening();
    co_return;
}

void KeyInjectorService::dispose()
{
    // stop() completes at once; the queued release runs on without it.
    async::startDetached(stop(), QStringLiteral("stop of the report receiver"));
}

QCoro::Task<bool> KeyInjectorService::stopAndRelease(std::chrono::milliseconds timeout)
{
    _stopListening();
    auto done = std::make_shared<async::Completion<bool>>();
    _toReceiver([done, link = m_link](Receiver &receiver) {
        receiver.afterQueuedWork([done, link] { link->post([done](KeyInjectorService &) { done->complete(true); }); });
    });
    co_return (co_await done->wait(timeout)).has_value();
}

void KeyInjectorService::setSenderCheck(SenderCheck accepts)
{
    _toReceiver([accepts = std::move(accepts)](Receiver &receiver) mutable {
        receiver.setSenderCheck(std::move(accepts));
    });
}

void KeyInjectorService::releaseAll()
{
    _toReceiver([](Receiver &receiver) { receiver.enqueueReleaseAll(); });
}

void KeyInjectorService::setPingLogClock(PingLog::Clock clock)
{
    _toReceiver([clock = std::move(clock)](Receiver &receiver) mutable { receiver.setPingLogClock(std::move(clock)); });
}

void KeyInjectorService::withNative(std::function<void(NativeInjector &)> call)
{
    _toReceiver([call = std::move(call)](Receiver &receiver) { call(receiver.native()); });
}

bool KeyInjectorService::isListening() const
{
    return m_listening;
}

quint16 KeyInjectorService::localPort() const
{
    return m_port;
}

void KeyInjectorService::_toReceiver(std::function<void(Receiver &)> call)
{
    if (!m_thread) {
        call(*m_receiver);
        return;
    }
    QMetaObject::invokeMethod(m_receiver, [receiver = m_receiver, call = std::move(call)] { call(*receiver); },
                              Qt::QueuedConnection);
}

void KeyInjectorService::_stopListening()
{
    _toReceiver([](Receiver &receiver) { receiver.stopListening(); });
    if (m_listening)
        _setListening(0, std::nullopt);
}

void KeyInjectorService::_setListening(quint16 port, std::optional<QString> error)
{
    m_listening = port != 0;
    m_port = port;
    m_listenError = std::move(error);
    Q_EMIT listeningChanged();
}

namespace {

// The key calls that take the held keys to those of a report: all releases first, in press
// order, each with the modifier byte it went down with; then the new presses, in report order.
std::vector<NativeCall> keyCallsFor(const std::vector<HeldKey> &held, int modifiers, const Usages &usages)
{
    std::vector<HeldKey> wanted;
    wanted.reserve(usages.size());
    for (const quint8 usage : usages) {
        const HeldKey element{usage, modifiers};
        if (usage != 0 && !contains(wanted, element))
            wanted.push_back(element);
    }
    std::vector<NativeCall> calls;
    for (const HeldKey &element : held) {
        if (!contains(wanted, element))
            calls.push_back(NativeCall::key(NativeCall::KeyUp, element));
    }
    for (const HeldKey &element : wanted) {
        if (!contains(held, element))
            calls.push_back(NativeCall::key(NativeCall::KeyDown, element));
    }
    return calls;
}

// Keeps the held keys true around one key call: a release counts at once, a press from
// before its call until the native side refuses it, so that nothing is left to release.
void noteKeyCall(Work &work, const NativeCall &call, std::optional<bool> done)
{
    const HeldKey element{call.a, call.b};
    if (call.kind == NativeCall::KeyUp)
        std::erase(work.held, element);
    else if (!done)
        work.held.push_back(element);
    else if (!*done)
        std::erase(work.held, element);
}

QCoro::Task<> applyReport(Work &work, int modifiers, Usages usages)
{
    for (const NativeCall &call : keyCallsFor(work.held, modifiers, usages)) {
        noteKeyCall(work, call, std::nullopt);
        noteKeyCall(work, call, co_await safeCall(work, call));
    }
    work.native->flush();
}

void applyReportNow(Work &work, int modifiers, const Usages &usages)
{
    for (const NativeCall &call : keyCallsFor(work.held, modifiers, usages)) {
        noteKeyCall(work, call, std::nullopt);
        bool done = true;
        try {
            if (call.kind == NativeCall::KeyDown)
                work.native->keyDownNow(call.a, call.b);
            else
                work.native->keyUpNow(call.a, call.b);
        } catch (...) {
            done = false; // as in safeCall
        }
        noteKeyCall(work, call, done);
    }
    work.native->flush();
}

QCoro::Task<> applyConsumer(Work &work, int usage)
{
    if (work.heldConsumer) {
        const int previous = *work.heldConsumer;
        work.heldConsumer.reset();
        co_await safeCall(work, {NativeCall::ConsumerUp, previous});
    }
    if (usage != 0) {
        work.heldConsumer = usage;
        if (!co_await safeCall(work, {NativeCall::ConsumerDown, usage}))
            work.heldConsumer.reset();
    }
    work.native->flush();
}

QCoro::Task<> applyMove(Work &work, int dx, int dy)
{
    co_await safeCall(work, {NativeCall::MouseMove, dx, dy});
    work.native->flush();
}

QCoro::Task<> applyButton(Work &work, int button, bool down)
{
    if (down) {
        const bool pressed = co_await safeCall(work, {NativeCall::MouseButton, button, 1});
        if (pressed && !contains(work.heldButtons, button))
            work.heldButtons.push_back(button);
    } else {
        std::erase(work.heldButtons, button);
        co_await safeCall(work, {NativeCall::MouseButton, button, 0});
    }
    work.native->flush();
}

QCoro::Task<> releaseEverything(Work &work)
{
    const std::vector<HeldKey> snapshot = work.held;
    for (const HeldKey &element : snapshot) {
        std::erase(work.held, element);
        co_await safeCall(work, NativeCall::key(NativeCall::KeyUp, element));
    }
    if (work.heldConsumer) {
        const int usage = *work.heldConsumer;
        co_await safeCall(work, {NativeCall::ConsumerUp, usage});
        work.heldConsumer.reset();
    }
    const std::vector<int> buttons = work.heldButtons;
    for (const int button : buttons) {
        std::erase(work.heldButtons, button);
        co_await safeCall(work, {NativeCall::MouseButton, button, 0});
    }
    work.native->flush();
}

QCoro::Task<bool> safeCall(Work &work, NativeCall call)
{
    try {
        co_await call.start(*work.native);
        co_return true;
    } catch (...) {
        // The native side may be missing or refuse; the caller keeps the held state true.
        co_return false;
    }
}

} // namespace

} // namespace zentile::injector
