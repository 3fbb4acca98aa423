/*
 * Lets one studio run per directory and lets later starts ask it to show its window. claim takes a
 * lock file, and the process that gets it listens on a local socket in the same directory. A start
 * that finds the lock taken can call askRunningToShow, which sends a one-line request that _accept
 * and _readRequest serve on the other side. The lock alone decides who is first; a socket that
 * can't listen costs a warning, not the claim.
 */
#include "ui/desktop/single_instance.h"

#include "ui/desktop/app_identity.h"
#include "ui/desktop/desktop_logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentile::ui {

namespace {

// Both messages end in a newline, by which the receiving side knows that they are complete.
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
    // Left to QObject's destructor, the server would close only after the lock member was
    // released. A new studio could have its own socket at that path by then, and the late close
    // would remove it.
    if (m_server)
        m_server->close(); // removes the socket file before the lock goes
}

QString SingleInstance::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset, relative or nonexistent runtime directory leads to the private temporary folder.
    // If that is refused too, the empty result makes claim return Unavailable.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    const QString fallback = privateTemporaryDirectory();
    if (fallback.isEmpty())
        return {};
    const QString why = runtime.isEmpty() ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                                          : QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder").arg(runtime);
    qCInfo(lcDesktop).noquote() << why + QStringLiteral("; the single-instance guard uses") << fallback;
    return fallback;
}

QString SingleInstance::privateTemporaryDirectory()
{
#ifdef Q_OS_UNIX
    // Anyone may create names in the temporary folder: the folder is only used when it is a
    // real folder (no symlink), this user's, and closed to everyone else.
    const QString path = QDir::tempPath() + QStringLiteral("/zentile-studio-%1").arg(::geteuid());
    const QByteArray name = QFile::encodeName(path);
    // mkdir fails when the name already exists, and the checks below then judge what is there. The
    // chmod restores owner rights that the umask may have taken away, and touches only a folder
    // created just now.
    if (::mkdir(name.constData(), S_IRWXU) == 0)
        ::chmod(name.constData(), S_IRWXU);
    struct stat info {};
    // lstat does not follow a symlink, so a link fails the folder test. Any group or other
    // permission bit refuses the folder: 0755 leaves 0055 under the mask, while 0700 leaves 0.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qCWarning(lcDesktop).noquote() << "[Zentile Studio]" << path
                                       << "is not a private folder of this user, so it cannot hold the single-instance lock";
        return {};
    }
    return path;
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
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
    // A timeout of 0 means a single try without waiting. Only LockFailedError says that another
    // process holds the lock; other errors mean that the lock can't be used here, and m_error says
    // why.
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
    // Limits the socket to this user; the option takes effect only if it is set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (const QString blocked = socketBlockedReason(); !blocked.isEmpty())
        qCWarning(lcDesktop).noquote() << "[Zentile Studio] later starts cannot reach this one:" << blocked;
    else if (!m_server->listen(socketPath()))
        qCWarning(lcDesktop).noquote() << "[Zentile Studio] later starts cannot reach this one:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
    return Claim::First;
}

// Called after removeServer, so whatever still exists is something that could not be removed. An
// empty result only means that no folder is in the way; listen can still fail with its own
// message.
QString SingleInstance::socketBlockedReason() const
{
    const QFileInfo socket(socketPath());
    if (socket.isSymLink() || !socket.exists())
        return {};
    if (socket.isDir())
        return tr("%1 is a folder, where the studio's socket should be; remove it").arg(socketPath());
    return {};
}

bool SingleInstance::askRunningToShow(std::chrono::milliseconds timeout)
{
    // One deadline covers the connection attempts and the wait for the answer. This call blocks
    // its thread until then at the latest, give or take the last short wait.
    const QDeadlineTimer deadline(timeout);
    // The running studio may still be starting and not yet listen: try again until the deadline.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        // At least 1 ms is passed, so even a timeout of zero makes one real attempt to connect.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            QByteArray answer;
            // The answer may come in pieces, such as "sho" and then "wn\n", so they are gathered
            // up to the newline, the size limit or the deadline. Bytes already received are read
            // first, because waitForReadyRead waits for new ones.
            while (!answer.endsWith('\n') && answer.size() < kMaxRequestBytes && !deadline.hasExpired()
                   && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))))
                answer += socket.readAll();
            // Once connected there is no retry: a wrong or cut-off answer counts as failure.
            return answer == kShowAnswer;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::_accept()
{
    // Several connections may be waiting by the time the signal is handled, so the queue is
    // emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _readRequest(socket); });
        // A peer that never finishes its request is dropped.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void SingleInstance::_readRequest(QLocalSocket *socket)
{
    // A request may arrive in parts: "sh" waits for the next readyRead, and "ow\n" completes it.
    // More than 64 bytes without a newline ends the connection.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    // A longer line is cut at the limit and so can't equal the expected request.
    const QByteArray request = socket->readLine(kMaxRequestBytes);
    if (request != kShowRequest) {
        socket->abort();
        return;
    }
    qCDebug(lcDesktop) << "another start asked for the window";
    // Emitted before the answer is written, so directly connected slots have already run when the
    // other start reads "shown".
    Q_EMIT showRequested();
    socket->write(kShowAnswer);
    // Unlike abort, this lets the written answer go out before the connection closes.
    socket->disconnectFromServer();
}

} // namespace zentile::ui
