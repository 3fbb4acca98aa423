/*
 * Checks the pairing functions against real files in throwaway directories and against made-up
 * interface lists. The file tests prepare a directory, call loadOrCreateSecret, then inspect the
 * file and its mode themselves; several call it again to stand for a later start, which shows
 * whether the secret was really stored. The address, comparison and payload tests touch no files
 * and compare returned values with fixed expectations. The umask and the Qt message handler belong
 * to the whole process, so tests change them only around the calls under test and then put them
 * back.
 */
#include "link/pairing.h"
#include "support/special_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zentile;
namespace pairing = link::pairing;

namespace {

// The form of a newly generated secret. A stored one need not match it: any 16 characters are
// accepted, as the rows of storedSecret show.
const QRegularExpression kSecretPattern(QStringLiteral("^[0-9a-f]{16}$"));

// A file that cannot be opened reads as empty, so this alone does not tell a missing file from an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set with chmod after writing, so the umask of whoever runs the tests cannot alter
// it. A failed check in here leaves only this helper; the calling test is marked as failed but
// runs on.
void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0600)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Collects every message logged while it lives.
class LogCapture
{
public:
    // Qt takes a plain function pointer as its handler, so the lambda cannot capture the sink and
    // reaches it through a static member. That allows one capture at a time. The sink is set
    // before the handler is installed, so the first message already has somewhere to go.
    explicit LogCapture(QStringList &sink)
    {
        s_sink = &sink;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { s_sink->append(message); });
    }
    ~LogCapture()
    {
        // The old handler comes back first; with the order reversed, a message logged in between
        // would go through a null sink.
        qInstallMessageHandler(m_previous);
        s_sink = nullptr;
    }
    // A copy would restore the previous handler a second time.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    static inline QStringList *s_sink = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Keeps the permission bits together with setuid, setgid and sticky, and drops the file type. A
// failed stat gives 0, which matches none of the modes expected here. Symbolic links are followed.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

// Qt Test fills the table of a `_data` slot first, then runs the slot of the same name once per
// row; a `_data` slot is not a test itself.
class PairingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedSecret_data();
    void storedSecret();
    void newSecretIsPrivateWhateverTheUmask();
    void readableStoredSecretIsNarrowed();
    void unusableDirectory();
    void foldersArePrivateWhateverTheUmask();
    void specialFileIsRefused_data();
    void specialFileIsRefused();
    void generatedSecrets();
    void lanAddress_data();
    void lanAddress();
    void rankedAddresses_data();
    void rankedAddresses();
    void secretsEqual_data();
    void secretsEqual();
    void payload();
};

// The rule behind the rows: after trimming, the text must be exactly 16 characters long, whatever
// they are. Any other length leads to a new secret that overwrites the file, while bytes that do
// not decode lead to a new secret and an untouched file.
void PairingTest::storedSecret_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected"); // empty: a new secret
    QTest::addColumn<bool>("rewritten");   // the file then holds exactly the new secret

    QTest::newRow("16 hex digits") << true << QByteArray("0123456789abcdef") << QStringLiteral("0123456789abcdef") << false;
    QTest::newRow("white space around is trimmed")
        << true << QByteArray("  0123456789abcdef\r\n") << QStringLiteral("0123456789abcdef") << false;
    QTest::newRow("16 characters that are not hex digits")
        << true << QByteArray("ZZ--not hex--ZZZ") << QStringLiteral("ZZ--not hex--ZZZ") << false;
    // U+00E9 takes two bytes in UTF-8, so this file holds 32 bytes but 16 characters: the length
    // has to be counted after decoding.
    QTest::newRow("16 non-ASCII characters") << true << QString(16, QChar(0xE9)).toUtf8() << QString(16, QChar(0xE9)) << false;
    QTest::newRow("15 characters are replaced") << true << QByteArray("0123456789abcde") << QString() << true;
    QTest::newRow("17 characters are replaced") << true << QByteArray("0123456789abcdef0") << QString() << true;
    QTest::newRow("empty file is replaced") << true << QByteArray() << QString() << true;
    QTest::newRow("no file yet") << false << QByteArray() << QString() << true;
    // The file is 1 + 16 + 65536 + 1 = 65554 bytes long, so a reader that gave up after a small
    // buffer would wrongly replace a good secret.
    QTest::newRow("white space far beyond the secret is trimmed")
        << true << (QByteArray("\n0123456789abcdef") + QByteArray(64 * 1024, ' ') + "\n")
        << QStringLiteral("0123456789abcdef") << false;
    // 15 digits and one 0xFF, a byte that never occurs in UTF-8, make 16 bytes, so a plain byte
    // count would accept them. The file is kept, hence a second start would draw yet another
    // secret and the last check of the test skips this row.
    QTest::newRow("not UTF-8: new secret for this run, file kept")
        << true << QByteArray("0123456789abcde\xFF") << QString() << false;
}

void PairingTest::storedSecret()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    QFETCH(bool, rewritten);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("link_secret"));
    if (fileExists)
        writeFile(path, stored);

    const QString secret = pairing::loadOrCreateSecret(dir.path());
    // With no expected value the secret is random, so only its form can be checked.
    if (!expected.isEmpty()) {
        QCOMPARE(secret, expected);
    } else {
        QVERIFY2(kSecretPattern.match(secret).hasMatch(), qPrintable(secret));
    }
    if (rewritten) {
        QCOMPARE(readFile(path), secret.toUtf8());
        QCOMPARE(modeOf(path), mode_t(0600));
    } else {
        // Byte for byte the same, white space included: trimming applies to the value returned and
        // is not written back.
        QCOMPARE(readFile(path), stored);
    }
    // Nothing else is left in the directory (no temporary file).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("link_secret")});
    // A later start reads what was stored.
    if (rewritten || !expected.isEmpty())
        QCOMPARE(pairing::loadOrCreateSecret(dir.path()), secret);
}

void PairingTest::newSecretIsPrivateWhateverTheUmask()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("link_secret"));
    // With a umask of 0 nothing is masked off, so 0600 can only come from the mode the code itself
    // asks for. The old umask returns before the checks, because a failing QCOMPARE leaves the
    // function at once.
    const mode_t previous = ::umask(0);
    const QString secret = pairing::loadOrCreateSecret(dir.path());
    ::umask(previous);
    QCOMPARE(readFile(path), secret.toUtf8());
    QCOMPARE(modeOf(path), mode_t(0600));
}

void PairingTest::readableStoredSecretIsNarrowed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("link_secret"));
    writeFile(path, "0123456789abcdef", 0644);
    QStringList logged;
    {
        // Both loads share one capture, so a single message in total proves that the second was
        // silent. The scope ends before the log is examined, which puts the normal handler back
        // for the checks below.
        const LogCapture capture(logged);
        QCOMPARE(pairing::loadOrCreateSecret(dir.path()), QStringLiteral("0123456789abcdef"));
        // Narrowed once: the next start has nothing to say.
        QCOMPARE(pairing::loadOrCreateSecret(dir.path()), QStringLiteral("0123456789abcdef"));
    }
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(QLatin1String("could be read by other users")), qPrintable(logged.first()));
}

void PairingTest::unusableDirectory()
{
    QTemporaryDir dir;
    // A regular file where the directory should be: nothing can be created inside it.
    const QString notADirectory = dir.filePath(QStringLiteral("plain-file"));
    writeFile(notADirectory, "x");
    // A secret is still returned when it cannot be stored, so a bad directory does not stop the
    // caller.
    const QString first = pairing::loadOrCreateSecret(notADirectory);
    const QString second = pairing::loadOrCreateSecret(notADirectory + QStringLiteral("/deeper"));
    QVERIFY(kSecretPattern.match(first).hasMatch());
    QVERIFY(kSecretPattern.match(second).hasMatch());
    // Nothing was saved, so each call draws its own secret. For 16 random hex digits the chance of
    // a false failure is 1 in 2^64.
    QVERIFY(first != second);
    // The file in the way must not be overwritten or replaced by a folder.
    QCOMPARE(readFile(notADirectory), QByteArray("x"));
    QVERIFY(kSecretPattern.match(pairing::loadOrCreateSecret(QString())).hasMatch());
}

void PairingTest::foldersArePrivateWhateverTheUmask()
{
    QTemporaryDir dir;
    // Two levels are missing, so the test sees the mode of the parent folder as well as that of
    // the innermost one.
    const QString outer = dir.filePath(QStringLiteral("share"));
    const QString inner = outer + QStringLiteral("/Zentile Studio");
    const mode_t previous = ::umask(0);
    const QString secret = pairing::loadOrCreateSecret(inner);
    ::umask(previous);
    QCOMPARE(readFile(inner + QStringLiteral("/link_secret")), secret.toUtf8());
    QCOMPARE(modeOf(outer), mode_t(0700));
    QCOMPARE(modeOf(inner), mode_t(0700));
    // A folder that was there already keeps its mode.
    QCOMPARE(modeOf(dir.path()), mode_t(0700)); // QTemporaryDir makes it 0700
    // Unlike the secret file, which is narrowed when others can read it, an existing folder keeps
    // the wider mode its owner gave it, and the secret in it is still found.
    QVERIFY(::chmod(QFile::encodeName(outer).constData(), 0755) == 0);
    QCOMPARE(pairing::loadOrCreateSecret(inner), secret);
    QCOMPARE(modeOf(outer), mode_t(0755));
}

void PairingTest::specialFileIsRefused_data()
{
    testing::addSpecialFileRows();
}

void PairingTest::specialFileIsRefused()
{
    QFETCH(testing::SpecialFile, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("link_secret"));
    constexpr qint64 kCap = 1024 * 1024;
    ZENTILE_MAKE_SPECIAL_FILE(kind, path, kCap);
    struct stat before {};
    // lstat looks at the entry itself, so for a symbolic link the link is compared, not what it
    // points to.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    QStringList logged;
    QString secret;
    {
        const LogCapture capture(logged);
        // No writer ever opens a FIFO and a device never ends: a plain read would not return.
        secret = pairing::loadOrCreateSecret(dir.path());
    }
    QVERIFY(kSecretPattern.match(secret).hasMatch());
    // The one kind treated as an ordinary file with unusable content, like the 17-character row of
    // storedSecret: it is replaced without a message, where the other kinds are refused with one.
    if (kind == testing::SpecialFile::OverCap) {
        // Far too long to be a secret: replaced by a new one, which is kept.
        QVERIFY(logged.isEmpty());
        QCOMPARE(readFile(path), secret.toUtf8());
        QCOMPARE(pairing::loadOrCreateSecret(dir.path()), secret);
        return;
    }
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(QLatin1String("is not a regular file")), qPrintable(logged.first()));
    // Left as it was, and a later start again uses a secret of its own.
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    // The same inode and mode show that the entry was not deleted and created anew, nor replaced
    // by renaming another file over it.
    QCOMPARE(after.st_ino, before.st_ino);
    // Since nothing could be stored, a repeated secret would mean that it came from somewhere
    // other than a fresh draw.
    QVERIFY(pairing::loadOrCreateSecret(dir.path()) != secret);
}

void PairingTest::generatedSecrets()
{
    QSet<QString> seen;
    QSet<QChar> digits;
    for (int i = 0; i < 64; ++i) {
        const QString secret = pairing::generateSecret();
        QVERIFY2(kSecretPattern.match(secret).hasMatch(), qPrintable(secret));
        seen.insert(secret);
        for (QChar c : secret)
            digits.insert(c);
    }
    QCOMPARE(seen.size(), 64);
    // 64 secrets of 16 digits make the 1024 draws. With even odds the chance that some digit is
    // missing is about 16 * (15/16)^1024, roughly 3 in 10^28, so a failure points to the generator
    // and not to bad luck.
    QCOMPARE(digits.size(), 16); // 1024 draws use every digit
}

void PairingTest::lanAddress_data()
{
    // One inner list per interface. The first IPv4 address that is neither loopback nor link-local
    // wins, in the order given; there is no ranking by kind of interface here, unlike in
    // rankLanAddresses.
    QTest::addColumn<QList<QList<QHostAddress>>>("interfaces");
    QTest::addColumn<QString>("expected"); // empty: none

    using A = QHostAddress;
    using I = QList<QHostAddress>;
    QTest::newRow("loopback interface first")
        << QList<I>{I{A("127.0.0.1"), A("::1")}, I{A("192.168.1.20")}} << QStringLiteral("192.168.1.20");
    // Three addresses are passed over within a single interface, so the search must go on inside
    // the list and not judge an interface by its first entry.
    QTest::newRow("IPv6 and link-local skipped")
        << QList<I>{I{A("fe80::1"), A("169.254.10.2"), A("2001:db8::5"), A("10.0.0.7")}} << QStringLiteral("10.0.0.7");
    QTest::newRow("first of several interfaces wins")
        << QList<I>{I{A("172.16.0.9")}, I{A("192.168.1.20")}} << QStringLiteral("172.16.0.9");
    QTest::newRow("addresses of an interface in order")
        << QList<I>{I{A("10.1.1.1"), A("10.2.2.2")}} << QStringLiteral("10.1.1.1");
    QTest::newRow("only loopback and link-local") << QList<I>{I{A("127.0.0.1")}, I{A("169.254.1.1")}} << QString();
    QTest::newRow("no interfaces") << QList<I>{} << QString();
}

void PairingTest::lanAddress()
{
    QFETCH(QList<QList<QHostAddress>>, interfaces);
    QFETCH(QString, expected);
    const std::optional<QString> got = pairing::firstLanAddress(interfaces);
    QCOMPARE(got.value_or(QString()), expected);
    // value_or turns "none" into an empty string; this check keeps a returned empty string from
    // passing as "none".
    QCOMPARE(got.has_value(), !expected.isEmpty());
}

namespace {

// Builds an interface that is up, running, not loopback and not point-to-point unless `flags`
// contains the word for it. "stopped" alone gives one that is up but not running, like a network
// card with its cable pulled. Words can be combined in one string.
pairing::InterfaceEntry iface(const QString &name, QNetworkInterface::InterfaceType type, QStringList addresses,
                              const QString &flags = {})
{
    pairing::InterfaceEntry entry;
    entry.name = name;
    entry.type = type;
    entry.up = !flags.contains(QLatin1String("down"));
    entry.running = !flags.contains(QLatin1String("stopped"));
    entry.loopback = flags.contains(QLatin1String("loopback"));
    entry.pointToPoint = flags.contains(QLatin1String("p2p"));
    for (const QString &address : addresses)
        entry.addresses.append(QHostAddress(address));
    return entry;
}

} // namespace

// Interfaces that are down, not running, loopback, point-to-point or named like a virtual one drop
// out. Of the rest, private IPv4 addresses on Wi-Fi or Ethernet come first and the others follow.
void PairingTest::rankedAddresses_data()
{
    using E = QNetworkInterface::InterfaceType;
    QTest::addColumn<QList<pairing::InterfaceEntry>>("interfaces");
    // "address (interface)" in the expected order.
    QTest::addColumn<QStringList>("expected");
    const auto lo = iface(QStringLiteral("lo"), E::Loopback, {QStringLiteral("127.0.0.1")}, QStringLiteral("loopback"));

    // Each loser fails for its own reason: enp3s0 is not running, docker0 has a virtual name and
    // tun0 is point-to-point. All of them precede wlan0, so taking the first usable-looking
    // address would fail.
    QTest::newRow("unplugged Ethernet, docker and VPN before Wi-Fi")
        << QList{lo, iface(QStringLiteral("enp3s0"), E::Ethernet, {QStringLiteral("192.168.1.5")}, QStringLiteral("stopped")),
                 iface(QStringLiteral("docker0"), E::Ethernet, {QStringLiteral("172.17.0.1")}),
                 iface(QStringLiteral("tun0"), E::Unknown, {QStringLiteral("10.8.0.2")}, QStringLiteral("p2p")),
                 iface(QStringLiteral("wlan0"), E::Wifi, {QStringLiteral("192.168.1.23")})}
        << QStringList{QStringLiteral("192.168.1.23 (wlan0)")};
    // No flags are set, and br-1a2b, veth12, virbr0 and tap0 have the same type as eth0 and
    // private addresses too, so only the name can rule them out.
    QTest::newRow("every virtual name is left out")
        << QList{iface(QStringLiteral("br-1a2b"), E::Ethernet, {QStringLiteral("172.18.0.1")}),
                 iface(QStringLiteral("veth12"), E::Ethernet, {QStringLiteral("172.18.0.5")}),
                 iface(QStringLiteral("virbr0"), E::Ethernet, {QStringLiteral("192.168.122.1")}),
                 iface(QStringLiteral("tap0"), E::Ethernet, {QStringLiteral("10.0.5.1")}),
                 iface(QStringLiteral("wg0"), E::Unknown, {QStringLiteral("10.6.0.2")}),
                 iface(QStringLiteral("ppp0"), E::Ppp, {QStringLiteral("10.64.1.1")}),
                 iface(QStringLiteral("eth0"), E::Ethernet, {QStringLiteral("10.0.0.4")})}
        << QStringList{QStringLiteral("10.0.0.4 (eth0)")};
    QTest::newRow("down interface left out")
        << QList{iface(QStringLiteral("eth0"), E::Ethernet, {QStringLiteral("10.0.0.4")}, QStringLiteral("down")),
                 iface(QStringLiteral("wlan0"), E::Wifi, {QStringLiteral("10.0.0.9")})}
        << QStringList{QStringLiteral("10.0.0.9 (wlan0)")};
    // eth1 has the right type but a public address, usb0 a private address but an unknown type;
    // missing either condition moves an address behind eth0 and wlan0, though it is not dropped.
    QTest::newRow("public and unknown-type addresses after private Wi-Fi/Ethernet")
        << QList{iface(QStringLiteral("eth1"), E::Ethernet, {QStringLiteral("203.0.113.7")}),
                 iface(QStringLiteral("usb0"), E::Unknown, {QStringLiteral("192.168.42.10")}),
                 iface(QStringLiteral("eth0"), E::Ethernet, {QStringLiteral("172.31.4.4")}),
                 iface(QStringLiteral("wlan0"), E::Wifi, {QStringLiteral("192.168.1.23")})}
        << QStringList{QStringLiteral("172.31.4.4 (eth0)"), QStringLiteral("192.168.1.23 (wlan0)"),
                       QStringLiteral("203.0.113.7 (eth1)"), QStringLiteral("192.168.42.10 (usb0)")};
    QTest::newRow("172.32 is not private")
        << QList{iface(QStringLiteral("eth0"), E::Ethernet, {QStringLiteral("172.32.0.1")}),
                 iface(QStringLiteral("eth1"), E::Ethernet, {QStringLiteral("172.16.0.1")})}
        << QStringList{QStringLiteral("172.16.0.1 (eth1)"), QStringLiteral("172.32.0.1 (eth0)")};
    // One interface may contribute several entries: eth0 yields both of its 10.x addresses before
    // wlan0 has its turn.
    QTest::newRow("IPv6, link-local and loopback addresses skipped; kernel order within a rank")
        << QList{iface(QStringLiteral("eth0"), E::Ethernet,
                       {QStringLiteral("fe80::1"), QStringLiteral("169.254.3.3"), QStringLiteral("2001:db8::5"),
                        QStringLiteral("10.1.1.1"), QStringLiteral("10.2.2.2")}),
                 iface(QStringLiteral("wlan0"), E::Wifi, {QStringLiteral("192.168.0.2")})}
        << QStringList{QStringLiteral("10.1.1.1 (eth0)"), QStringLiteral("10.2.2.2 (eth0)"),
                       QStringLiteral("192.168.0.2 (wlan0)")};
    QTest::newRow("nothing usable") << QList{lo, iface(QStringLiteral("docker0"), E::Ethernet, {QStringLiteral("172.17.0.1")})}
                                    << QStringList{};
}

void PairingTest::rankedAddresses()
{
    QFETCH(QList<pairing::InterfaceEntry>, interfaces);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const pairing::LanAddress &address : pairing::rankLanAddresses(interfaces))
        got.append(address.address + QStringLiteral(" (") + address.interfaceName + QLatin1Char(')'));
    // Comparing whole lists checks the order and also that nothing extra was let through.
    QCOMPARE(got, expected);
}

void PairingTest::secretsEqual_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<bool>("equal");
    // The rows differ at either end and in length, which catches a comparison that skips the first
    // or last byte or stops at the end of the shorter value. Upper case counts as different
    // because bytes are compared, not the number the digits stand for.
    QTest::newRow("same") << QByteArray("0123456789abcdef") << true;
    QTest::newRow("last character differs") << QByteArray("0123456789abcdee") << false;
    QTest::newRow("first character differs") << QByteArray("1123456789abcdef") << false;
    QTest::newRow("prefix") << QByteArray("0123456789abcde") << false;
    QTest::newRow("longer") << QByteArray("0123456789abcdef0") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("upper case") << QByteArray("0123456789ABCDEF") << false;
}

void PairingTest::secretsEqual()
{
    QFETCH(QByteArray, offered);
    QFETCH(bool, equal);
    QCOMPARE(pairing::secretsEqual(offered, "0123456789abcdef"), equal);
}

void PairingTest::payload()
{
    // The secret comes last in the payload, and secretOf in the link test helpers relies on that:
    // it takes everything after "&secret=".
    QCOMPARE(pairing::payload(QStringLiteral("192.168.1.20"), 47822, QStringLiteral("0123456789abcdef")),
             QStringLiteral("zentile://link?host=192.168.1.20&port=47822&secret=0123456789abcdef"));
    QCOMPARE(pairing::payload(std::nullopt, 47822, QStringLiteral("0123456789abcdef")),
             QStringLiteral("zentile://link?host=0.0.0.0&port=47822&secret=0123456789abcdef"));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(PairingTest)
#include "pairing_test.moc"
