#include "injector/key_injector.h"

#include "async/detached.h"
#include "async/serial_queue.h"
#include "injector/datagram.h"

#include <QCoroSignal>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <optional>
#include <vector>

namespace zentile::injector {

namespace {

// Larger datagrams are read truncated: bytes beyond a type's last field are ignored anyway.
constexpr qint64 kMaxDatagramBytes = 64;
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

constexpr quint32 packHeld(int usage, int modifiers)
{
    return quint32(usage) + quint32(modifiers) * 65536u;
}
constexpr int heldUsage(quint32 element)
{
    return int(element & 0xFFFFu);
}
constexpr int heldModifiers(quint32 element)
{
    return int((element >> 16) & 0xFFu);
}

template<typename Container, typename Element>
bool contains(const Container &container, const Element &element)
{
    return std::find(container.begin(), container.end(), element) != container.end();
}

} // namespace

struct KeyInjectorService::NativeCall {
    enum Kind : quint8 { KeyDown, KeyUp, ConsumerDown, ConsumerUp, MouseMove, MouseButton };
    Kind kind;
    int a = 0;
    int b = 0;

    static NativeCall key(Kind kind, quint32 element) { return {kind, heldUsage(element), heldModifiers(element)}; }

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

// Held input and the queue of pending steps. Queued steps share ownership, so work that
// was queued (a release above all) still reaches the native side if the service goes first.
struct KeyInjectorService::Work {
    using Step = std::function<QCoro::Task<>(Work &)>;

    explicit Work(std::unique_ptr<NativeInjector> injector)
        : native(std::move(injector))
    {
    }

    std::unique_ptr<NativeInjector> native;
    std::vector<quint32> held; // usage + modifiers * 65536, in press order
    std::optional<int> heldConsumer;
    std::vector<int> heldButtons; // in press order
    async::SerialQueue queue;
};

namespace {

// Steps go through _safeCall and do not fail; the queue runs them one at a time, in order.
void enqueue(const std::shared_ptr<KeyInjectorService::Work> &work, KeyInjectorService::Work::Step step)
{
    work->queue.post([work, step = std::move(step)] { return step(*work); }, QStringLiteral("input step"));
}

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

KeyInjectorService::KeyInjectorService(std::unique_ptr<NativeInjector> native, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_accepts([](const QHostAddress &) { return false; })
    , m_pingLogTimer(new QTimer(this))
    , m_work(std::make_shared<Work>(std::move(native)))
{
    Q_ASSERT(m_work->native);
    m_pingLogTimer->setSingleShot(true);
    connect(m_pingLogTimer, &QTimer::timeout, this, &KeyInjectorService::_flushPingLog);
}

KeyInjectorService::~KeyInjectorService()
{
    blockSignals(true); // nobody is told about a service that is going away
    _stopListening();
}

QCoro::Task<> KeyInjectorService::start()
{
    const QPointer self(this);
    co_await stop();
    if (!self)
        co_return;
    _listen();
}

void KeyInjectorService::_listen()
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(m_options.address, m_options.port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString message = QStringLiteral("cannot listen on UDP %1: %2").arg(m_options.port).arg(socket->errorString());
        qCInfo(lcInjector).noquote() << "[Zentile Studio] receiver" << message;
        m_listenError = socket->error() == QAbstractSocket::AddressInUseError
            ? QStringLiteral("port %1 is used by another program").arg(m_options.port)
            : socket->error() == QAbstractSocket::SocketAccessError
            ? QStringLiteral("port %1 may not be opened by this user").arg(m_options.port)
            : QStringLiteral("port %1 cannot be opened: %2").arg(m_options.port).arg(socket->errorString());
        Q_EMIT listeningChanged();
        throw ReceiverSocketError(socket->error(), message);
    }
    // Room for a burst (a long text block comes as hundreds of datagrams at once): the
    // kernel drops what does not fit while the event loop is busy elsewhere. It grants
    // at most what the system allows.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    socket->setParent(this);
    m_socket = socket.release();
    m_subscription = connect(m_socket, &QUdpSocket::readyRead, this, &KeyInjectorService::_onSocketEvent);
    qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] receiver listening on UDP %1").arg(m_socket->localPort());
    m_listenError.reset();
    Q_EMIT listeningChanged();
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
    auto done = std::make_shared<bool>(false);
    const QPointer self(this);
    enqueue(m_work, [done, self](Work &) -> QCoro::Task<> {
        *done = true;
        if (self)
            Q_EMIT self->queuedWorkDone();
        co_return;
    });
    if (*done)
        co_return true;
    co_await qCoro(this, &KeyInjectorService::queuedWorkDone, timeout);
    co_return *done;
}

void KeyInjectorService::setSenderCheck(SenderCheck accepts)
{
    m_accepts = accepts ? std::move(accepts) : SenderCheck([](const QHostAddress &) { return false; });
    m_lastRejected.clear();
}

void KeyInjectorService::releaseAll()
{
    _enqueueReleaseAll();
}

void KeyInjectorService::setPingLogClock(PingLog::Clock clock)
{
    m_pingLog = PingLog(std::move(clock));
}

bool KeyInjectorService::isListening() const
{
    return m_socket != nullptr;
}

quint16 KeyInjectorService::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

const NativeInjector &KeyInjectorService::native() const
{
    return *m_work->native;
}

void KeyInjectorService::_stopListening()
{
    if (m_subscription)
        disconnect(m_subscription);
    m_subscription = {};
    const bool wasListening = m_socket != nullptr;
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater(); // we may be inside one of its signals
    }
    m_socket = nullptr;
    _enqueueReleaseAll();
    if (wasListening)
        Q_EMIT listeningChanged();
}

void KeyInjectorService::_enqueueReleaseAll()
{
    enqueue(m_work, [](Work &work) { return _releaseAll(work); });
}

void KeyInjectorService::_onSocketEvent()
{
    const QPointer<QUdpSocket> socket = m_socket;
    char buffer[kMaxDatagramBytes];
    QHostAddress sender;
    quint16 senderPort = 0;
    // Read until the socket has nothing left: one system call per datagram and one more at
    // the end, no peeking in between.
    while (socket && socket == m_socket) {
        const qint64 size = socket->readDatagram(buffer, kMaxDatagramBytes, &sender, &senderPort);
        if (size < 0)
            return;
        const datagram::Decoded decoded = datagram::decode(reinterpret_cast<const quint8 *>(buffer), std::size_t(size));
        if (std::holds_alternative<datagram::Ignored>(decoded))
            continue;

        if (std::holds_alternative<datagram::Ping>(decoded)) {
            if (lcInjector().isDebugEnabled()) {
                for (const QString &line : m_pingLog.ping(sender, senderPort))
                    qCDebug(lcInjector).noquote() << line;
                if (m_pingLog.hasLeftOut() && !m_pingLogTimer->isActive())
                    m_pingLogTimer->start(m_pingLog.untilWindowEnd());
            }
            socket->writeDatagram(_pong.data(), qint64(_pong.size()), sender, senderPort);
            continue;
        }

        // Only the linked phone may type here; anyone else on the network is ignored.
        if (!m_accepts(sender)) {
            if (m_lastRejected != sender) {
                m_lastRejected = sender;
                qCInfo(lcInjector).noquote()
                    << QStringLiteral("[Zentile Studio] ignoring input from %1: not the linked phone").arg(sender.toString());
            }
            continue;
        }

        if (const auto *report = std::get_if<datagram::KeyboardReport>(&decoded)) {
            const int modifiers = report->modifiers;
            Usages usages(report->usages.begin(), report->usages.end());
            enqueue(m_work, [modifiers, usages](Work &work) { return _applyReport(work, modifiers, usages); });
        } else if (const auto *consumer = std::get_if<datagram::ConsumerUsage>(&decoded)) {
            const int usage = consumer->usage;
            enqueue(m_work, [usage](Work &work) { return _applyConsumer(work, usage); });
        } else if (const auto *move = std::get_if<datagram::PointerMove>(&decoded)) {
            const int dx = move->dx;
            const int dy = move->dy;
            enqueue(m_work, [dx, dy](Work &work) { return _applyMove(work, dx, dy); });
        } else if (const auto *button = std::get_if<datagram::PointerButton>(&decoded)) {
            const int number = button->button;
            const bool down = button->down;
            enqueue(m_work, [number, down](Work &work) { return _applyButton(work, number, down); });
        }
    }
}

void KeyInjectorService::_flushPingLog()
{
    for (const QString &line : m_pingLog.flush())
        qCDebug(lcInjector).noquote() << line;
    if (m_pingLog.hasLeftOut())
        m_pingLogTimer->start(m_pingLog.untilWindowEnd());
}

QCoro::Task<> KeyInjectorService::_applyReport(Work &work, int modifiers, Usages usages)
{
    std::vector<quint32> wanted;
    wanted.reserve(usages.size());
    for (const quint8 usage : usages) {
        if (usage == 0)
            continue;
        const quint32 element = packHeld(usage, modifiers);
        if (!contains(wanted, element))
            wanted.push_back(element);
    }

    // All releases first, in press order, each with the modifier byte it went down with.
    const std::vector<quint32> heldBefore = work.held;
    for (const quint32 element : heldBefore) {
        if (contains(wanted, element))
            continue;
        std::erase(work.held, element);
        co_await _safeCall(work, NativeCall::key(NativeCall::KeyUp, element));
    }
    for (const quint32 element : wanted) {
        if (contains(work.held, element))
            continue;
        work.held.push_back(element);
        // A press the native side refused is not down: nothing to release later.
        if (!co_await _safeCall(work, NativeCall::key(NativeCall::KeyDown, element)))
            std::erase(work.held, element);
    }
    work.native->flush();
}

QCoro::Task<> KeyInjectorService::_applyConsumer(Work &work, int usage)
{
    if (work.heldConsumer) {
        const int previous = *work.heldConsumer;
        work.heldConsumer.reset();
        co_await _safeCall(work, {NativeCall::ConsumerUp, previous});
    }
    if (usage != 0) {
        work.heldConsumer = usage;
        if (!co_await _safeCall(work, {NativeCall::ConsumerDown, usage}))
            work.heldConsumer.reset();
    }
    work.native->flush();
}

QCoro::Task<> KeyInjectorService::_applyMove(Work &work, int dx, int dy)
{
    co_await _safeCall(work, {NativeCall::MouseMove, dx, dy});
    work.native->flush();
}

QCoro::Task<> KeyInjectorService::_applyButton(Work &work, int button, bool down)
{
    if (down) {
        const bool pressed = co_await _safeCall(work, {NativeCall::MouseButton, button, 1});
        if (pressed && !contains(work.heldButtons, button))
            work.heldButtons.push_back(button);
    } else {
        std::erase(work.heldButtons, button);
        co_await _safeCall(work, {NativeCall::MouseButton, button, 0});
    }
    work.native->flush();
}

QCoro::Task<> KeyInjectorService::_releaseAll(Work &work)
{
    const std::vector<quint32> snapshot = work.held;
    for (const quint32 element : snapshot) {
        std::erase(work.held, element);
        co_await _safeCall(work, NativeCall::key(NativeCall::KeyUp, element));
    }
    if (work.heldConsumer) {
        const int usage = *work.heldConsumer;
        co_await _safeCall(work, {NativeCall::ConsumerUp, usage});
        work.heldConsumer.reset();
    }
    const std::vector<int> buttons = work.heldButtons;
    for (const int button : buttons) {
        std::erase(work.heldButtons, button);
        co_await _safeCall(work, {NativeCall::MouseButton, button, 0});
    }
    work.native->flush();
}

QCoro::Task<bool> KeyInjectorService::_safeCall(Work &work, NativeCall call)
{
    try {
        co_await call.start(*work.native);
        co_return true;
    } catch (...) {
        // The native side may be missing or refuse; the caller keeps the held state true.
        co_return false;
    }
}

} // namespace zentile::injector
