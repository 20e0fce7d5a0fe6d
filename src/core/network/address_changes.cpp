/*
 * Turns the kernel's routing notices into a bare changed() signal. The constructor subscribes a
 * netlink socket, whose notifier empties the queue and then emits; where the socket cannot be
 * opened and bound, a periodic timer emits instead. The signal carries no details, so a listener
 * has to read the addresses again.
 */
#include "core/network/address_changes.h"

#include <QSocketNotifier>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qn {

AddressChanges::AddressChanges(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_PREFIX;
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        m_notifier = new QSocketNotifier(static_cast<qintptr>(m_socket), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            // Messages left unread would keep the socket readable and wake the notifier again.
            drain();
            emit changed();
        });
        return;
    }
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
#endif
    m_look = Clock::current().periodic(kLookEvery, [this] { emit changed(); });
}

AddressChanges::~AddressChanges()
{
#ifdef Q_OS_LINUX
    // The notifier goes first, so that it does not watch a descriptor already closed.
    delete m_notifier;
    if (m_socket >= 0)
        ::close(m_socket);
#endif
}

void AddressChanges::drain()
{
#ifdef Q_OS_LINUX
    // What the messages say does not matter: the whole list is read again. An overrun (ENOBUFS)
    // lost some of them, which changes nothing either.
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        // An empty queue (EAGAIN) ends the loop.
        if (n <= 0 && !(n < 0 && errno == ENOBUFS))
            break;
    }
#endif
}

} // namespace qn
