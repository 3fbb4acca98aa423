#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace zentile::ui {

// Keeps the studio to one instance per user session. The first start holds a lock file in
// the runtime directory and listens on a local socket beside it; a later start finds the
// lock taken and asks the running studio, over that socket, to show its window. A lock
// left behind by a studio that crashed is taken over. GUI thread.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,          // this process holds the lock and listens for later starts
        AlreadyRunning, // a live studio holds the lock
        Unavailable,    // no usable runtime directory: nothing guards the instance
    };

    // `directory` holds the lock file and the socket; defaultDirectory() in the studio.
    explicit SingleInstance(QString directory = defaultDirectory(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR when it is a folder; otherwise privateTemporaryDirectory() (the log
    // says so). Empty when neither can be used.
    static QString defaultDirectory();
    // <temporary folder>/zentile-studio-<uid>, created with mode 0700; empty (and a warning
    // in the log) when what is there is not a folder of this user closed to all others.
    static QString privateTemporaryDirectory();

    QString lockFilePath() const;
    QString socketPath() const;

    // Takes the lock (a stale one included) and, when this is the first instance, listens.
    Claim claim();
    // Asks the studio that holds the lock to show and raise its window. Blocks for at most
    // `timeout` (a second start has nothing else to do); true when it answered.
    bool askRunningToShow(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Why no studio can be reached at socketPath(), in words for people, when something other
    // than a socket has taken that path (a folder); empty otherwise.
    QString socketBlockedReason() const;
    // Why the last claim() was Unavailable.
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // Another start asked for the window.
    void showRequested();

private:
    void _accept();
    void _readRequest(QLocalSocket *socket);

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};

} // namespace zentile::ui
