#pragma once

#include <QtGlobal>

namespace qn {

// Who holds the other end of a TCP connection between two sockets of this machine. A connection on
// the loopback carries no credentials of its own (the peer credentials of a socket are those of a
// local socket's peer only; on TCP they say nobody), so the system's table of sockets is asked for
// the peer's socket: its owner, and whether it is one of this process's own descriptors.
//
// The table is asked through sock_diag; where that cannot answer (a kernel without it, or without
// its TCP part, which then knows no socket at all), the same table as /proc/net/tcp and tcp6 show it.
struct SocketPeer {
    enum class Kind {
        thisProcess,  // a socket of this very process
        otherProcess, // another program (of `uid`)
        gone,         // the peer closed its end already: nobody to serve
        unknown,      // the system cannot tell here
    };
    Kind kind = Kind::unknown;
    qint64 uid = -1;

    enum class Table {
        any,      // sock_diag, else the files
        procFiles // /proc/net/tcp and tcp6 only
    };
    // The peer of the connected socket `descriptor`, whose other end is on this machine.
    [[nodiscard]] static SocketPeer of(qintptr descriptor, Table table = Table::any);
};

} // namespace qn
