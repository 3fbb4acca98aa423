#include "link/line_channel.h"

#include "async/completion.h"
#include "domain/link_protocol.h"
#include "link/link_exception.h"

#include <stdexcept>

namespace zentile::link {

LineChannel::LineChannel(QTcpSocket *socket, qsizetype maxLineBytes, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_framer(maxLineBytes)
{
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QIODevice::readyRead, this, &LineChannel::readAvailable);
    connect(socket, &QAbstractSocket::disconnected, this, &LineChannel::onDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // the orderly end; `disconnected` follows and delivers the last line
        end(m_socket ? m_socket->errorString() : QStringLiteral("socket error"));
    });
    // Bytes may already wait (they arrived before the connection was handed over).
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &LineChannel::readAvailable, Qt::QueuedConnection);
    if (socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &LineChannel::onDisconnected, Qt::QueuedConnection);
}

LineChannel::~LineChannel()
{
    if (m_socket)
        m_socket->disconnect(this);
}

void LineChannel::close()
{
    m_closed = true;
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->disconnectFromHost();
}

void LineChannel::readAvailable()
{
    if (m_closed || m_ended || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    std::vector<QByteArray> lines;
    const LineFramer::Status status = m_framer.feed(bytes, lines);
    const QPointer self(this);
    deliver(lines);
    if (!self || m_closed)
        return;
    if (status == LineFramer::Status::InvalidUtf8)
        end(QStringLiteral("invalid UTF-8"), true);
    else if (status == LineFramer::Status::LineTooLong)
        end(QStringLiteral("line too long"), true);
}

void LineChannel::onDisconnected()
{
    if (m_closed || m_ended || !m_socket)
        return;
    const QPointer self(this);
    readAvailable();
    if (!self || m_closed || m_ended)
        return;
    std::vector<QByteArray> lines;
    const LineFramer::Status status = m_framer.finish(lines);
    deliver(lines);
    if (!self || m_closed)
        return;
    if (status == LineFramer::Status::Ok)
        end(QStringLiteral("connection closed"));
    else
        end(QStringLiteral("invalid UTF-8"), true);
}

void LineChannel::deliver(std::vector<QByteArray> &lines)
{
    const QPointer self(this);
    for (QByteArray &line : lines) {
        if (!self || m_closed || m_ended)
            return;
        Q_EMIT lineReceived(line);
    }
}

void LineChannel::end(const QString &reason, bool fault)
{
    if (m_ended || m_closed)
        return;
    m_ended = true;
    m_fault = fault;
    m_endReason = reason;
    Q_EMIT ended();
}

QCoro::Task<> writeAndFlush(QPointer<QTcpSocket> socket, QByteArray bytes, std::chrono::milliseconds timeout)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        throw std::runtime_error("the connection is closed");
    if (socket->write(bytes) != bytes.size())
        throw std::runtime_error(socket->errorString().toStdString());
    socket->flush();
    while (socket && socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw std::runtime_error("the connection is closed");
        auto progress = std::make_shared<async::Completion<bool>>();
        const QMetaObject::Connection connections[] = {
            QObject::connect(socket, &QIODevice::bytesWritten, [progress] { progress->complete(true); }),
            QObject::connect(socket, &QAbstractSocket::errorOccurred,
                             [progress, s = socket.data()] {
                                 progress->fail(std::make_exception_ptr(std::runtime_error(s->errorString().toStdString())));
                             }),
            QObject::connect(socket, &QAbstractSocket::disconnected,
                             [progress] {
                                 progress->fail(std::make_exception_ptr(std::runtime_error("the connection is closed")));
                             }),
            QObject::connect(socket, &QObject::destroyed,
                             [progress] {
                                 progress->fail(std::make_exception_ptr(std::runtime_error("the connection is closed")));
                             }),
        };
        std::optional<bool> moved;
        try {
            moved = co_await progress->wait(timeout);
        } catch (...) {
            for (const auto &connection : connections)
                QObject::disconnect(connection);
            throw;
        }
        for (const auto &connection : connections)
            QObject::disconnect(connection);
        if (!moved)
            throw LinkException(QLatin1String(domain::protocol::error::kTimeout));
    }
    if (!socket)
        throw std::runtime_error("the connection is closed");
}

} // namespace zentile::link
