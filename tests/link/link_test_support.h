#pragma once

// Helpers shared by the link tests: a scripted phone on a raw socket, the outcome of a
// link call, and a server set up for loopback with short timings.

#include "link/link_server.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zentile::link::testing {

// A phone whose every byte the test chooses. Lines it receives are collected (split at LF).
class RawPhone : public QObject
{
    Q_OBJECT

public:
    explicit RawPhone(QObject *parent = nullptr);

    // Starts connecting to 127.0.0.1:port.
    void connectTo(quint16 port);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // The server closed the connection (or it never opened).
    bool isClosed() const { return m_closed; }
    void send(const QByteArray &bytes);
    void close() { m_socket.disconnectFromHost(); }

    // Stops taking bytes from the connection, like a phone that hangs.
    void stopReading();

    // Answers every line received from now on with this line (LF-terminated), after
    // `delay` (a slow phone).
    void setAutoReply(std::optional<QByteArray> line, std::chrono::milliseconds delay = {})
    {
        m_autoReply = std::move(line);
        m_replyDelay = delay;
    }

    // Lines received so far, without terminators.
    const QList<QByteArray> &lines() const { return m_lines; }
    // The hello with this secret and an optional device, LF-terminated.
    static QByteArray hello(const QString &secret, const std::optional<QString> &device = QStringLiteral("Test Phone"));

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    bool m_closed = false;
    bool m_reading = true;
    std::optional<QByteArray> m_autoReply;
    std::chrono::milliseconds m_replyDelay{0};
};

// How a link call ended, in a form tests compare: "ok", "link:<code>", "format:<message>"
// or "error:<message>". `value` holds a rendering of the result for calls that have one.
struct Outcome
{
    bool finished = false;
    QString result;
    QString message; // the text a screen would show
    QString value;
};

std::shared_ptr<Outcome> track(QCoro::Task<> task);
std::shared_ptr<Outcome> track(QCoro::Task<std::vector<LayerSummary>> task);
std::shared_ptr<Outcome> track(QCoro::Task<domain::LayerDefinition> task);
std::shared_ptr<Outcome> track(QCoro::Task<bool> task); // value "true" or "false"

// The secret of a started server, taken from its pairing payload.
QString secretOf(const LinkServer &server);

// Reply time-outs that pass only when the test advances this clock. Outlives nothing it
// arms: handles and the timer it hands out keep what they need.
class ManualReplyClock
{
public:
    ReplyTimer timer() const;
    // Moves the time on and expires, in order, every armed time-out now due.
    void advance(std::chrono::milliseconds by);

private:
    struct Deadline
    {
        std::chrono::milliseconds at;
        std::function<void()> expire;
    };
    struct State
    {
        std::chrono::milliseconds now{0};
        std::vector<std::weak_ptr<Deadline>> armed;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Options for a loopback server on an ephemeral port with a secret in `directory`.
LinkServer::Options testOptions(const QString &directory);

} // namespace zentile::link::testing
