// Who holds the other end of a loopback connection, asked of either table of sockets the system
// keeps: this process, another program of this user or of another one, or nobody any more.
#include "await_advancing.h"

#include "core/network/socket_peer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace qn {
namespace {

using test::waitUntil;
using Kind = SocketPeer::Kind;
using Table = SocketPeer::Table;

// The connection `server` accepts next.
std::unique_ptr<QTcpSocket> accepted(QTcpServer& server)
{
    EXPECT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }, 10000));
    return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
}

TEST(SocketPeerTest, TellsThisProcessAnotherProgramAndOneGoneByEitherTable)
{
    for (const Table table : {Table::any, Table::procFiles}) {
        SCOPED_TRACE(table == Table::any ? "sock_diag" : "/proc/net/tcp and tcp6");
        for (const QHostAddress& loopback : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
            SCOPED_TRACE(loopback.toString().toStdString());
            QTcpServer server;
            if (!server.listen(loopback, 0)) {
                ASSERT_EQ(loopback, QHostAddress(QHostAddress::LocalHostIPv6)) << "the IPv4 loopback listens everywhere";
                continue; // no IPv6 here
            }
            // This process.
            QTcpSocket own;
            own.connectToHost(loopback, server.serverPort());
            ASSERT_TRUE(own.waitForConnected(5000));
            std::unique_ptr<QTcpSocket> ours = accepted(server);
            ASSERT_TRUE(ours);
            SocketPeer peer = SocketPeer::of(ours->socketDescriptor(), table);
            EXPECT_EQ(peer.kind, Kind::thisProcess);
            EXPECT_EQ(peer.uid, static_cast<qint64>(::geteuid()));
            // Nobody any more, once its end has closed.
            own.abort();
            waitUntil([&] { return ours->state() == QAbstractSocket::UnconnectedState; }, 5000);
            EXPECT_EQ(SocketPeer::of(ours->socketDescriptor(), table).kind, Kind::gone);

            // Another program: as this user, and as another one where the test may become one.
            const QString target = loopback.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("::1") : QStringLiteral("127.0.0.1");
            const QString hold = QStringLiteral("exec 3<>/dev/tcp/%1/%2; read -t 20 <&3").arg(target).arg(server.serverPort());
            std::vector<std::pair<QStringList, qint64>> programs{{{QStringLiteral("bash"), QStringLiteral("-c"), hold}, ::geteuid()}};
            if (::geteuid() == 0) {
                programs.push_back({{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                     QStringLiteral("--clear-groups"), QStringLiteral("bash"), QStringLiteral("-c"), hold},
                                    65534});
            }
            for (const auto& [command, uid] : programs) {
                SCOPED_TRACE(uid);
                QProcess program;
                program.start(command.first(), command.mid(1));
                ASSERT_TRUE(program.waitForStarted(5000));
                std::unique_ptr<QTcpSocket> theirs = accepted(server);
                ASSERT_TRUE(theirs);
                peer = SocketPeer::of(theirs->socketDescriptor(), table);
                EXPECT_EQ(peer.kind, Kind::otherProcess);
                EXPECT_EQ(peer.uid, uid);
                program.kill();
                program.waitForFinished(5000);
            }
        }
    }
}

} // namespace
} // namespace qn
