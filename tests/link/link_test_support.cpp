/*
 * Gives tests both ends of a link: a scripted peer on a raw loopback socket, and link calls whose
 * end is recorded instead of awaited. RawPhone cuts what arrives into lines and can answer each
 * one. The track overloads start a wrapper coroutine and hand back a shared Outcome, so a test
 * keeps the event loop running until `finished` is true and only then reads the other fields.
 * ManualReplyClock stands in for real time-outs, which then expire only inside advance().
 */
#include "link_test_support.h"

#include "domain/format_error.h"

#include <QHostAddress>
#include <QTimer>

#include <algorithm>

namespace zentile::link::testing {

RawPhone::RawPhone(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QIODevice::readyRead, this, [this] {
        if (!m_reading)
            return;
        m_buffer += m_socket.readAll();
        qsizetype end;
        // TCP may split or join messages anywhere, so only text up to an LF counts as a line:
        // "ab\ncd" adds "ab" and leaves "cd" waiting for the next readyRead.
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            if (m_autoReply && m_replyDelay.count() > 0)
                QTimer::singleShot(m_replyDelay, this, [this, reply = *m_autoReply] { send(reply); });
            else if (m_autoReply)
                send(*m_autoReply);
        }
    });
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] { m_closed = true; });
    // A connection that fails to open never emits disconnected, so an error that leaves the socket
    // unconnected counts as closed too.
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            m_closed = true;
    });
}

void RawPhone::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

// The flag keeps the readyRead handler from draining the socket. Without the buffer limit Qt would
// still take in the bytes, and the sender would not see its writes back up.
void RawPhone::stopReading()
{
    m_reading = false;
    m_socket.setReadBufferSize(1); // Qt then leaves the bytes in the system's buffers
}

void RawPhone::send(const QByteArray &bytes)
{
    // write() only queues; flush() passes what it can to the system without waiting for the event
    // loop.
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray RawPhone::hello(const QString &secret, const std::optional<QString> &device)
{
    domain::Json hello = domain::Json::object();
    hello["cmd"] = "hello";
    hello["secret"] = secret.toStdString();
    if (device)
        hello["device"] = device->toStdString();
    return QByteArray::fromStdString(hello.dump()) + '\n';
}

namespace {

// The parameters are taken by value because track returns while the call may still be suspended:
// the coroutine's own copies keep the task and the Outcome alive.
template<typename T, typename Render>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome> out, [[maybe_unused]] Render render)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            T value = co_await task;
            out->value = render(value);
        }
        out->result = QStringLiteral("ok");
    } catch (const LinkException &e) {
        out->result = QStringLiteral("link:") + e.code();
        out->message = e.message();
    } catch (const domain::FormatError &e) {
        out->result = QStringLiteral("format:") + QString::fromUtf8(e.what());
        out->message = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        out->result = QStringLiteral("error:") + QString::fromUtf8(e.what());
        out->message = QString::fromUtf8(e.what());
    }
    // Set last, after success and after each handler alike, so whoever sees it true finds the
    // other fields filled in.
    out->finished = true;
}

} // namespace

std::shared_ptr<Outcome> track(QCoro::Task<> task)
{
    auto out = std::make_shared<Outcome>();
    // The 0 only fills the render parameter, which the void branch never calls.
    capture(std::move(task), out, 0);
    return out;
}

std::shared_ptr<Outcome> track(QCoro::Task<std::vector<LayerSummary>> task)
{
    auto out = std::make_shared<Outcome>();
    // A custom, visible layer reads "id/name/custom/-"; layers are separated by one space.
    capture(std::move(task), out, [](const std::vector<LayerSummary> &layers) {
        QStringList parts;
        for (const LayerSummary &layer : layers)
            parts << QStringLiteral("%1/%2/%3/%4").arg(layer.id, layer.displayName, layer.custom ? QStringLiteral("custom") : QStringLiteral("-"),
                                                      layer.hidden ? QStringLiteral("hidden") : QStringLiteral("-"));
        return parts.join(QLatin1Char(' '));
    });
    return out;
}

std::shared_ptr<Outcome> track(QCoro::Task<domain::LayerDefinition> task)
{
    auto out = std::make_shared<Outcome>();
    capture(std::move(task), out, [](const domain::LayerDefinition &definition) {
        return QString::fromStdString(definition.toJson().dump());
    });
    return out;
}

std::shared_ptr<Outcome> track(QCoro::Task<bool> task)
{
    auto out = std::make_shared<Outcome>();
    capture(std::move(task), out, [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); });
    return out;
}

QString secretOf(const LinkServer &server)
{
    // Works because the secret is the last field; 8 is the length of "&secret=".
    const QString payload = server.qrPayload();
    return payload.mid(payload.lastIndexOf(QLatin1String("&secret=")) + 8);
}

ReplyTimer ManualReplyClock::timer() const
{
    // The returned handle is the only owner of the deadline, as the clock keeps a weak pointer:
    // dropping the handle cancels the time-out.
    return [state = m_state](std::chrono::milliseconds timeout, std::function<void()> expire) -> std::shared_ptr<void> {
        auto deadline = std::make_shared<Deadline>(Deadline{state->now + timeout, std::move(expire)});
        state->armed.push_back(deadline);
        return deadline;
    };
}

void ManualReplyClock::advance(std::chrono::milliseconds by)
{
    m_state->now += by;
    std::vector<std::shared_ptr<Deadline>> due;
    // Due deadlines leave the list before any callback runs, since a callback may arm a new one
    // and so change the list. A new one waits for the next advance().
    std::erase_if(m_state->armed, [&](const std::weak_ptr<Deadline> &armed) {
        const std::shared_ptr<Deadline> deadline = armed.lock();
        if (!deadline)
            return true; // released: its reply came
        // A deadline exactly at the new time is due: 2000 ms armed at 0 expires on advance(2000),
        // not on advance(1999).
        if (deadline->at > m_state->now)
            return false;
        due.push_back(deadline);
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a->at < b->at; });
    for (const std::shared_ptr<Deadline> &deadline : due)
        deadline->expire();
}

LinkServer::Options testOptions(const QString &directory)
{
    LinkServer::Options options;
    // Port 0 lets the system pick a free port, so parallel tests do not collide.
    options.port = 0;
    options.address = QHostAddress(QHostAddress::LocalHost);
    options.secretDirectory = directory;
    options.replyTimeout = std::chrono::milliseconds(2000);
    options.heartbeatInterval = std::chrono::milliseconds(60000);
    options.helloTimeout = std::chrono::milliseconds(2000);
    options.unlinkGrace = std::chrono::milliseconds(20);
    return options;
}

} // namespace zentile::link::testing
