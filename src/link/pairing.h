#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zentile::link::pairing {

inline constexpr qsizetype kSecretLength = 16;

// 16 lowercase hexadecimal digits, each from one byte of the system's cryptographically
// secure random source taken modulo 16.
QString generateSecret();

// The secret kept in `directory`/link_secret: the stored one when its trimmed text has 16
// characters (however much white space is around it, up to 1 MiB in all); otherwise a new
// one, written back. When the directory or file cannot be used (not UTF-8, unreadable,
// not a regular file), a new secret for this run only, and the file is left alone. Never
// fails, never blocks. Only the user may read the secret: missing folders are created
// with mode 0700 and the file with 0600 (under a temporary name, renamed into place),
// whatever the umask, and a stored file that others could read has its mode narrowed,
// with a warning in the log.
QString loadOrCreateSecret(const QString &directory);

// The first IPv4 address, interfaces and their addresses in the order given, that is
// neither loopback nor link-local (169.254.0.0/16), in dotted form.
std::optional<QString> firstLanAddress(const QList<QList<QHostAddress>> &interfaces);

// One network interface as the address choice sees it.
struct InterfaceEntry
{
    QString name; // "wlan0", "enp3s0", "docker0", ...
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    bool up = true;
    bool running = true;
    bool loopback = false;
    bool pointToPoint = false; // VPNs and other point-to-point links
    QList<QHostAddress> addresses;

    bool operator==(const InterfaceEntry &) const = default;
};

// Lists the machine's interfaces in the kernel's order; tests pass their own.
using InterfaceLister = std::function<QList<InterfaceEntry>()>;
QList<InterfaceEntry> systemInterfaces();

// An IPv4 address the phone may reach the studio at, with the interface that has it.
struct LanAddress
{
    QString address;       // dotted form
    QString interfaceName; // "wlan0"

    bool operator==(const LanAddress &) const = default;
};

// The addresses worth putting into the pairing payload, best first. Left out: interfaces
// that are down or not running, loopback, point-to-point links (VPNs) and virtual ones
// (docker*, br-*, veth*, virbr*, tun*, tap*, wg*); loopback, link-local and non-IPv4
// addresses. Wi-Fi and Ethernet addresses in the private ranges (10/8, 172.16/12,
// 192.168/16) come first, then the others; within each rank the kernel's order stays.
std::vector<LanAddress> rankLanAddresses(const QList<InterfaceEntry> &interfaces);

// The best of rankLanAddresses over the machine's interfaces.
std::optional<QString> findLanIp();

// Equality whose running time does not depend on where the texts differ.
bool secretsEqual(QByteArrayView offered, QByteArrayView secret);

// "zentile://link?host=<lanIp or 0.0.0.0>&port=<port>&secret=<secret>".
QString payload(const std::optional<QString> &lanIp, quint16 port, const QString &secret);

} // namespace zentile::link::pairing
