#pragma once

#include "link/line_framer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <chrono>

namespace zentile::link {

// One TCP connection of the link, read as lines (see LineFramer). Owns the socket. Lines
// are emitted as they complete; `ended` is emitted once when the stream ends, fails, holds
// invalid UTF-8 or a line above the limit. Owned by the LinkServer; event-loop thread.
class LineChannel : public QObject
{
    Q_OBJECT

public:
    LineChannel(QTcpSocket *socket, qsizetype maxLineBytes, QObject *parent = nullptr);
    ~LineChannel() override;

    QTcpSocket *socket() const { return m_socket; }
    void setMaxLineBytes(qsizetype maxLineBytes) { m_framer.setMaxLineBytes(maxLineBytes); }

    bool hasEnded() const { return m_ended; }
    // Why the stream ended, for the debug log.
    QString endReason() const { return m_endReason; }
    // The stream ended because the phone broke the line protocol (invalid UTF-8, a line
    // above the limit), not because the connection closed or failed.
    bool endedByFault() const { return m_fault; }

    // Stops reading and closes the connection (data already handed to the system still
    // goes out). Emits nothing.
    void close();

Q_SIGNALS:
    void lineReceived(const QByteArray &line);
    void ended();

private:
    void readAvailable();
    void onDisconnected();
    void deliver(std::vector<QByteArray> &lines);
    void end(const QString &reason, bool fault = false);

    QPointer<QTcpSocket> m_socket;
    LineFramer m_framer;
    bool m_ended = false;
    bool m_closed = false;
    bool m_fault = false;
    QString m_endReason;
};

// Writes `bytes` and waits until Qt has handed all of them to the system. Fails with
// std::runtime_error when the connection is closed or fails, and with LinkException
// "timeout" when nothing can be written for `timeout` (a peer that stopped reading).
QCoro::Task<> writeAndFlush(QPointer<QTcpSocket> socket, QByteArray bytes, std::chrono::milliseconds timeout);

} // namespace zentile::link
