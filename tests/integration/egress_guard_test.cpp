// The web engine's egress guard over real sockets: what it refuses, and what it passes on as a
// plain proxy would.
#include "await_advancing.h"

#include "core/network/egress_guard.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace qn {
namespace {

using test::waitUntil;

// A name service of the test's own: names that stand for the addresses it says.
EgressGuard::Resolver fakeNames(QHash<QString, QList<QHostAddress>> names)
{
    // Answers within the call itself, without a real lookup. A name that is not in the table gives
    // an empty list, which is how nowhere.example gets its 502 below.
    return [names = std::move(names)](const QString& host, QObject*, std::function<void(QList<QHostAddress>)> done) { done(names.value(host)); };
}

// Sends `request` to the guard and reads until the guard closes the connection (or `until` holds).
QByteArray exchange(quint16 port, const QByteArray& request, const std::function<bool(const QByteArray&)>& until = {}, bool* closed = nullptr)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray answer;
    waitUntil(
        [&] {
            // Reads on every poll, so that `until` sees all that has come so far. Without `until`,
            // only the guard's close or the 10 s limit ends the wait.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || (until && until(answer));
        },
        10000);
    // Tells the two endings apart: true if the connection was ended, false if the wait stopped at
    // `until` or ran out of time.
    if (closed)
        *closed = socket.state() == QAbstractSocket::UnconnectedState;
    return answer + socket.readAll();
}

// A server that answers every request once and keeps its connection open (as a keep-alive server
// would), recording what it received.
class Upstream : public QObject {
public:
    Upstream()
    {
        // Port 0 lets the system pick a free port, so tests must ask port() or hostPort() for it.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray data = socket->readAll();
                    received += data;
                    // In echo mode the bytes go back as they came, which suits a tunnel. Otherwise
                    // the fixed reply goes out once the blank line that ends the headers has
                    // arrived. The data collects over all connections, so a test clears it before
                    // it looks at a second request.
                    if (echo)
                        socket->write(data);
                    else if (received.contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=60\r\nContent-Length: 5\r\n\r\nhello");
                });
            }
        });
    }
    [[nodiscard]] quint16 port() const { return server.serverPort(); }
    [[nodiscard]] QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    QTcpServer server;
    QByteArray received;
    bool echo = false;
};

TEST(EgressGuardTest, RefusesWhatThePolicyRefusesWhereverTheNameLeads)
{
    Upstream upstream;
    // One private address is enough to refuse a name: mixed.example also has a public one and
    // still gets a 403. The address of mapped.example is a private IPv4 address in IPv6 form.
    const QHash<QString, QList<QHostAddress>> names{
        {QStringLiteral("rebind.example"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
        {QStringLiteral("metadata.example"), {QHostAddress(QStringLiteral("169.254.169.254"))}},
        {QStringLiteral("mixed.example"), {QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("10.0.0.7"))}},
        {QStringLiteral("mapped.example"), {QHostAddress(QStringLiteral("::ffff:192.168.1.1"))}},
    };
    EgressGuard guard(AddressPolicy(), fakeNames(names));
    ASSERT_NE(guard.port(), 0);
    QSignalSpy refused(&guard, &EgressGuard::refused);
    // The loopback cases name the port of a server that really listens, so a request that got
    // through would show up in upstream.received.
    const QByteArray up = QByteArray::number(upstream.port());
    struct Case {
        QByteArray request;
        QByteArray status;
        QByteArray rule; // in the body of a 403
    };
    const Case cases[] = {
        {"CONNECT 127.0.0.1:" + up + " HTTP/1.1\r\nHost: 127.0.0.1:" + up + "\r\n\r\n", "403", "private address"},
        {"GET http://127.0.0.1:" + up + "/secret HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "403", "private address"},
        {"GET http://2130706433:" + up + "/ HTTP/1.1\r\n\r\n", "403", "private address"},
        {"CONNECT [::1]:" + up + " HTTP/1.1\r\n\r\n", "403", "private address"},
        {"CONNECT localhost:" + up + " HTTP/1.1\r\n\r\n", "403", "private host name"},
        // Names that resolve to private addresses: checked at the connection, with the guard's own lookup.
        {"CONNECT rebind.example:443 HTTP/1.1\r\n\r\n", "403", "private address"},
        {"GET http://metadata.example/latest/meta-data/ HTTP/1.1\r\n\r\n", "403", "private address"},
        {"CONNECT mixed.example:443 HTTP/1.1\r\n\r\n", "403", "private address"},
        {"CONNECT mapped.example:443 HTTP/1.1\r\n\r\n", "403", "private address"},
        {"CONNECT nowhere.example:443 HTTP/1.1\r\n\r\n", "502", ""},
        {"GET ftp://example.org/ HTTP/1.1\r\n\r\n", "400", ""},
        {"GET /relative HTTP/1.1\r\n\r\n", "400", ""},
        {"NONSENSE\r\n\r\n", "400", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const QByteArray answer = exchange(guard.port(), c.request);
        EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 " + c.status))) << answer.toStdString();
        // The 502 and 400 cases carry no rule, so only their status is checked.
        if (!c.rule.isEmpty()) {
            EXPECT_TRUE(answer.endsWith(QByteArray("refused by the node's address policy: " + c.rule + "\n"))) << answer.toStdString();
        }
    }
    EXPECT_TRUE(upstream.received.isEmpty()) << "nothing reached the private server";
    // Nine of the thirteen cases end in a 403, and only those emit the signal. Its first argument
    // is the target as the client asked for it, so index 5, the sixth case, gives the name
    // rebind.example and not the address behind it.
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 9; })) << refused.size();
    EXPECT_EQ(refused.first().at(0).toString(), upstream.hostPort());
    EXPECT_EQ(refused.at(5).at(0).toString(), QStringLiteral("rebind.example:443"));
}

TEST(EgressGuardTest, ForwardsOneRequestInOriginFormAndEndsTheConnectionWithIt)
{
    Upstream upstream;
    // The listed host and port are let through although they lie on the loopback, which the
    // default policy refuses in the test above.
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}));
    const QByteArray request = "GET http://" + upstream.hostPort().toLatin1()
        + "/path/page?q=1&r=%20 HTTP/1.1\r\nHost: " + upstream.hostPort().toLatin1()
        + "\r\nProxy-Connection: keep-alive\r\nProxy-Authorization: Basic c2VjcmV0\r\nAccept: */*\r\n\r\n";
    bool closed = false;
    // No `until` is given, so exchange() waits for the guard to close. That matters here, because
    // the upstream server leaves its own side open and `closed` can only become true through the
    // guard.
    const QByteArray answer = exchange(guard.port(), request, {}, &closed);
    // Upstream: the origin form, its own headers, and "close" for this hop.
    EXPECT_TRUE(upstream.received.startsWith("GET /path/page?q=1&r=%20 HTTP/1.1\r\n")) << upstream.received.toStdString();
    // The Host header must arrive unchanged, with its port, while the request line above it loses
    // scheme and host.
    EXPECT_TRUE(upstream.received.contains(QByteArray("Host: " + upstream.hostPort().toLatin1() + "\r\n")));
    EXPECT_TRUE(upstream.received.contains("Accept: */*\r\n"));
    EXPECT_TRUE(upstream.received.contains("Connection: close\r\n"));
    EXPECT_FALSE(upstream.received.contains("Proxy-")) << "the proxy's own headers stay with the proxy";
    // The client: the answer, told the connection ends, and the connection ended although the
    // upstream server kept its own open.
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Connection: close\r\n"));
    // The upstream reply says keep-alive in two headers, Connection and Keep-Alive, and neither
    // may reach the client.
    EXPECT_FALSE(answer.contains("keep-alive"));
    EXPECT_TRUE(answer.endsWith("\r\n\r\nhello"));
    EXPECT_TRUE(closed);

    // A request to the address without a path is sent for "/".
    upstream.received.clear();
    // The query follows the port directly, so "?x=1" has to become "/?x=1". The wait may end with
    // the body this time, since the close was already checked above.
    exchange(guard.port(), "GET http://" + upstream.hostPort().toLatin1() + "?x=1 HTTP/1.1\r\n\r\n", [](const QByteArray& a) { return a.endsWith("hello"); });
    EXPECT_TRUE(upstream.received.startsWith("GET /?x=1 HTTP/1.1\r\n")) << upstream.received.toStdString();
}

TEST(EgressGuardTest, TunnelsAnAllowedConnection)
{
    Upstream upstream;
    // Once the tunnel stands, the bytes are no longer HTTP for the guard, so the server simply
    // sends them back.
    upstream.echo = true;
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, guard.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("CONNECT " + upstream.hostPort().toLatin1() + " HTTP/1.1\r\nHost: " + upstream.hostPort().toLatin1() + "\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] { return (answer += socket.readAll()).contains("\r\n\r\n"); }));
    // Compared as a whole: nothing may follow the blank line, because the client would take it for
    // the first bytes from the far end.
    EXPECT_EQ(answer, "HTTP/1.1 200 Connection established\r\n\r\n");
    socket.write("ping through the tunnel");
    QByteArray echoed;
    // The echo may come in pieces, so they are joined until the text is complete. Equality also
    // shows that the tunnel adds nothing of its own.
    ASSERT_TRUE(waitUntil([&] { return (echoed += socket.readAll()) == "ping through the tunnel"; })) << echoed.toStdString();
}

} // namespace
} // namespace qn
