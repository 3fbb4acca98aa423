#include "ui/desktop/single_instance.h"

#include "ui/desktop/app_identity.h"
#include "ui/desktop/desktop_logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace zentile::ui {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("shown\n");
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kRequestTimeoutMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString directory, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file before the lock goes
}

QString SingleInstance::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockFilePath() const
{
    return m_directory + QLatin1Char('/') + QLatin1String(kAppId) + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return m_directory + QLatin1Char('/') + QLatin1String(kAppId) + QStringLiteral(".socket");
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_directory.isEmpty() || !QDir(m_directory).exists()) {
        m_error = QStringLiteral("no runtime directory");
        return Claim::Unavailable;
    }
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Stale only when its process is gone, however old the lock is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError)
            return Claim::AlreadyRunning;
        m_error = error == QLockFile::PermissionError ? QStringLiteral("no permission to write %1").arg(lockFilePath())
                                                      : QStringLiteral("cannot write %1").arg(lockFilePath());
        return Claim::Unavailable;
    }
    qCDebug(lcDesktop) << "single-instance lock taken:" << lockFilePath();

    // A socket left by a crashed studio is ours to replace now that we hold the lock.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        qCWarning(lcDesktop).noquote() << "[Zentile Studio] later starts cannot reach this one:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
    return Claim::First;
}

bool SingleInstance::askRunningToShow(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // The running studio may still be starting and not yet listen: try again until the deadline.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            QByteArray answer;
            while (!answer.endsWith('\n') && answer.size() < kMaxRequestBytes && !deadline.hasExpired()
                   && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))))
                answer += socket.readAll();
            return answer == kShowAnswer;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::_accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _readRequest(socket); });
        // A peer that never finishes its request is dropped.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::_readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes);
    if (request != kShowRequest) {
        socket->abort();
        return;
    }
    qCDebug(lcDesktop) << "another start asked for the window";
    Q_EMIT showRequested();
    socket->write(kShowAnswer);
    socket->disconnectFromServer();
}

} // namespace zentile::ui
