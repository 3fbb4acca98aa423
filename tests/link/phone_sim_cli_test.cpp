// The phone simulator's command line: the secret comes from a file or the payload from
// standard input, so that it never shows in the process list.
#include "link_test_support.h"

#include "link/link_server.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zentile;
using link::LinkServer;
using link::testing::secretOf;
using link::testing::testOptions;
using link::testing::track;

// Runs the phone simulator as a child process against a LinkServer that lives in the test process.
// Each data row holds argument and input templates with placeholders, because the port, the secret
// file and the payload exist only once the server has started. The test therefore starts the
// server, fills in the row, launches the program and feeds its standard input. Success is read
// from the server's state, failure from the program's exit code.
class PhoneSimCliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void links_data();
    void links();
};

void PhoneSimCliTest::links_data()
{
    // %PORT%, %SECRET_FILE% and %PAYLOAD% stand for the running server's values.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("linked");
    QTest::newRow("secret file") << QStringList{"--secret-file", "%SECRET_FILE%", "--port", "%PORT%"} << QByteArray()
                                 << true;
    QTest::newRow("payload on standard input")
        << QStringList{"--payload", "-"} << QByteArray("%PAYLOAD%\n") << true;
    // The command follows the payload on the same stream, so the payload has to end at its newline
    // for this row to link.
    QTest::newRow("payload on standard input, then a command")
        << QStringList{"--payload", "-"} << QByteArray("%PAYLOAD%\nlayers\n") << true;
    QTest::newRow("missing secret file") << QStringList{"--secret-file", "%SECRET_FILE%.missing", "--port", "%PORT%"}
                                         << QByteArray() << false;
    QTest::newRow("nothing on standard input") << QStringList{"--payload", "-"} << QByteArray() << false;
}

void PhoneSimCliTest::links()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(bool, linked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LinkServer server(testOptions(dir.path()));
    const auto started = track(server.start());
    QTRY_VERIFY(started->finished);
    QVERIFY(server.isListening());
    const QString secretFile = dir.filePath(QStringLiteral("link_secret"));
    QVERIFY(QFile::exists(secretFile));

    for (QString &argument : arguments) {
        argument.replace(QLatin1String("%SECRET_FILE%"), secretFile);
        argument.replace(QLatin1String("%PORT%"), QString::number(server.serverPort()));
    }
    // QProcess passes the list without a shell, so the name with its space stays one argument.
    arguments << QStringLiteral("--device") << QStringLiteral("CLI phone");
    // The secret never is an argument of the program.
    for (const QString &argument : std::as_const(arguments))
        QVERIFY(!argument.contains(secretOf(server)));

    QProcess phone;
    phone.setProgram(QStringLiteral(PHONE_SIM_PROGRAM));
    phone.setArguments(arguments);
    phone.start();
    QVERIFY(phone.waitForStarted());
    phone.write(input.replace("%PAYLOAD%", server.qrPayload().toUtf8()));
    // The child sees end of input after the written bytes; the row with no input consists of just
    // that.
    phone.closeWriteChannel();

    if (linked) {
        // The server runs on this thread's event loop, which the polling keeps turning; a blocking
        // wait here would stall the handshake.
        QTRY_VERIFY_WITH_TIMEOUT(server.isLinked(), 10000);
        QCOMPARE(server.deviceName(), std::optional<QString>(QStringLiteral("CLI phone")));
        phone.terminate();
        QVERIFY(phone.waitForFinished(10000));
    } else {
        // The exit code has a meaning only after the process has ended, so the wait comes first.
        QTRY_VERIFY_WITH_TIMEOUT(phone.state() == QProcess::NotRunning, 10000);
        QCOMPARE(phone.exitCode(), 2);
        QVERIFY(!server.isLinked());
    }
}

QTEST_GUILESS_MAIN(PhoneSimCliTest)
#include "phone_sim_cli_test.moc"
