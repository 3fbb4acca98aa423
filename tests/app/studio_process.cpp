/*
 * Runs the real studio as a child process in a home and runtime folder of its own, and lets tests
 * watch it from outside. The sandbox prepares the folders and the environment; the process object
 * copies that environment, launches the program and gathers its output in two growing buffers. The
 * wait methods poll while the event loop runs, and ports are read from log lines. Processes that
 * share a sandbox compete for the same lock.
 */
#include "studio_process.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace zentile::testing {

StudioSandbox::StudioSandbox()
{
    QDir(m_root.path()).mkpath(QStringLiteral("home"));
    QDir(m_root.path()).mkpath(QStringLiteral("run"));
    // Qt warns on stderr about a runtime directory that others can access, which would upset tests
    // that compare stderr exactly.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString StudioSandbox::home() const
{
    return m_root.filePath(QStringLiteral("home"));
}

QString StudioSandbox::runtimeDir() const
{
    return m_root.filePath(QStringLiteral("run"));
}

QProcessEnvironment StudioSandbox::environment(const QString &platform) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without the XDG folders the studio falls back to paths under HOME, where linkSecret() looks.
    // Inherited logging rules could switch debug lines on or off.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "LANGUAGE",
                             "QT_LOGGING_RULES", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    // Nothing listens at this path, so the studio cannot reach the desktop's real session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

// Empty until the studio has written the file, so callers have to poll.
QString StudioSandbox::linkSecret() const
{
    QFile file(home() + QStringLiteral("/.local/share/Zentile/Zentile Studio/link_secret"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

StudioProcess::StudioProcess(const StudioSandbox &sandbox, const QString &platform)
    : m_environment(sandbox.environment(platform))
    , m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(m_environment);
}

StudioProcess::~StudioProcess()
{
    // Reached with a live process when a check failed midway; no studio may outlive its test.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString StudioProcess::program()
{
    return QStringLiteral(ZENTILE_STUDIO_PROGRAM);
}

void StudioProcess::removeEnvironment(const QString &name)
{
    m_environment.remove(name);
    // QProcess holds its own copy of the environment, so the changed one has to be handed over
    // again.
    m_process->setProcessEnvironment(m_environment);
}

void StudioProcess::start(const QStringList &arguments)
{
    m_process->start(program(), arguments);
    // A failed launch is not reported here. The process then counts as not running, so the wait
    // methods return early and the caller's check fails.
    m_process->waitForStarted(10000);
}

qint64 StudioProcess::pid() const
{
    return m_process->processId();
}

void StudioProcess::_read()
{
    // Reading takes the bytes out of QProcess, so they are appended and kept for later searches.
    m_stderr += QString::fromLocal8Bit(m_process->readAllStandardError());
    m_stdout += QString::fromLocal8Bit(m_process->readAllStandardOutput());
}

QRegularExpressionMatch StudioProcess::waitForLine(const QRegularExpression &pattern, int timeoutMs)
{
    QRegularExpressionMatch match;
    (void)QTest::qWaitFor(
        [&] {
            _read();
            for (const QString &line : m_stderr.split(QLatin1Char('\n'))) {
                match = pattern.match(line);
                if (match.hasMatch())
                    return true;
            }
            // The end of the process also ends the wait, since no more lines can come. The caller
            // tells the cases apart by hasMatch().
            return m_process->state() == QProcess::NotRunning;
        },
        timeoutMs);
    return match.hasMatch() ? match : QRegularExpressionMatch();
}

quint16 StudioProcess::waitForLinkPort()
{
    // Without a match the capture is empty and converts to 0, which callers treat as failure;
    // "listening on port 40123" gives 40123.
    return quint16(waitForLine(QRegularExpression(QStringLiteral("zentile\\.link: listening on port (\\d+)$"))).captured(1).toUInt());
}

quint16 StudioProcess::waitForInputPort()
{
    return quint16(waitForLine(QRegularExpression(QStringLiteral("receiver listening on UDP (\\d+)$"))).captured(1).toUInt());
}

bool StudioProcess::waitForExit(int timeoutMs)
{
    const bool exited = QTest::qWaitFor([this] { return m_process->state() == QProcess::NotRunning; }, timeoutMs);
    // Collects what the process wrote just before it ended.
    _read();
    return exited;
}

int StudioProcess::exitCode() const
{
    return m_process->exitCode();
}

QProcess::ExitStatus StudioProcess::exitStatus() const
{
    return m_process->exitStatus();
}

QString StudioProcess::standardError()
{
    _read();
    return m_stderr;
}

QString StudioProcess::standardOutput()
{
    _read();
    return m_stdout;
}

QStringList StudioProcess::errorLines()
{
    return standardError().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace zentile::testing
