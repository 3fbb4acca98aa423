// phone-sim: a simulated phone for trying the studio without one. See README.md.
#include "phone_sim/phone_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace zentile;

namespace {

// Created on first use and shared by all callers, so their output keeps its order. Callers end
// lines with Qt::endl, which also flushes, so a program reading through a pipe sees each line at
// once.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Hexadecimal with a "0x" prefix, decimal otherwise: "0x1D" gives 29, "-5" gives -5, and "010"
// gives 10, not an octal 8. Empty text or trailing letters give nullopt. Ranges are left to the
// callers.
std::optional<int> parseInt(const QString &text)
{
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                                : text.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// Runs one input command ("type hello", "move 10 -5", "click 1", "keys 0x01 0x1D", "button 1 down",
// "media 0xE9", "ping").
// False with a message on stderr when the command is not understood.
bool runInputCommand(tools::PhoneSimulator &phone, const QStringList &words)
{
    if (words.isEmpty())
        return false;
    // A branch returns only when its arguments are complete and in range. A known command with bad
    // arguments falls through the remaining branches to the message at the end.
    const QString command = words.front();
    const QStringList args = words.mid(1);
    if (command == QLatin1String("type") && !args.isEmpty()) {
        // The words are joined with single spaces. Lines from standard input were split with empty
        // parts skipped, so a run of spaces there is typed as one.
        phone.typeText(args.join(QLatin1Char(' ')));
        return true;
    }
    if (command == QLatin1String("move") && args.size() == 2) {
        const auto dx = parseInt(args[0]);
        const auto dy = parseInt(args[1]);
        if (dx && dy) {
            phone.moveMouse(*dx, *dy);
            return true;
        }
    }
    if (command == QLatin1String("click") && args.size() <= 1) {
        // Button 1 is the default. The range is checked before the cast, which would otherwise
        // turn 256 into button 0.
        const auto button = args.isEmpty() ? std::optional(1) : parseInt(args[0]);
        if (button && *button >= 0 && *button <= 255) {
            phone.mouseButton(quint8(*button), true);
            phone.mouseButton(quint8(*button), false);
            return true;
        }
    }
    if (command == QLatin1String("keys") && !args.isEmpty() && args.size() <= 7) {
        // One keyboard report: the modifier byte and up to six usages held, e.g. "keys 0x01 0x1D"
        // holds Ctrl+Z, "keys 0" lets go of everything.
        const auto modifiers = parseInt(args[0]);
        std::vector<quint8> usages;
        // The loop never starts if the modifier byte is bad and stops at the first bad usage, so a
        // report is sent whole or not at all. "keys 0x01 0x1D" sends modifiers 1 and the single
        // usage 29. Usage 0 is refused; releasing the keys is done by listing none.
        bool valid = modifiers && *modifiers >= 0 && *modifiers <= 255;
        for (qsizetype i = 1; valid && i < args.size(); ++i) {
            const auto usage = parseInt(args[i]);
            valid = usage && *usage > 0 && *usage <= 255;
            if (valid)
                usages.push_back(quint8(*usage));
        }
        if (valid) {
            phone.sendKeyboardReport(quint8(*modifiers), usages);
            return true;
        }
    }
    if (command == QLatin1String("button") && args.size() == 2) {
        // A button held across the commands that follow (a drag): "button 1 down" ... "button 1 up".
        const auto button = parseInt(args[0]);
        const bool down = args[1] == QLatin1String("down");
        // The second word is compared with "up" as well, because down is false for any other word
        // and "button 1 left" would otherwise count as a release.
        if (button && *button >= 0 && *button <= 255 && (down || args[1] == QLatin1String("up"))) {
            phone.mouseButton(quint8(*button), down);
            return true;
        }
    }
    if (command == QLatin1String("media") && args.size() == 1) {
        const auto usage = parseInt(args[0]);
        // Media usages are 16 bits wide, unlike the 8-bit ones in a keyboard report.
        if (usage && *usage > 0 && *usage <= 0xFFFF) {
            phone.pressMediaKey(quint16(*usage));
            return true;
        }
    }
    if (command == QLatin1String("ping") && args.isEmpty()) {
        phone.sendPing();
        return true;
    }
    err() << "not understood: " << words.join(QLatin1Char(' ')) << Qt::endl;
    return false;
}

// Reads one line from standard input byte by byte, so that nothing after it is taken from
// the commands that follow.
std::optional<QString> readStdinLine()
{
    QByteArray line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // A signal can interrupt the read before any byte arrives; that is no end of input.
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of input or on an error, bytes already read still count as a line even
        // without a newline. Only when there are none is the result nullopt; a bare newline gives
        // an empty string instead.
        if (n <= 0)
            return line.isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(line).trimmed());
        if (c == '\n')
            return QString::fromUtf8(line).trimmed();
        line.append(c);
    }
}

// The trimmed content of a secret file (the studio's link_secret, or a copy of it).
std::optional<QString> readSecretFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The limit bounds the read if the path names something huge or endless. Trimming drops the
    // newline an editor or echo leaves behind, and a file with nothing else in it is treated like
    // one that can't be opened.
    const QString secret = QString::fromUtf8(file.read(4096)).trimmed();
    return secret.isEmpty() ? std::nullopt : std::optional(secret);
}

// The host, secret and device are taken by value because the coroutine goes on after its caller's
// temporaries are gone. The phone is a reference and has to outlive the link attempt; main() keeps
// it on its stack until the event loop has ended.
QCoro::Task<> runLink(tools::PhoneSimulator &phone, QHostAddress host, quint16 port, QString secret, QString device)
{
    out() << "linking to " << host.toString() << ':' << port << " as \"" << device << "\"" << Qt::endl;
    const bool linked = co_await phone.link(host, port, secret, device);
    if (!linked) {
        err() << "the studio refused the link or did not answer" << Qt::endl;
        // While the event loop runs, this makes exec() return 1, which becomes the exit code of
        // the program.
        QCoreApplication::exit(1);
        co_return;
    }
    out() << "linked to " << phone.studioName() << "; " << phone.layers().size()
          << " layers. Commands: type TEXT | move DX DY | click [BUTTON] | button BUTTON down|up | keys MODIFIERS [USAGE...] | "
             "media USAGE | ping | layers | unlink"
          << Qt::endl;
}

} // namespace

// For a link, the options are checked first, then the signals and standard input are connected,
// and only then does linking start. Bad arguments or input end with 2, before anything is sent to
// the studio.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("phone-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated phone that links to Zentile Studio."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("link (default), type TEXT, move DX DY, click [BUTTON], button BUTTON down|up, "
                                                "keys MODIFIERS [USAGE...], media USAGE, ping"));
    const QCommandLineOption payloadOption(
        QStringLiteral("payload"),
        QStringLiteral("Pairing payload shown by the studio (its port and secret are used); \"-\" reads it from the "
                       "first line of standard input, which keeps the secret out of the process list."),
        QStringLiteral("payload"));
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Studio address (default 127.0.0.1)."),
                                        QStringLiteral("address"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Link port (default 47822)."),
                                        QStringLiteral("port"), QStringLiteral("47822"));
    const QCommandLineOption secretOption(
        QStringLiteral("secret"),
        QStringLiteral("Pairing secret (visible to every local user in the process list; prefer --secret-file)."),
        QStringLiteral("secret"));
    const QCommandLineOption secretFileOption(QStringLiteral("secret-file"),
                                              QStringLiteral("Read the pairing secret from this file (e.g. the studio's link_secret)."),
                                              QStringLiteral("path"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QStringLiteral("Device name sent in the hello."),
                                          QStringLiteral("name"), QStringLiteral("Phone Simulator"));
    const QCommandLineOption layersOption(QStringLiteral("layers"), QStringLiteral("Load the phone's layers from a JSON file."),
                                          QStringLiteral("file"));
    const QCommandLineOption inputPortOption(QStringLiteral("input-port"),
                                             QStringLiteral("UDP port of the studio's input receiver (default 47820)."),
                                             QStringLiteral("port"), QStringLiteral("47820"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QStringLiteral("Answer each request after this many ms."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({payloadOption, hostOption, portOption, secretOption, secretFileOption, deviceOption, layersOption,
                       inputPortOption, delayOption});
    // Prints the help or an error and exits by itself for --help or an unknown option, so the code
    // below sees known options only. An argument with a leading minus counts as an option unless
    // it follows "--": "phone-sim -- move 10 -5".
    parser.process(app);

    tools::PhoneSimulator phone;
    QHostAddress host(QHostAddress::LocalHost);
    // Only literal addresses are accepted, as setAddress() looks up no host names. Without the
    // option the loopback address set above stays.
    if (parser.isSet(hostOption) && !host.setAddress(parser.value(hostOption))) {
        err() << "not an IP address: " << parser.value(hostOption) << Qt::endl;
        return 2;
    }
    // The default text passes through the same parsing and range check as a given value.
    const auto inputPort = parseInt(parser.value(inputPortOption));
    if (!inputPort || *inputPort <= 0 || *inputPort > 65535) {
        err() << "bad --input-port" << Qt::endl;
        return 2;
    }
    // Input has a UDP port of its own, apart from the link, so one-shot commands need this target
    // too although they never link.
    phone.setInputTarget(host, quint16(*inputPort));

    QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        words = {QStringLiteral("link")};
    // A one-shot command runs without the event loop and without a secret, and its success decides
    // the exit code.
    if (words.front() != QLatin1String("link"))
        return runInputCommand(phone, words) ? 0 : 2;

    quint16 port = 0;
    QString secret;
    // A payload takes precedence: with it, --port, --secret and --secret-file are not looked at.
    if (parser.isSet(payloadOption)) {
        QString text = parser.value(payloadOption);
        if (text == QLatin1String("-")) {
            // Taking just the first line lets one pipe carry the payload and then the commands,
            // which the notifier below reads.
            const std::optional<QString> line = readStdinLine();
            if (!line) {
                err() << "no pairing payload on standard input" << Qt::endl;
                return 2;
            }
            text = *line;
        }
        const auto pairing = tools::PhoneSimulator::parsePayload(text);
        if (!pairing) {
            // Not echoed: it may hold the secret.
            err() << "not a pairing payload" << Qt::endl;
            return 2;
        }
        // The payload names the studio's LAN address; we stay on loopback unless --host says otherwise.
        port = pairing->port;
        secret = pairing->secret;
    } else {
        const auto value = parseInt(parser.value(portOption));
        if (!value || *value <= 0 || *value > 65535 || (!parser.isSet(secretOption) && !parser.isSet(secretFileOption))) {
            err() << "give --payload, or --secret-file (and --port)" << Qt::endl;
            return 2;
        }
        port = quint16(*value);
        // The file wins when both secret options are given.
        if (parser.isSet(secretFileOption)) {
            const std::optional<QString> stored = readSecretFile(parser.value(secretFileOption));
            if (!stored) {
                err() << "cannot read a secret from " << parser.value(secretFileOption) << Qt::endl;
                return 2;
            }
            secret = *stored;
        } else {
            secret = parser.value(secretOption);
        }
    }
    if (parser.isSet(layersOption)) {
        // Loading reports trouble by throwing; caught here, a bad file ends the program with a
        // message before any link is tried.
        try {
            phone.loadLayersFromFile(parser.value(layersOption));
        } catch (const std::exception &e) {
            err() << "cannot load layers: " << e.what() << Qt::endl;
            return 2;
        }
    }
    const auto delay = parseInt(parser.value(delayOption));
    if (!delay || *delay < 0) {
        err() << "bad --delay" << Qt::endl;
        return 2;
    }
    phone.setReplyDelay(std::chrono::milliseconds(*delay));

    // Connected before runLink() is called, so that a request arriving as soon as the link is up
    // is printed as well.
    QObject::connect(&phone, &tools::PhoneSimulator::requestReceived, [](const QString &line) {
        out() << "<- " << line << Qt::endl;
    });
    QObject::connect(&phone, &tools::PhoneSimulator::unlinkRequested, [] { out() << "the studio unlinked" << Qt::endl; });
    // The program lives as long as its link: once that is reported down, the event loop ends with
    // exit code 0.
    QObject::connect(&phone, &tools::PhoneSimulator::linkedChanged, &app, [](bool linked) {
        if (!linked) {
            out() << "link ended" << Qt::endl;
            QCoreApplication::quit();
        }
    });

    // Standard input is watched from the event loop rather than read in a blocking loop, so
    // requests from the studio are answered while nobody types.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Bytes that don't yet form a whole line wait here between reads. If "type he" arrives first
    // and "llo\nping\n" next, the second read runs "type hello" and then "ping", and nothing is
    // left.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // A closed input keeps reporting itself as readable, so a notifier left on would fire
            // without end.
            input.setEnabled(false); // stdin closed: keep answering the studio
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            // Decoded only once the line is complete, because a read can end in the middle of a
            // UTF-8 character.
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            // Removes the newline too; otherwise the next search would find it again at position
            // 0.
            pending.remove(0, end + 1);
            const QStringList lineWords = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (lineWords.isEmpty())
                continue;
            // These two words act on the link session, so they are handled here and not in
            // runInputCommand(), which also serves one-shot calls.
            if (lineWords.front() == QLatin1String("unlink")) {
                phone.unlink();
            } else if (lineWords.front() == QLatin1String("layers")) {
                for (const auto &layer : phone.layers())
                    out() << QString::fromStdString(layer.definition.id) << "  \""
                          << QString::fromStdString(layer.definition.displayName) << "\"  " << layer.definition.columns
                          << 'x' << layer.definition.rows << (layer.custom ? "  custom" : "")
                          << (layer.hidden ? "  hidden" : "")
                          << (QString::fromStdString(layer.definition.id) == phone.activeLayerId() ? "  active" : "")
                          << Qt::endl;
            } else {
                // The result is ignored on purpose: a mistyped line gets its message and the
                // session goes on.
                runInputCommand(phone, lineWords);
            }
        }
    });

    // The coroutine starts at once and runs to its first suspension, then resumes inside exec().
    // The task isn't awaited, as runLink() reports its outcome itself.
    runLink(phone, host, port, secret, parser.value(deviceOption));
    return app.exec();
}
