#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace zentile::ui {

// Turns the process's stop signals (SIGTERM, SIGINT, SIGHUP, ...) into a Qt signal on the
// event loop, so that the studio can shut down cleanly instead of dying at once: the
// handler only writes the signal's number into a pipe that a QSocketNotifier reads.
// At most one watcher per process (signal handlers are process-wide); the destructor
// restores the default actions. GUI thread.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(std::vector<int> signalNumbers, QObject *parent = nullptr);
    ~SignalWatcher() override;

    // False when the pipe or a handler could not be set up (the signals then act as usual).
    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    // One of the watched signals arrived.
    void signalReceived(int signalNumber);

private:
    void _readPipe();

    std::vector<int> m_signals;
    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_watching = false;
};

} // namespace zentile::ui
