// One studio per session, with two real processes: a second start raises the first one's
// window and exits, and a lock left by a studio that was killed is taken over.
#include "studio_process.h"

#include "state/app_settings.h"
#include "ui/desktop/single_instance.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLocalSocket>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace zentile;

namespace {

// For starts whose stderr is compared line by line; debug lines would break those comparisons.
const QStringList kQuiet{"--loopback-only", "--link-port", "0", "--input-port", "0"};
// For starts whose debug lines a test waits for. It is built from kQuiet, so it must stay below
// it: constants in one file are initialised in order of definition.
const QStringList kLoopback = kQuiet + QStringList{"--verbose"};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartRaisesTheFirst();
    void staleLockIsTakenOver();
    void otherRequestsAreRefused();
    void missingRuntimeDirectoryUsesAPrivateFolder();
    void folderAtTheSocketPathIsSaid();
};

// The first studio runs verbosely so that its log shows the request arriving, while the second
// runs quietly so that its whole stderr can be compared.
void SingleInstanceTest::secondStartRaisesTheFirst()
{
    testing::StudioSandbox sandbox;
    testing::StudioProcess first(sandbox);
    first.start(kLoopback);
    // The lock is taken before the receiver listens, so from here on the second start is sure to
    // find it held.
    QVERIFY(first.waitForInputPort() != 0);

    testing::StudioProcess second(sandbox);
    second.start(kQuiet);
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // One line, and no service of its own started.
    QCOMPARE(second.errorLines(),
             QStringList{"Zentile Studio is already running: its window was brought to the front."});
    QVERIFY(first.waitForLine(QRegularExpression(QStringLiteral("another start asked for the window$"))).hasMatch());

    QCOMPARE(::kill(pid_t(first.pid()), SIGTERM), 0);
    QVERIFY(first.waitForExit());
    QCOMPARE(first.exitCode(), 0);
    // The clean exit saved the window's place.
    QVERIFY(!state::AppSettings(sandbox.home() + QStringLiteral("/.config/Zentile/Zentile Studio.ini")).windowGeometry().isEmpty());
    // A clean exit leaves neither the lock nor the socket behind.
    ui::SingleInstance probe(sandbox.runtimeDir());
    // The probe never calls claim(); it only tells where the lock and the socket would be.
    QVERIFY(!QFile::exists(probe.lockFilePath()));
    QVERIFY(!QFile::exists(probe.socketPath()));
}

void SingleInstanceTest::staleLockIsTakenOver()
{
    testing::StudioSandbox sandbox;
    ui::SingleInstance probe(sandbox.runtimeDir());
    {
        testing::StudioProcess crashed(sandbox);
        crashed.start(kLoopback);
        QVERIFY(crashed.waitForInputPort() != 0);
        // SIGKILL cannot be caught, so none of the studio's exit code runs and its files stay, as
        // after a crash.
        QCOMPARE(::kill(pid_t(crashed.pid()), SIGKILL), 0);
        QVERIFY(crashed.waitForExit());
    }
    // Its lock and socket are left behind.
    QVERIFY(QFile::exists(probe.lockFilePath()));
    QVERIFY(QFile::exists(probe.socketPath()));

    testing::StudioProcess next(sandbox);
    next.start(kLoopback);
    // waitForLine searches all output gathered so far, so it does not matter that this line is
    // printed before the port line awaited next.
    QVERIFY(next.waitForLine(QRegularExpression(QStringLiteral("single-instance lock taken"))).hasMatch());
    QVERIFY(next.waitForInputPort() != 0);
    // It serves later starts itself.
    testing::StudioProcess third(sandbox);
    third.start(kLoopback);
    QVERIFY(third.waitForExit());
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(next.waitForLine(QRegularExpression(QStringLiteral("another start asked for the window$"))).hasMatch());
    QCOMPARE(::kill(pid_t(next.pid()), SIGTERM), 0);
    QVERIFY(next.waitForExit());
    QCOMPARE(next.exitCode(), 0);
}

// Talks to the socket directly, with both ends in this process. The QTRY macros run the event
// loop, which is what lets `running` accept the connection and read the request.
void SingleInstanceTest::otherRequestsAreRefused()
{
    QTemporaryDir dir;
    ui::SingleInstance running(dir.path());
    QCOMPARE(running.claim(), ui::SingleInstance::Claim::First);
    ui::SingleInstance later(dir.path());
    QCOMPARE(later.claim(), ui::SingleInstance::Claim::AlreadyRunning);

    int shows = 0;
    connect(&running, &ui::SingleInstance::showRequested, this, [&shows] { ++shows; });
    QLocalSocket stranger;
    stranger.connectToServer(running.socketPath());
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write("quit\n");
    // The refusal shows as a closed connection. The count is checked only after that, when the
    // request has been dealt with.
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(shows, 0);

    // askRunningToShow blocks, so the running side answers from another process in the
    // studio; here a second connection checks the answer line instead.
    QLocalSocket asking;
    asking.connectToServer(running.socketPath());
    QVERIFY(asking.waitForConnected(5000));
    asking.write("show\n");
    QTRY_COMPARE(shows, 1);
    // Stops on a disconnect too, so a missing answer fails at the comparison below instead of
    // using up the whole timeout. Bytes received before a disconnect can still be read.
    QTRY_VERIFY(asking.bytesAvailable() > 0 || asking.state() == QLocalSocket::UnconnectedState);
    QCOMPARE(asking.readAll(), QByteArray("shown\n"));

    // Not a directory to lock in: unguarded, said so.
    ui::SingleInstance nowhere(dir.filePath(QStringLiteral("missing")));
    QCOMPARE(nowhere.claim(), ui::SingleInstance::Claim::Unavailable);
    QVERIFY(!nowhere.errorString().isEmpty());
}

void SingleInstanceTest::missingRuntimeDirectoryUsesAPrivateFolder()
{
    QTemporaryDir temporary;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temporary.filePath(QStringLiteral("gone"))));
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // A failed QCOMPARE returns from the function at once, so the restoring has to hang on scope
    // exit. Otherwise later tests would inherit the changed variables.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    const QString expected = temporary.filePath(QStringLiteral("zentile-studio-%1").arg(::geteuid()));
    // With no umask the folder gets exactly the mode the code asks for. Under a mask of 077 even a
    // request for 0777 would come out as 0700 and hide a mistake. The mask belongs to the whole
    // process, so it is put back right after the call.
    const mode_t previous = ::umask(0);
    const QString directory = ui::SingleInstance::defaultDirectory();
    ::umask(previous);
    QCOMPARE(directory, expected);
    struct stat info {};
    // lstat does not follow symlinks, so the mode read is that of the entry itself.
    QCOMPARE(::lstat(QFile::encodeName(directory).constData(), &info), 0);
    // 07777 cuts off the file type bits and keeps the permission, setuid, setgid and sticky bits,
    // so none of the last three may be set either.
    QCOMPARE(int(info.st_mode & 07777), 0700);
    // The guard holds there.
    ui::SingleInstance first(directory);
    QCOMPARE(first.claim(), ui::SingleInstance::Claim::First);
    // Asking again, with the folder now present, must give the same path; otherwise the two guards
    // would lock in different places and both be First.
    ui::SingleInstance second(ui::SingleInstance::defaultDirectory());
    QCOMPARE(second.claim(), ui::SingleInstance::Claim::AlreadyRunning);

    // A folder that others may enter, or a symlink in its place, is not used.
    QVERIFY(::chmod(QFile::encodeName(directory).constData(), 0777) == 0);
    // The empty path is the refusal: the folder is not quietly given its old mode back.
    QCOMPARE(ui::SingleInstance::defaultDirectory(), QString());
    // The folder has to go first, as a link cannot be created over an existing entry.
    QVERIFY(QDir(directory).removeRecursively());
    // The target is a real directory of this user with owner-only access, so the refusal can only
    // be due to the link.
    QVERIFY(QFile::link(temporary.path(), directory));
    QCOMPARE(ui::SingleInstance::defaultDirectory(), QString());
}

void SingleInstanceTest::folderAtTheSocketPathIsSaid()
{
    testing::StudioSandbox sandbox;
    ui::SingleInstance probe(sandbox.runtimeDir());
    // Made before the first start, so that studio gets its lock but cannot create its socket.
    QVERIFY(QDir().mkpath(probe.socketPath()));
    testing::StudioProcess first(sandbox);
    first.start(kLoopback);
    QVERIFY(first.waitForInputPort() != 0);
    QVERIFY(first.waitForLine(QRegularExpression(QStringLiteral("later starts cannot reach this one: .* is a folder"))).hasMatch());

    testing::StudioProcess second(sandbox);
    second.start(kQuiet);
    QVERIFY(second.waitForExit());
    // Status 1 sets this case apart from a window that was raised (0) and a wrong command line
    // (2).
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(second.errorLines(),
             QStringList{QStringLiteral("Zentile Studio is already running but cannot be reached: %1 is a folder, where "
                                        "the studio's socket should be; remove it.")
                             .arg(probe.socketPath())});
    QCOMPARE(::kill(pid_t(first.pid()), SIGTERM), 0);
    QVERIFY(first.waitForExit());
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
