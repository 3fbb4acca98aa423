/*
 * Carries Unix signals out of the signal handler and into the Qt event loop through a pipe. The
 * handler writes the signal number as one byte, the socket notifier wakes on the read end, and
 * _readPipe emits signalReceived for each byte. The pipe is opened before the handlers are
 * installed and closed after they are reset, so the handler has a valid descriptor while it is in
 * place.
 */
#include "ui/desktop/signal_watcher.h"

#include "ui/desktop/desktop_logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zentile::ui {

namespace {

// The write end of the pipe, for the handler. Process-wide like the handlers themselves.
volatile sig_atomic_t s_writeFd = -1;

extern "C" void writeSignalToPipe(int signalNumber)
{
    // The handler can interrupt code that is about to read errno, so write must not leave its own
    // value there.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe drops the byte, and one pending stop is enough.
    [[maybe_unused]] const ssize_t written = ::write(s_writeFd, &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalWatcher::SignalWatcher(std::vector<int> signalNumbers, QObject *parent)
    : QObject(parent)
    , m_signals(std::move(signalNumbers))
{
    // A second watcher stops here with m_readFd still -1, which makes its destructor leave the
    // first one's handlers and pipe alone.
    if (s_writeFd != -1) {
        qCWarning(lcDesktop, "[Zentile Studio] signals are already watched");
        return;
    }
    int fds[2];
    // Non-blocking matters at both ends: the handler can't hang on a full pipe, and the read loop
    // ends once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcDesktop, "[Zentile Studio] cannot watch stop signals: %s", std::strerror(errno));
        return;
    }
    m_readFd = fds[0];
    s_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::_readPipe);

    struct sigaction action {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_watching = true;
    for (const int signalNumber : m_signals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            m_watching = false;
    }
}

SignalWatcher::~SignalWatcher()
{
    if (m_readFd == -1)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : m_signals)
        ::sigaction(signalNumber, &action, nullptr);
    // The notifier goes before its descriptor is closed, so the event loop never polls a closed or
    // reused one.
    delete m_notifier;
    ::close(s_writeFd);
    s_writeFd = -1;
    ::close(m_readFd);
}

void SignalWatcher::_readPipe()
{
    unsigned char byte = 0;
    while (::read(m_readFd, &byte, 1) == 1) {
        qCInfo(lcDesktop, "[Zentile Studio] SIG%s received: shutting down", ::sigabbrev_np(byte));
        Q_EMIT signalReceived(byte);
    }
}

} // namespace zentile::ui
