#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace zentile::ui {

// What the studio was asked to do on its command line.
struct StartOptions
{
    bool minimized = false; // start hidden in the tray (minimised where there is none)
    bool verbose = false;   // debug logging of the studio's own categories
    // For tests that run the real program: ports (0: any free one) and loopback only.
    std::optional<quint16> linkPort;
    std::optional<quint16> inputPort;
    bool loopbackOnly = false;
};

// The studio's command line: --help, --version, --minimized, --verbose; Qt's own options
// (-platform, -display, ...) pass through to the application. Parsing needs no
// QCoreApplication, so --help and --version work without a display; the texts are read
// when the options are built, so build the parser after installing a translation.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Fail };

    CommandLine();

    // `arguments` include the program name first.
    Outcome parse(const QStringList &arguments);
    const StartOptions &options() const { return m_options; }

    // The usage text; needs a QCoreApplication.
    QString helpText() const;
    // What went wrong, for Outcome::Fail.
    QString errorText() const { return m_error; }

    // Exit status for a command line that could not be parsed.
    static constexpr int kUsageExitCode = 2;

private:
    QCommandLineParser m_parser;
    StartOptions m_options;
    QString m_error;
};

} // namespace zentile::ui
