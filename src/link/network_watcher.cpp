/*
 * Turns the kernel's routing messages into one plain signal and, separately, answers whether the
 * path between two addresses still stands. The watcher reads messages from a netlink socket and
 * drops their contents, so a listener has to ask for the present state itself, for which
 * isPathUp() looks at the routing table and the interface list. The two halves share no state.
 * Where the system cannot be asked, the answer is that the path is up.
 */
#include "link/network_watcher.h"

#include "link/link_logging.h"

#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zentile::link {

namespace {

#ifdef Q_OS_LINUX
// IPv4-mapped IPv6 as plain IPv4.
QHostAddress plain(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

// The socket address of `address` at port 9 (discard); false for anything but IPv4 and IPv6.
bool toSockaddr(const QHostAddress &address, sockaddr_storage &storage, socklen_t &length)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(9);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(9);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Whether the system has a route to `peer`: connecting a datagram socket asks the routing
// table and sends nothing.
bool hasRoute(const QHostAddress &peer)
{
    sockaddr_storage target {};
    socklen_t length = 0;
    if (!toSockaddr(peer, target, length))
        return true;
    const int fd = ::socket(target.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell
    // Three errors count as "no route"; another failure proves nothing about the route and counts
    // as routed. errno is read here because close() may overwrite it.
    const bool routed = ::connect(fd, reinterpret_cast<const sockaddr *>(&target), length) == 0
        || (errno != ENETUNREACH && errno != EHOSTUNREACH && errno != EADDRNOTAVAIL);
    ::close(fd);
    return routed;
}

// Whether an interface that is up and running holds `local`.
bool isLocalAddressUp(const QHostAddress &local)
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return true; // cannot tell
    bool up = false;
    // The search goes on past a matching address whose interface is down, since another entry may
    // hold the same address and be up. An address found nowhere leaves `up` false.
    for (const ifaddrs *entry = list; entry && !up; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (!entry->ifa_addr || (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
            continue;
        if (plain(QHostAddress(entry->ifa_addr)) != local)
            continue;
        up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
    }
    ::freeifaddrs(list);
    return up;
}
#endif

} // namespace

NetworkWatcher::NetworkWatcher(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // Non-blocking, because _drain() reads until nothing is left; a blocking socket would halt the
    // event loop there.
    m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_fd < 0) {
        qCInfo(lcLink) << "network changes cannot be watched:" << std::strerror(errno);
        return;
    }
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE;
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        qCInfo(lcLink) << "network changes cannot be watched:" << std::strerror(errno);
        ::close(m_fd);
        // Makes isWatching() false and keeps the destructor from closing the descriptor a second
        // time.
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetworkWatcher::_drain);
#endif
}

NetworkWatcher::~NetworkWatcher()
{
#ifdef Q_OS_LINUX
    // The notifier goes first, so that it does not watch a descriptor that is already closed.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void NetworkWatcher::_drain()
{
#ifdef Q_OS_LINUX
    // Only that something changed matters; what changed is asked afresh by whoever listens.
    // An overrun (ENOBUFS) means messages were lost: a change all the same.
    char buffer[16 * 1024];
    bool any = false;
    while (true) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0 || (n < 0 && errno == ENOBUFS)) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The queue is empty (EAGAIN) or the read failed for another reason.
        break;
    }
    if (!any || m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a change read while the slots run schedules a further
        // one. Until then, further reads add no second timer.
        m_pending = false;
        Q_EMIT changed();
    });
#endif
}

bool isPathUp(const QHostAddress &local, const QHostAddress &peer)
{
#ifdef Q_OS_LINUX
    const QHostAddress from = plain(local);
    const QHostAddress to = plain(peer);
    if (from.isNull() || to.isNull())
        return true;
    // Both checks are needed: when Wi-Fi drops while a cable stays in, the peer may still have a
    // route through the cable, yet the connection's own local address is gone.
    return hasRoute(to) && isLocalAddressUp(from);
#else
    Q_UNUSED(local)
    Q_UNUSED(peer)
    return true;
#endif
}

} // namespace zentile::link
