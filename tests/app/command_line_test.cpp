// The command line: what each option asks for, and the real program's answers to --help,
// --version, a wrong option and --verbose.
#include "studio_process.h"

#include "ui/desktop/command_line.h"

#include <QTest>

#include <csignal>

using namespace zentile;
using Outcome = ui::CommandLine::Outcome;

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void verboseWritesDebugLines_data();
    void verboseWritesDebugLines();
};

// The last two columns count only in rows that expect Run; in the other rows they are fillers,
// since parse() does not compare them there.
void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("verbose");

    QTest::newRow("nothing") << QStringList{} << Outcome::Run << false << false;
    QTest::newRow("minimized") << QStringList{"--minimized"} << Outcome::Run << true << false;
    QTest::newRow("verbose and minimized") << QStringList{"--verbose", "--minimized"} << Outcome::Run << true << true;
    // The values "offscreen" and "fusion" must be taken together with their options. Read on their
    // own they would be stray arguments, which fail like "file.txt" below.
    QTest::newRow("Qt's own options pass") << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse"}
                                           << Outcome::Run << false << false;
    QTest::newRow("help") << QStringList{"--help"} << Outcome::ShowHelp << false << false;
    QTest::newRow("short help") << QStringList{"-h"} << Outcome::ShowHelp << false << false;
    QTest::newRow("version") << QStringList{"--version"} << Outcome::ShowVersion << false << false;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << Outcome::Fail << false << false;
    QTest::newRow("a stray argument") << QStringList{"file.txt"} << Outcome::Fail << false << false;
    // A port has 16 bits, so 65535 is the highest and 70000 must be refused.
    QTest::newRow("a bad port") << QStringList{"--link-port", "70000"} << Outcome::Fail << false << false;
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Outcome, outcome);
    QFETCH(bool, minimized);
    QFETCH(bool, verbose);
    ui::CommandLine commandLine;
    // The program name goes in front because the list has the shape of a full argument list, whose
    // first entry is not an option.
    QCOMPARE(commandLine.parse(QStringList{QStringLiteral("zentile-studio")} + arguments), outcome);
    // Both sides are booleans, so this checks two rules at once: Fail must come with an error
    // text, and the other outcomes must leave it empty. For "--bogus" the right side is false, so
    // an empty text fails the row.
    QCOMPARE(commandLine.errorText().isEmpty(), outcome != Outcome::Fail);
    if (outcome == Outcome::Run) {
        QCOMPARE(commandLine.options().minimized, minimized);
        QCOMPARE(commandLine.options().verbose, verbose);
    }
}

// Answers that were asked for go to stdout with status 0; complaints go to stderr with status 2.
// The pattern "^$" demands that the other stream carries no text.
void CommandLineTest::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutPattern");
    QTest::addColumn<QString>("stderrPattern");

    QTest::newRow("--version") << QStringList{"--version"} << 0 << "^Zentile Studio \\d+\\.\\d+(\\.\\d+)?\\n$" << "^$";
    // A dot does not match a newline, so (.|\n)* is what lets the pattern run across lines. It
    // also fixes the order: --minimized has to be listed before --verbose. \S* allows for a path
    // in front of the program name.
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "^Usage: \\S*zentile-studio \\[options\\]\\n(.|\\n)*--minimized(.|\\n)*--verbose" << "^$";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "^$"
                                    << "^Unknown option 'bogus'\\.\\n\\nUsage: \\S*zentile-studio \\[options\\]\\n";
    QTest::newRow("stray argument") << QStringList{"--minimized", "extra"} << 2 << "^$"
                                    << "^Unexpected argument: extra\\n\\nUsage: ";
}

void CommandLineTest::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutPattern);
    QFETCH(QString, stderrPattern);
    testing::StudioSandbox sandbox;
    // The X11 plugin without any display: a window could not even be made.
    testing::StudioProcess studio(sandbox, QStringLiteral("xcb"));
    // This has to come before start(), because a child process gets its environment when it is
    // launched.
    studio.removeEnvironment(QStringLiteral("DISPLAY"));
    studio.start(arguments);
    QVERIFY(studio.waitForExit());
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(studio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(studio.exitCode(), exitCode);
    QVERIFY2(QRegularExpression(stdoutPattern).match(studio.standardOutput()).hasMatch(), qPrintable(studio.standardOutput()));
    QVERIFY2(QRegularExpression(stderrPattern).match(studio.standardError()).hasMatch(), qPrintable(studio.standardError()));
}

void CommandLineTest::verboseWritesDebugLines_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("--verbose") << true;
    QTest::newRow("quiet by default") << false;
}

void CommandLineTest::verboseWritesDebugLines()
{
    QFETCH(bool, verbose);
    testing::StudioSandbox sandbox;
    testing::StudioProcess studio(sandbox);
    // Port 0 lets the system pick a free port, so the test cannot collide with a running studio or
    // another test.
    QStringList arguments{"--loopback-only", "--link-port", "0", "--input-port", "0"};
    if (verbose)
        arguments << QStringLiteral("--verbose");
    studio.start(arguments);
    // Start-up is over once the receiver listens; the debug lines come before.
    QVERIFY(studio.waitForInputPort() != 0);
    QCOMPARE(::kill(pid_t(studio.pid()), SIGTERM), 0);
    QVERIFY(studio.waitForExit());
    QCOMPARE(studio.exitCode(), 0);
    const QString log = studio.standardError();
    // Comparing with `verbose` makes the quiet row check that the line is absent. One line comes
    // from the start and the other from the very end, so debug output is covered over the whole
    // run.
    QCOMPARE(log.contains(QStringLiteral("zentile.desktop: single-instance lock taken")), verbose);
    QCOMPARE(log.contains(QStringLiteral("zentile.desktop: clean exit")), verbose);
}

// The test itself needs no GUI application: windows exist only in the studio processes it starts.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
