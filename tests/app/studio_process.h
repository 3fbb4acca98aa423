#pragma once

// The real studio program in a child process, in a private home and runtime folder, with
// its standard error collected line by line: for tests of the command line, the single
// instance and the clean exit on signals.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zentile::testing {

// A private HOME and XDG_RUNTIME_DIR that several studio processes can share.
class StudioSandbox
{
public:
    StudioSandbox();
    QString home() const;
    QString runtimeDir() const;
    // The system environment with HOME and XDG_RUNTIME_DIR pointing here, no other XDG
    // folders and no session bus; `platform` is the QPA plugin (offscreen, xcb).
    QProcessEnvironment environment(const QString &platform) const;
    // The pairing secret the studio stored in this home, empty until it exists.
    QString linkSecret() const;

private:
    QTemporaryDir m_root;
};

class StudioProcess
{
public:
    StudioProcess(const StudioSandbox &sandbox, const QString &platform = QStringLiteral("offscreen"));
    ~StudioProcess(); // kills a studio still running

    static QString program();
    // Leaves a variable out of the studio's environment (call before start()).
    void removeEnvironment(const QString &name);

    void start(const QStringList &arguments);
    qint64 pid() const;
    // Waits until a line of standard error matches; returns the match (invalid on timeout
    // or exit).
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs = 15000);
    // The ports the studio reported (waits for both lines); 0 when they did not come.
    quint16 waitForLinkPort();
    quint16 waitForInputPort();
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    QString standardError();
    QString standardOutput();
    QStringList errorLines();

private:
    void _read();

    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_process;
    QString m_stderr;
    QString m_stdout;
};

} // namespace zentile::testing
