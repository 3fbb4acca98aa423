/*
 * Registers the studio's options on a QCommandLineParser and turns an argument list into start
 * options and an outcome. The constructor declares the options once; parse then resets the stored
 * options and error and fills them from its arguments. Nothing here prints or exits: the caller
 * acts on the outcome, and reads the error text when it is Fail.
 */
#include "ui/desktop/command_line.h"

namespace zentile::ui {

namespace {

const QString kMinimized = QStringLiteral("minimized");
const QString kVerbose = QStringLiteral("verbose");
const QString kLinkPort = QStringLiteral("link-port");
const QString kInputPort = QStringLiteral("input-port");
const QString kLoopback = QStringLiteral("loopback-only");

// Options that QGuiApplication and its platform plugins take themselves; accepted here so
// that they are no error, and left in argv for the application.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"), QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("title"), QStringLiteral("name"),
    QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("qmljsdebugger"),
};
// Flags are kept apart from options with a value, because the parser must know whether to take the
// next word. Were "platform" listed here, "-platform offscreen" would leave "offscreen" as a
// positional argument and parse would fail.
const QStringList kQtFlagOptions = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"), QStringLiteral("sync"),
};

QCommandLineOption hidden(QCommandLineOption option)
{
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// An absent option and a bad value both give nullopt; only the bad one also sets error. So "70000"
// converts but is refused for exceeding 65535, "abc" does not convert, and "0" is accepted.
std::optional<quint16> portValue(const QCommandLineParser &parser, const QString &name, QString &error)
{
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    if (!ok || port > 65535) {
        error = CommandLine::tr("Invalid port: %1").arg(parser.value(name));
        return std::nullopt;
    }
    return quint16(port);
}

} // namespace

CommandLine::CommandLine()
{
    m_parser.setApplicationDescription(tr("Zentile Studio turns your phone into a keyboard, mouse and "
                                          "control deck for this computer."));
    // Without this mode "-platform" would be read as a row of one-letter options instead of one
    // long name.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(QCommandLineOption(kMinimized, tr("Start hidden in the system tray (minimised where there is no tray).")));
    m_parser.addOption(QCommandLineOption(kVerbose, tr("Write the studio's debug messages to the log.")));
    m_parser.addOption(hidden(QCommandLineOption(kLinkPort, QString(), QStringLiteral("port"))));
    m_parser.addOption(hidden(QCommandLineOption(kInputPort, QString(), QStringLiteral("port"))));
    m_parser.addOption(hidden(QCommandLineOption(kLoopback)));
    for (const QString &name : kQtValueOptions)
        m_parser.addOption(hidden(QCommandLineOption(name, QString(), QStringLiteral("value"))));
    for (const QString &name : kQtFlagOptions)
        m_parser.addOption(hidden(QCommandLineOption(name)));
}

CommandLine::Outcome CommandLine::parse(const QStringList &arguments)
{
    m_options = {};
    m_error.clear();
    // QCommandLineParser::parse only reports failure, whereas process would print the message and
    // end the program itself.
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return Outcome::Fail;
    }
    // Help and version are answered before stray arguments are checked, so "--help extra" shows
    // the help. An unknown option has already failed above, even beside --help.
    if (m_parser.isSet(QStringLiteral("help")))
        return Outcome::ShowHelp;
    if (m_parser.isSet(QStringLiteral("version")))
        return Outcome::ShowVersion;
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = tr("Unexpected argument: %1").arg(m_parser.positionalArguments().constFirst());
        return Outcome::Fail;
    }
    m_options.minimized = m_parser.isSet(kMinimized);
    m_options.verbose = m_parser.isSet(kVerbose);
    m_options.loopbackOnly = m_parser.isSet(kLoopback);
    m_options.linkPort = portValue(m_parser, kLinkPort, m_error);
    m_options.inputPort = portValue(m_parser, kInputPort, m_error);
    // portValue reports a bad port only through m_error, so the outcome is decided after both
    // ports are read. If both are bad, the message names the input port.
    return m_error.isEmpty() ? Outcome::Run : Outcome::Fail;
}

QString CommandLine::helpText() const
{
    return m_parser.helpText();
}

} // namespace zentile::ui
