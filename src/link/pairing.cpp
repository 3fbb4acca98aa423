#include "link/pairing.h"

#include "link/link_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace zentile::link::pairing {
namespace {

// A stored secret is a few bytes, perhaps with white space around it that an editor
// added; a file longer than this is no secret and is replaced.
constexpr qint64 kMaxSecretFileBytes = 1024 * 1024;

#ifdef Q_OS_UNIX
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
#endif

// Replaces the file so that no one but the user can read it at any moment: the new
// content goes to a temporary file created with mode 0600, which is renamed over the old.
bool writeSecretFile(const QString &path, const QString &secret)
{
    const QByteArray bytes = secret.toUtf8();
#ifdef Q_OS_UNIX
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(name.data()); // O_CREAT | O_EXCL, mode 0600
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    return true;
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size() && file.commit();
#endif
}

// A stored secret that group or others may read is narrowed to the user alone.
void keepPrivate(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(name.constData(), S_IRUSR | S_IWUSR);
#else
    Q_UNUSED(path)
#endif
}

#ifdef Q_OS_UNIX
// Creates the missing folders of `path`, each with mode 0700 whatever the umask, so that
// only the user may look into them. Folders that exist are left as they are.
bool makePrivatePath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !makePrivatePath(absolute.left(slash)))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), S_IRWXU) != 0)
        return errno == EEXIST && QFileInfo(absolute).isDir();
    // The umask may have taken bits from 0700; the user keeps all three.
    return ::chmod(name.constData(), S_IRWXU) == 0;
}
#endif

// Reads at most kMaxSecretFileBytes + 1 bytes of a regular file. Anything else (a FIFO
// would block the start-up for good, a device could be endless) is unusable.
std::optional<QByteArray> readRegularFile(const QString &path, bool &notRegular)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notRegular = true;
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[8192];
    while (bytes.size() <= kMaxSecretFileBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
#else
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        notRegular = true;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(kMaxSecretFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
#endif
}

std::optional<QString> readStoredSecret(const QString &path, bool &unusable, bool &notRegular)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readRegularFile(path, notRegular);
    if (notRegular)
        qCWarning(lcLink).noquote() << path << "is not a regular file, so it cannot hold the pairing secret;"
                                    << "using a secret for this run only";
    if (!bytes) {
        unusable = true;
        return std::nullopt;
    }
    if (bytes->size() > kMaxSecretFileBytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        unusable = true;
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.toUcs4().size() != kSecretLength)
        return std::nullopt;
    return trimmed;
}

} // namespace

QString generateSecret()
{
    std::array<quint32, kSecretLength / 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    static constexpr char kDigits[] = "0123456789abcdef";
    QString secret;
    secret.reserve(kSecretLength);
    for (quint32 word : words) {
        for (int i = 0; i < 4; ++i) {
            const quint8 byte = quint8(word >> (8 * i));
            secret.append(QLatin1Char(kDigits[byte % 16]));
        }
    }
    return secret;
}

QString loadOrCreateSecret(const QString &directory)
{
#ifdef Q_OS_UNIX
    const bool haveDirectory = !directory.isEmpty() && makePrivatePath(directory);
#else
    const bool haveDirectory = !directory.isEmpty() && QDir().mkpath(directory);
#endif
    if (!haveDirectory) {
        qCWarning(lcLink) << "no usable directory for the pairing secret; using one for this run only";
        return generateSecret();
    }
    const QString path = directory + QStringLiteral("/link_secret");
    bool unusable = false;
    bool notRegular = false;
    if (const std::optional<QString> stored = readStoredSecret(path, unusable, notRegular)) {
        keepPrivate(path);
        return *stored;
    }
    const QString secret = generateSecret();
    if (notRegular)
        return secret; // said when it was read
    if (unusable || !writeSecretFile(path, secret))
        qCWarning(lcLink) << "the pairing secret file cannot be used; using a secret for this run only";
    return secret;
}

std::optional<QString> firstLanAddress(const QList<QList<QHostAddress>> &interfaces)
{
    for (const QList<QHostAddress> &addresses : interfaces) {
        for (const QHostAddress &address : addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (address.isLoopback() || address.isLinkLocal())
                continue;
            return address.toString();
        }
    }
    return std::nullopt;
}

QList<InterfaceEntry> systemInterfaces()
{
    QList<InterfaceEntry> result;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        InterfaceEntry entry;
        entry.name = interface.name();
        entry.type = interface.type();
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        entry.up = flags.testFlag(QNetworkInterface::IsUp);
        entry.running = flags.testFlag(QNetworkInterface::IsRunning);
        entry.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        entry.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        for (const QNetworkAddressEntry &address : interface.addressEntries())
            entry.addresses.append(address.ip());
        result.append(entry);
    }
    return result;
}

namespace {

bool isVirtualInterface(const InterfaceEntry &interface)
{
    static const QLatin1StringView kVirtualPrefixes[] = {
        QLatin1StringView("docker"), QLatin1StringView("br-"),  QLatin1StringView("veth"), QLatin1StringView("virbr"),
        QLatin1StringView("tun"),    QLatin1StringView("tap"),  QLatin1StringView("wg"),
    };
    for (QLatin1StringView prefix : kVirtualPrefixes) {
        if (interface.name.startsWith(prefix))
            return true;
    }
    return interface.pointToPoint || interface.type == QNetworkInterface::Ppp
        || interface.type == QNetworkInterface::Virtual;
}

bool isPrivateIpv4(const QHostAddress &address)
{
    static const std::pair<QHostAddress, int> kPrivate[] = {
        {QHostAddress(QStringLiteral("10.0.0.0")), 8},
        {QHostAddress(QStringLiteral("172.16.0.0")), 12},
        {QHostAddress(QStringLiteral("192.168.0.0")), 16},
    };
    for (const auto &[network, length] : kPrivate) {
        if (address.isInSubnet(network, length))
            return true;
    }
    return false;
}

} // namespace

std::vector<LanAddress> rankLanAddresses(const QList<InterfaceEntry> &interfaces)
{
    std::vector<LanAddress> preferred;
    std::vector<LanAddress> others;
    for (const InterfaceEntry &interface : interfaces) {
        if (!interface.up || !interface.running || interface.loopback
            || interface.type == QNetworkInterface::Loopback || isVirtualInterface(interface))
            continue;
        const bool wired = interface.type == QNetworkInterface::Ethernet || interface.type == QNetworkInterface::Wifi;
        for (const QHostAddress &address : interface.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
                continue;
            LanAddress candidate{address.toString(), interface.name};
            if (wired && isPrivateIpv4(address))
                preferred.push_back(std::move(candidate));
            else
                others.push_back(std::move(candidate));
        }
    }
    preferred.insert(preferred.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return preferred;
}

std::optional<QString> findLanIp()
{
    const std::vector<LanAddress> ranked = rankLanAddresses(systemInterfaces());
    if (ranked.empty())
        return std::nullopt;
    return ranked.front().address;
}

bool secretsEqual(QByteArrayView offered, QByteArrayView secret)
{
    // Every byte of the secret is looked at whatever the offer holds.
    unsigned char difference = offered.size() == secret.size() ? 0 : 1;
    for (qsizetype i = 0; i < secret.size(); ++i) {
        const unsigned char mine = static_cast<unsigned char>(secret[i]);
        const unsigned char theirs = i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0;
        difference |= mine ^ theirs;
    }
    return difference == 0;
}

QString payload(const std::optional<QString> &lanIp, quint16 port, const QString &secret)
{
    return QStringLiteral("zentile://link?host=") + lanIp.value_or(QStringLiteral("0.0.0.0"))
        + QStringLiteral("&port=") + QString::number(port) + QStringLiteral("&secret=") + secret;
}

} // namespace zentile::link::pairing
