// Reading a file without blocking and within a cap: regular files only, whatever sits at
// the path, and what is said when one is refused.
#include "files/bounded_file.h"
#include "files/private_files.h"
#include "files/user_folders.h"
#include "support/special_files.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentile;
using files::BoundedRead;
using testing::SpecialFile;

// Each test with a _data slot runs once per row that slot adds, and every run that needs files
// makes its own temporary directory, so rows can't see each other's files. The umask and the
// environment belong to the whole process: tests that change them store their results first, put
// the old values back, and only then check, because a failing QVERIFY or QCOMPARE returns from the
// function at once.
class BoundedFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsRegularFiles_data();
    void readsRegularFiles();
    void refusesSpecialFiles_data();
    void refusesSpecialFiles();
    void missingAndUnreadable();
    void privateFoldersAndFilesWhateverTheUmask_data();
    void privateFoldersAndFilesWhateverTheUmask();
    void userFolders_data();
    void userFolders();
};

void BoundedFileTest::readsRegularFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("cap");
    QTest::newRow("empty") << QByteArray() << qint64(16);
    QTest::newRow("short") << QByteArray("abc\n") << qint64(16);
    // The cap is inclusive: 16 bytes under a cap of 16 are still Ok.
    QTest::newRow("exactly the cap") << QByteArray(16, 'x') << qint64(16);
    // 204800 bytes under a cap of 1048576: the content comparison fails if reading stops before
    // the end of the file.
    QTest::newRow("larger than a read") << QByteArray(200 * 1024, 'y') << qint64(1024 * 1024);
}

void BoundedFileTest::readsRegularFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, cap);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QString error;
    QVERIFY(files::writeFileAtomically(path, content, 0600, &error));
    const BoundedRead read = files::readBoundedFile(path, cap);
    QCOMPARE(read.status, BoundedRead::Status::Ok);
    QCOMPARE(read.bytes, content);
    // Through a symlink too.
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(path, link));
    QCOMPARE(files::readBoundedFile(link, cap).bytes, content);
}

void BoundedFileTest::refusesSpecialFiles_data()
{
    testing::addSpecialFileRows();
}

void BoundedFileTest::refusesSpecialFiles()
{
    QFETCH(SpecialFile, kind);
    constexpr qint64 kCap = 4096;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.json"));
    // The macro gets the same cap as the read below, so both work from one limit.
    ZENTILE_MAKE_SPECIAL_FILE(kind, path, kCap);
    QElapsedTimer clock;
    clock.start();
    const BoundedRead read = files::readBoundedFile(path, kCap);
    QVERIFY2(clock.elapsed() < 1000, "the read must neither block nor read on");
    // OverCap is the one kind refused for its size; the other kinds are refused for what they are.
    const BoundedRead::Status expected
        = kind == SpecialFile::OverCap ? BoundedRead::Status::TooLarge : BoundedRead::Status::NotRegular;
    QCOMPARE(read.status, expected);
    // A refused read hands over no bytes, so a caller can't mistake the first part of a file for
    // the whole.
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(files::describeReadFailure(path, read),
             path + (kind == SpecialFile::OverCap ? QStringLiteral(" is too large") : QStringLiteral(" is not a regular file")));
}

void BoundedFileTest::missingAndUnreadable()
{
    QTemporaryDir dir;
    const BoundedRead missing = files::readBoundedFile(dir.filePath(QStringLiteral("none")), 10);
    QCOMPARE(missing.status, BoundedRead::Status::Missing);
    // A path through a plain file cannot be opened: a failure that says why.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QVERIFY(files::writeFileAtomically(plain, "x", 0600));
    // Using a file as a directory gives ENOTDIR, not the ENOENT of a missing file, so the status
    // has to be Failed rather than Missing. It also fails for root, who would get past a file with
    // its permission bits cleared.
    const BoundedRead failed = files::readBoundedFile(plain + QStringLiteral("/inner"), 10);
    QCOMPARE(failed.status, BoundedRead::Status::Failed);
    QVERIFY(!failed.error.isEmpty());
    QVERIFY(files::describeReadFailure(plain, failed).contains(failed.error));
    // A /proc file claims size 0 and is read to its end, within the cap.
    const BoundedRead proc = files::readBoundedFile(QStringLiteral("/proc/self/status"), 1024 * 1024);
    QCOMPARE(proc.status, BoundedRead::Status::Ok);
    QVERIFY(proc.bytes.contains("Name:"));
    // With a claimed size of 0, only counting the bytes as they arrive can show that the cap of 16
    // is passed.
    QCOMPARE(files::readBoundedFile(QStringLiteral("/proc/self/status"), 16).status, BoundedRead::Status::TooLarge);
}

void BoundedFileTest::privateFoldersAndFilesWhateverTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("000") << 0;
    QTest::newRow("022") << 022;
    // The strictest row: 0644 under umask 077 would come out as 0600 from a plain create, yet the
    // test expects 0644 exactly.
    QTest::newRow("077") << 077;
}

void BoundedFileTest::privateFoldersAndFilesWhateverTheUmask()
{
    QFETCH(int, umask);
    QTemporaryDir dir;
    // The leading :: is needed because the fetched variable umask hides the system call, which
    // returns the previous mask.
    const mode_t old = ::umask(mode_t(umask));
    // Two missing levels, so the parent's mode is checked as well as that of the folder asked for.
    const QString folder = dir.filePath(QStringLiteral("a/b"));
    const bool made = files::makePrivateDirectory(folder);
    const bool secret = files::writeFileAtomically(folder + QStringLiteral("/secret"), "s", 0600);
    const bool entry = files::writeFileAtomically(folder + QStringLiteral("/entry"), "e", 0644);
    ::umask(old);
    QVERIFY(made && secret && entry);
    // Gives the permission bits including setuid, setgid and sticky, or -1 when stat fails, which
    // equals no expected mode.
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("a"))), 0700);
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(folder + QStringLiteral("/secret")), 0600);
    QCOMPARE(modeOf(folder + QStringLiteral("/entry")), 0644);
    QVERIFY(!files::isOpenToOthers(folder + QStringLiteral("/secret")));
    // 0644 lets group and others read, which is enough to count as open; 0600 gives them nothing.
    QVERIFY(files::isOpenToOthers(folder + QStringLiteral("/entry")));
    // Nothing but the files: no temporary left behind.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("entry"), QStringLiteral("secret")}));
}

void BoundedFileTest::userFolders_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("xdgConfig");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("data");
    // An empty home or xdgConfig means the variable is unset during the run; an empty config or
    // data means no folder is found.
    QTest::newRow("home") << QByteArray("/home/u") << QByteArray() << "/home/u/.config" << "/home/u/.local/share";
    QTest::newRow("xdg set") << QByteArray("/home/u") << QByteArray("/cfg") << "/cfg" << "/home/u/.local/share";
    // A relative XDG path is ignored and the folder under home is used instead.
    QTest::newRow("relative xdg") << QByteArray("/home/u") << QByteArray("cfg") << "/home/u/.config" << "/home/u/.local/share";
    QTest::newRow("no home") << QByteArray() << QByteArray() << QString() << QString();
    QTest::newRow("relative home") << QByteArray("home") << QByteArray() << QString() << QString();
    // Each folder is found by itself: the config needs no home once its XDG variable is absolute,
    // while the data folder has nothing to start from.
    QTest::newRow("no home, xdg set") << QByteArray() << QByteArray("/cfg") << "/cfg" << QString();
}

void BoundedFileTest::userFolders()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, xdgConfig);
    QFETCH(QString, config);
    QFETCH(QString, data);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // Empty means unset. qgetenv also returns an empty array for an unset variable, so restoring
    // through this lambda removes a variable that wasn't there before.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", xdgConfig);
    // Cleared for every row, so the data folder depends on HOME alone and not on the environment
    // of whoever runs the tests.
    qunsetenv("XDG_DATA_HOME");
    const QString gotConfig = files::configHome();
    const QString gotData = files::dataHome();
    set("HOME", oldHome);
    set("XDG_CONFIG_HOME", oldConfig);
    set("XDG_DATA_HOME", oldData);
    QCOMPARE(gotConfig, config);
    QCOMPARE(gotData, data);
}

QTEST_GUILESS_MAIN(BoundedFileTest)
#include "bounded_file_test.moc"
