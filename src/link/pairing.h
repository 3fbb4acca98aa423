#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace zentile::link::pairing {

inline constexpr qsizetype kSecretLength = 16;

// 16 lowercase hexadecimal digits, each from one byte of the system's cryptographically
// secure random source taken modulo 16.
QString generateSecret();

// The secret kept in `directory`/link_secret: the stored one when its trimmed text has 16
// characters; otherwise a new one, written back. When the directory or file cannot be
// used, a new secret for this run only. Never fails. The file is only ever readable and
// writable by the user: it is created with mode 0600 under a temporary name and renamed
// into place, and a stored file that others could read has its mode narrowed.
QString loadOrCreateSecret(const QString &directory);

// The first IPv4 address, interfaces and their addresses in the order given, that is
// neither loopback nor link-local (169.254.0.0/16), in dotted form.
std::optional<QString> firstLanAddress(const QList<QList<QHostAddress>> &interfaces);
// firstLanAddress over the machine's network interfaces.
std::optional<QString> findLanIp();

// Equality whose running time does not depend on where the texts differ.
bool secretsEqual(QByteArrayView offered, QByteArrayView secret);

// "zentile://link?host=<lanIp or 0.0.0.0>&port=<port>&secret=<secret>".
QString payload(const std::optional<QString> &lanIp, quint16 port, const QString &secret);

} // namespace zentile::link::pairing
