/*
 * Supplies what a phone needs to find and pair with the studio: the secret, the LAN address and
 * the payload text that joins them. loadOrCreateSecret() takes the secret from its file or makes a
 * new one, and falls back to a secret for this run when the file cannot serve. For the address,
 * systemInterfaces() copies what the system reports into plain entries, rankLanAddresses() filters
 * and orders them without asking the system, and findLanIp() takes the first. Apart from the
 * secret file, nothing is kept between calls.
 */
#include "link/pairing.h"

#include "files/bounded_file.h"
#include "files/private_files.h"
#include "link/link_logging.h"

#include <QFile>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <array>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zentile::link::pairing {
namespace {

// A stored secret is a few bytes, perhaps with white space around it that an editor
// added; a file longer than this is no secret and is replaced.
constexpr qint64 kMaxSecretFileBytes = 1024 * 1024;

// A stored secret that group or others may read is narrowed to the user alone, and the
// log says so: someone else may have read it already.
void keepPrivate(const QString &path)
{
#ifdef Q_OS_UNIX
    if (!files::isOpenToOthers(path))
        return;
    qCWarning(lcLink).noquote() << path << "could be read by other users; it is now readable by its owner alone."
                                << "Make a new QR code if others may have seen the secret";
    ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
#else
    Q_UNUSED(path)
#endif
}

// Returns the stored secret, or nullopt with flags that tell loadOrCreateSecret() what it may do
// with the path. With neither flag set, the file is missing or its content is no secret, and a new
// one may be written there. `unusable` means the file must be left as it is; `notRegular` means
// the same, with the warning already logged. The caller sets both to false beforehand.
std::optional<QString> readStoredSecret(const QString &path, bool &unusable, bool &notRegular)
{
    const files::BoundedRead read = files::readBoundedFile(path, kMaxSecretFileBytes);
    switch (read.status) {
    case files::BoundedRead::Status::Ok:
        break;
    case files::BoundedRead::Status::Missing:
    case files::BoundedRead::Status::TooLarge:
        return std::nullopt;
    case files::BoundedRead::Status::NotRegular:
        notRegular = true;
        qCWarning(lcLink).noquote() << path << "is not a regular file, so it cannot hold the pairing secret;"
                                    << "using a secret for this run only";
        return std::nullopt;
    case files::BoundedRead::Status::Failed:
        unusable = true;
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(read.bytes);
    // Bytes that are not UTF-8 leave the file untouched, whereas readable text of the wrong length
    // is replaced.
    if (decoder.hasError()) {
        unusable = true;
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    // Counts code points, not UTF-16 units, after the white space is cut off. The length is the
    // sole test, so a secret typed in by hand is kept if it has kSecretLength characters.
    if (trimmed.toUcs4().size() != kSecretLength)
        return std::nullopt;
    return trimmed;
}

} // namespace

QString generateSecret()
{
    // One word yields four digits, so kSecretLength has to be a multiple of 4; otherwise the
    // secret would come out short and readStoredSecret() would reject it at the next start.
    std::array<quint32, kSecretLength / 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    static constexpr char kDigits[] = "0123456789abcdef";
    QString secret;
    secret.reserve(kSecretLength);
    for (quint32 word : words) {
        for (int i = 0; i < 4; ++i) {
            // Takes the bytes from the lowest up and keeps the low four bits of each: the word
            // 0x1234abcd gives "db42". As 256 is a multiple of 16, the digits are equally likely.
            const quint8 byte = quint8(word >> (8 * i));
            secret.append(QLatin1Char(kDigits[byte % 16]));
        }
    }
    return secret;
}

// Returns a secret in every case; a problem with the directory or the file costs only its
// persistence, so the phone would have to pair again after a restart.
QString loadOrCreateSecret(const QString &directory)
{
    const bool haveDirectory = !directory.isEmpty() && files::makePrivateDirectory(directory);
    if (!haveDirectory) {
        qCWarning(lcLink) << "no usable directory for the pairing secret; using one for this run only";
        return generateSecret();
    }
    const QString path = directory + QStringLiteral("/link_secret");
    bool unusable = false;
    bool notRegular = false;
    if (const std::optional<QString> stored = readStoredSecret(path, unusable, notRegular)) {
        // Done once the content has proved to be a secret; a file about to be replaced gets its
        // mode from the write below.
        keepPrivate(path);
        return *stored;
    }
    const QString secret = generateSecret();
    if (notRegular)
        return secret; // said when it was read
    // The order matters: when `unusable` is set, the write is not tried, so a file that could not
    // be read or decoded is not overwritten. If the write fails, the new secret still serves this
    // run.
    if (unusable || !files::writeFileAtomically(path, secret.toUtf8(), 0600))
        qCWarning(lcLink) << "the pairing secret file cannot be used; using a secret for this run only";
    return secret;
}

std::optional<QString> firstLanAddress(const QList<QList<QHostAddress>> &interfaces)
{
    // The first match in the given order wins; unlike rankLanAddresses(), this weighs neither the
    // interface type nor the address range.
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
        // Up means the interface is enabled, running that it is operational; an enabled port with
        // no cable can be up without running, and rankLanAddresses() asks for both.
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

// The name test looks at the start only and minds case: "docker0" and "br-1a2b" match, "br0" does
// not. The flag and type tests then catch tunnels and virtual devices with other names.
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
        // True for Wi-Fi too, despite the name.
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

// The time taken does not tell how many leading bytes of an offer were right, as the loop does not
// stop at the first difference.
bool secretsEqual(QByteArrayView offered, QByteArrayView secret)
{
    // Every byte of the secret is looked at whatever the offer holds.
    unsigned char difference = offered.size() == secret.size() ? 0 : 1;
    for (qsizetype i = 0; i < secret.size(); ++i) {
        const unsigned char mine = static_cast<unsigned char>(secret[i]);
        // A short offer is filled up with zeros, which avoids reading past its end. The size test
        // before the loop still decides: "abcd" against "abc" shows no differing byte here but
        // fails because `difference` began at 1.
        const unsigned char theirs = i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0;
        // Or-ing keeps an earlier mismatch; a plain assignment would let the last byte decide.
        difference |= mine ^ theirs;
    }
    return difference == 0;
}

// Writes the port as given, 0 included, so the caller has to hold back the payload while there is
// no listener.
QString payload(const std::optional<QString> &lanIp, quint16 port, const QString &secret)
{
    return QStringLiteral("zentile://link?host=") + lanIp.value_or(QStringLiteral("0.0.0.0"))
        + QStringLiteral("&port=") + QString::number(port) + QStringLiteral("&secret=") + secret;
}

} // namespace zentile::link::pairing
