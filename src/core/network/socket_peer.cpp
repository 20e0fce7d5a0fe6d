#include "core/network/socket_peer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <optional>

#ifdef Q_OS_LINUX
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#endif

namespace qn {

#ifdef Q_OS_LINUX

namespace {

struct PeerSocket {
    qint64 uid = -1;
    quint64 inode = 0;
    bool found = false;
};

// Copies the address of `from` (IPv4 or IPv6) into the 16 bytes the socket table takes, and its port.
bool diagAddress(const sockaddr_storage& from, __be32* to, __be16* port)
{
    if (from.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&from);
        std::memcpy(to, &v4->sin_addr, sizeof v4->sin_addr);
        *port = v4->sin_port;
        return true;
    }
    if (from.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&from);
        std::memcpy(to, &v6->sin6_addr, sizeof v6->sin6_addr);
        *port = v6->sin6_port;
        return true;
    }
    return false;
}

// The two ends of a connected socket; none when it is not connected (any more).
struct Ends {
    sockaddr_storage local{};
    sockaddr_storage remote{};
};
std::optional<Ends> endsOf(int descriptor)
{
    Ends ends;
    socklen_t localSize = sizeof ends.local;
    socklen_t remoteSize = sizeof ends.remote;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&ends.local), &localSize) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&ends.remote), &remoteSize) != 0)
        return std::nullopt;
    return ends;
}

// The peer's socket, asked of sock_diag: the socket whose own address is our peer's and whose peer
// is our own address. None when the table cannot be asked, or says it knows no such socket (which
// a kernel without its TCP part says of every socket).
std::optional<PeerSocket> fromSocketDiag(const Ends& ends)
{
    const sockaddr_storage& local = ends.local;
    const sockaddr_storage& remote = ends.remote;
    struct Request {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.body.sdiag_family = static_cast<__u8>(remote.ss_family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!diagAddress(remote, request.body.id.idiag_src, &request.body.id.idiag_sport)
        || !diagAddress(local, request.body.id.idiag_dst, &request.body.id.idiag_dport))
        return std::nullopt;
    const int table = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (table < 0)
        return std::nullopt;
    std::optional<PeerSocket> result;
    std::array<char, 8192> answer{};
    if (::send(table, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
        const ssize_t size = ::recv(table, answer.data(), answer.size(), 0);
        const auto* header = reinterpret_cast<const nlmsghdr*>(answer.data());
        if (size >= static_cast<ssize_t>(sizeof(nlmsghdr)) && NLMSG_OK(header, static_cast<unsigned>(size))) {
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                const auto* message = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                result = PeerSocket{static_cast<qint64>(message->idiag_uid), message->idiag_inode, true};
            }
        }
    }
    ::close(table);
    return result;
}

// An end as /proc/net/tcp and tcp6 write it: the address's 32-bit words as the machine holds them,
// in hexadecimal, a colon and the port.
QByteArray procEnd(const sockaddr_storage& at)
{
    const auto hex = [](quint32 value, int digits) { return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0'); };
    if (at.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&at);
        quint32 word = 0;
        std::memcpy(&word, &v4->sin_addr, sizeof word);
        return hex(word, 8) + ':' + hex(ntohs(v4->sin_port), 4);
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&at);
    QByteArray text;
    for (int i = 0; i < 4; ++i) {
        quint32 word = 0;
        std::memcpy(&word, reinterpret_cast<const char*>(&v6->sin6_addr) + 4 * i, sizeof word);
        text += hex(word, 8);
    }
    return text + ':' + hex(ntohs(v6->sin6_port), 4);
}

// The peer's socket as /proc/net/tcp (or tcp6) lists it: "sl local remote st queues timer
// retransmits uid timeout inode ...". None when the file cannot be read.
std::optional<PeerSocket> fromProcFiles(const Ends& ends)
{
    if (ends.remote.ss_family != AF_INET && ends.remote.ss_family != AF_INET6)
        return std::nullopt;
    QFile file(ends.remote.ss_family == AF_INET ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/tcp6"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray peerEnd = procEnd(ends.remote);
    const QByteArray ownEnd = procEnd(ends.local);
    // The file is generated as it is read: line by line, the way the system hands it out.
    file.readLine(); // the column names
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() < 10 || fields[1] != peerEnd || fields[2] != ownEnd)
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        const qint64 uid = fields[7].toLongLong(&uidOk);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (!uidOk || !inodeOk)
            return std::nullopt;
        return PeerSocket{uid, inode, true};
    }
    return PeerSocket{};
}

// The peer's socket from the table that answers. Not found: the peer is gone. None: no table can
// be asked here.
std::optional<PeerSocket> peerSocket(int descriptor, SocketPeer::Table table)
{
    const std::optional<Ends> ends = endsOf(descriptor);
    if (!ends)
        return PeerSocket{};
    if (table == SocketPeer::Table::any)
        if (const std::optional<PeerSocket> peer = fromSocketDiag(*ends))
            return peer;
    return fromProcFiles(*ends);
}

// Whether the socket with `inode` is one of this process's descriptors.
bool ownSocket(quint64 inode)
{
    const QByteArray name = "socket:[" + QByteArray::number(inode) + ']';
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray path = QFile::encodeName(descriptors.filePath(entry));
        std::array<char, 64> target{};
        const ssize_t size = ::readlink(path.constData(), target.data(), target.size());
        if (size == name.size() && std::memcmp(target.data(), name.constData(), static_cast<size_t>(size)) == 0)
            return true;
    }
    return false;
}

} // namespace

SocketPeer SocketPeer::of(qintptr descriptor, Table table)
{
    const std::optional<PeerSocket> peer = peerSocket(static_cast<int>(descriptor), table);
    if (!peer)
        return {Kind::unknown, -1};
    // No socket, or one no descriptor holds any more (its inode is 0 then): closed already.
    if (!peer->found || peer->inode == 0)
        return {Kind::gone, -1};
    if (peer->uid != static_cast<qint64>(::geteuid()))
        return {Kind::otherProcess, peer->uid};
    if (ownSocket(peer->inode))
        return {Kind::thisProcess, peer->uid};
    // Not among our descriptors: another program's, unless it was closed while they were read.
    const std::optional<PeerSocket> again = peerSocket(static_cast<int>(descriptor), table);
    if (!again || !again->found || again->inode != peer->inode)
        return {Kind::gone, -1};
    return {Kind::otherProcess, peer->uid};
}

#else

SocketPeer SocketPeer::of(qintptr, Table) { return {}; }

#endif

} // namespace qn
