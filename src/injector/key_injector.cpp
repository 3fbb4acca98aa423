#include "injector/key_injector.h"

#include <QUdpSocket>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace zentile::injector {

namespace {

// Larger datagrams are read truncated: bytes beyond a type's last field are ignored anyway.
constexpr qint64 kMaxDatagramBytes = 64;

enum DatagramType : quint8 {
    KeyboardReport = 1,
    Ping = 2,
    ConsumerUsage = 3,
    PointerMove = 4,
    PointerButton = 5,
};

// Minimum length of each known type; 0 marks an unknown type.
constexpr int minimumLength(quint8 type)
{
    switch (type) {
    case KeyboardReport:
        return 9;
    case Ping:
        return 1;
    case ConsumerUsage:
        return 3;
    case PointerMove:
        return 5;
    case PointerButton:
        return 3;
    default:
        return 0;
    }
}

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

int signed16(quint8 low, quint8 high)
{
    const int v = low | (high << 8);
    return v >= 32768 ? v - 65536 : v;
}

// Argument maps, built outside the coroutines (GCC mishandles QStringLiteral inside them).
NativeArguments keyArguments(quint32 element)
{
    return {{QStringLiteral("usage"), heldUsage(element)}, {QStringLiteral("modifiers"), heldModifiers(element)}};
}
NativeArguments consumerArguments(int usage)
{
    return {{QStringLiteral("usage"), usage}};
}
NativeArguments moveArguments(int dx, int dy)
{
    return {{QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}};
}
NativeArguments buttonArguments(int button, bool down)
{
    return {{QStringLiteral("button"), button}, {QStringLiteral("down"), down}};
}

template<typename Container>
bool contains(const Container &container, quint32 element)
{
    return std::find(container.begin(), container.end(), element) != container.end();
}

} // namespace

// Held input and the chain of pending steps. Running steps share ownership, so work that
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
    std::deque<Step> pending;
    bool running = false;
};

namespace {

// Runs the queued steps one at a time, in order. Nobody awaits it, so it catches everything.
QCoro::Task<> drain(std::shared_ptr<KeyInjectorService::Work> work)
{
    work->running = true;
    while (!work->pending.empty()) {
        KeyInjectorService::Work::Step step = std::move(work->pending.front());
        work->pending.pop_front();
        try {
            co_await step(*work);
        } catch (...) {
            // Steps go through _safeCall and do not fail; nothing may stop the chain.
        }
    }
    work->running = false;
}

void enqueue(const std::shared_ptr<KeyInjectorService::Work> &work, KeyInjectorService::Work::Step step)
{
    work->pending.push_back(std::move(step));
    if (!work->running)
        drain(work);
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
    , m_work(std::make_shared<Work>(std::move(native)))
{
    Q_ASSERT(m_work->native);
}

KeyInjectorService::~KeyInjectorService()
{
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
        throw ReceiverSocketError(socket->error(), message);
    }
    socket->setParent(this);
    m_socket = socket.release();
    m_subscription = connect(m_socket, &QUdpSocket::readyRead, this, &KeyInjectorService::_onSocketEvent);
    qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] receiver listening on UDP %1").arg(m_socket->localPort());
}

QCoro::Task<> KeyInjectorService::stop()
{
    _stopListening();
    co_return;
}

void KeyInjectorService::dispose()
{
    stop(); // completes without waiting for the queued release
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
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater(); // we may be inside one of its signals
    }
    m_socket = nullptr;
    _enqueueReleaseAll();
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
    while (socket && socket == m_socket && socket->hasPendingDatagrams()) {
        const qint64 size = socket->readDatagram(buffer, kMaxDatagramBytes, &sender, &senderPort);
        if (size < 0)
            return;
        if (size == 0)
            return; // whatever still waits is taken at the next notification
        const auto *bytes = reinterpret_cast<const quint8 *>(buffer);
        const quint8 type = bytes[0];
        const int minimum = minimumLength(type);
        if (minimum == 0 || size < minimum)
            continue;

        if (type == Ping) {
            qCDebug(lcInjector).noquote()
                << QStringLiteral("[Zentile Studio] ping from %1:%2 → pong").arg(sender.toString()).arg(senderPort);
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

        switch (type) {
        case KeyboardReport: {
            const int modifiers = bytes[1];
            Usages usages(bytes + 3, bytes + 9);
            enqueue(m_work, [modifiers, usages](Work &work) { return _applyReport(work, modifiers, usages); });
            break;
        }
        case ConsumerUsage: {
            const int usage = bytes[1] | (bytes[2] << 8);
            enqueue(m_work, [usage](Work &work) { return _applyConsumer(work, usage); });
            break;
        }
        case PointerMove: {
            const int dx = signed16(bytes[1], bytes[2]);
            const int dy = signed16(bytes[3], bytes[4]);
            enqueue(m_work, [dx, dy](Work &work) {
                return _safeCall(work, method::mouseMove, moveArguments(dx, dy));
            });
            break;
        }
        case PointerButton: {
            const int button = bytes[1];
            const bool down = bytes[2] == 1;
            enqueue(m_work, [button, down](Work &work) {
                return _safeCall(work, method::mouseButton, buttonArguments(button, down));
            });
            break;
        }
        default:
            break;
        }
    }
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
        co_await _safeCall(work, method::keyUp, keyArguments(element));
    }
    for (const quint32 element : wanted) {
        if (contains(work.held, element))
            continue;
        work.held.push_back(element);
        co_await _safeCall(work, method::keyDown, keyArguments(element));
    }
}

QCoro::Task<> KeyInjectorService::_applyConsumer(Work &work, int usage)
{
    if (usage != 0) {
        if (work.heldConsumer) {
            const int previous = *work.heldConsumer;
            co_await _safeCall(work, method::consumerUp, consumerArguments(previous));
        }
        work.heldConsumer = usage;
        co_await _safeCall(work, method::consumerDown, consumerArguments(usage));
        co_return;
    }
    if (!work.heldConsumer)
        co_return;
    const int previous = *work.heldConsumer;
    work.heldConsumer.reset();
    co_await _safeCall(work, method::consumerUp, consumerArguments(previous));
}

QCoro::Task<> KeyInjectorService::_releaseAll(Work &work)
{
    const std::vector<quint32> snapshot = work.held;
    for (const quint32 element : snapshot) {
        std::erase(work.held, element);
        co_await _safeCall(work, method::keyUp, keyArguments(element));
    }
    if (work.heldConsumer) {
        const int usage = *work.heldConsumer;
        co_await _safeCall(work, method::consumerUp, consumerArguments(usage));
        work.heldConsumer.reset();
    }
}

QCoro::Task<> KeyInjectorService::_safeCall(Work &work, QString method, NativeArguments arguments)
{
    try {
        co_await work.native->invoke(std::move(method), std::move(arguments));
    } catch (...) {
        // The native side may be missing or refuse; the held state is already updated.
    }
}

} // namespace zentile::injector
