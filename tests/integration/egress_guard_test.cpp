// The web engine's egress guard over real sockets: what it refuses, and what it passes on as a
// plain proxy would.
#include "await_advancing.h"

#include "core/network/egress_guard.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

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
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray data = socket->readAll();
                    received += data;
                    if (echo)
                        socket->write(data);
                    else if (received.contains("\r\n\r\n"))
                        socket->write(answer);
                });
            }
        });
    }
    [[nodiscard]] quint16 port() const { return server.serverPort(); }
    [[nodiscard]] QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    QTcpServer server;
    QByteArray received;
    bool echo = false;
    QByteArray answer = "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=60\r\nContent-Length: 5\r\n\r\nhello";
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

// The guard's clock, moved on by hand.
struct GuardTime {
    std::shared_ptr<std::atomic<qint64>> ms = std::make_shared<std::atomic<qint64>>(0);
    [[nodiscard]] EgressGuard::SteadyClock clock() const
    {
        return [ms = ms] { return ms->load(); };
    }
    void advance(std::chrono::milliseconds by) const { *ms += by.count(); }
};

// Lets the guard's time pass `step` each turn until `socket` has an answer head or is closed: the
// answer so far, and how much time passed.
std::pair<QByteArray, qint64> answerAsTimePasses(const GuardTime& time, QTcpSocket& socket, std::chrono::milliseconds step)
{
    QByteArray answer;
    qint64 waited = 0;
    EXPECT_TRUE(waitUntil([&] {
        time.advance(step);
        waited += step.count();
        return (answer += socket.readAll()).contains("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    }));
    return {answer, waited};
}

// Limits looked at every few milliseconds of real time, on the test's clock.
EgressGuard::Limits checkedOften()
{
    EgressGuard::Limits limits;
    limits.checkEvery = std::chrono::milliseconds(5);
    return limits;
}

// A client connected to the guard, its tunnel to `hostPort` established.
std::unique_ptr<QTcpSocket> tunnelTo(quint16 guardPort, const QByteArray& hostPort)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, guardPort);
    EXPECT_TRUE(socket->waitForConnected(5000));
    socket->write("CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort + "\r\n\r\n");
    QByteArray answer;
    EXPECT_TRUE(waitUntil([&] { return (answer += socket->readAll()).contains("\r\n\r\n"); })) << answer.toStdString();
    EXPECT_EQ(answer, "HTTP/1.1 200 Connection established\r\n\r\n");
    return socket;
}

QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(i % 251);
    return data;
}

// Waits until `progress` stays the same for a while: the sender is held up.
qint64 whenStalled(const std::function<qint64()>& progress)
{
    qint64 last = -1;
    int still = 0;
    waitUntil(
        [&] {
            const qint64 now = progress();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 20; // 20 turns of 25 ms without a byte more
        },
        20000);
    return last;
}

// A reader that takes nothing, on either side: what the guard holds for it stays about a mebibyte,
// the sender is held up, and once the reader reads, everything arrives whole.
TEST(EgressGuardTest, AStoppedGuardHasJoinedItsThreadEndedItsTunnelsAndTakesNoSettings)
{
    Upstream upstream;
    upstream.echo = true;
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}));
    const std::unique_ptr<QTcpSocket> socket = tunnelTo(guard.port(), upstream.hostPort().toLatin1());
    ASSERT_TRUE(guard.isRunning());

    guard.stop();
    EXPECT_FALSE(guard.isRunning()) << "quit and joined";
    EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; })) << "its tunnel ended with it";
    guard.setPolicy(AddressPolicy(QStringList{})); // returns at once: nothing left to take it
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, guard.port());
    EXPECT_FALSE(late.waitForConnected(1000) && late.waitForReadyRead(500)) << "nothing is served after";
}

TEST(EgressGuardTest, ASideThatDoesNotReadHoldsUpTheOtherInsteadOfFillingMemory)
{
    constexpr qsizetype kSent = 64 * 1024 * 1024;
    constexpr qint64 kHeld = 1024 * 1024 + 2 * 64 * 1024; // the limit, and a read ahead on each side
    const QByteArray data = pattern(kSent);
    for (const bool clientReads : {false, true}) {
        SCOPED_TRACE(clientReads ? "a server that does not read (a large upload)" : "a client that does not read (a large download)");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        EgressGuard guard(AddressPolicy(QStringList{QStringLiteral("127.0.0.1:%1").arg(server.serverPort())}));
        const std::unique_ptr<QTcpSocket> client = tunnelTo(guard.port(), "127.0.0.1:" + QByteArray::number(server.serverPort()));
        ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
        QTcpSocket* upstream = server.nextPendingConnection();
        QTcpSocket* sender = clientReads ? client.get() : upstream;
        QTcpSocket* reader = clientReads ? upstream : client.get();
        reader->setReadBufferSize(64 * 1024); // and never read: the system's buffers fill, then the guard's
        sender->write(data);
        const qint64 unsent = whenStalled([&] { return sender->bytesToWrite(); });
        // The system's buffers of four sockets on the way hold some MiB; the guard itself about one.
        EXPECT_GT(unsent, kSent / 2) << "the sender was held up";
        EXPECT_LE(guard.mostQueuedSoFar(), kHeld);
        reader->setReadBufferSize(0);
        QByteArray received;
        ASSERT_TRUE(waitUntil([&] { return (received += reader->readAll()).size() >= kSent; }, 30000)) << received.size();
        EXPECT_TRUE(received == data) << "everything arrived, in order";
        EXPECT_LE(guard.mostQueuedSoFar(), kHeld);
    }
}

// A black hole: a listening socket whose queue is full drops every further connection attempt
// unanswered, as a firewall that drops packets would.
class BlackHole {
public:
    BlackHole(const char* address, quint16 port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << "bind " << address;
        EXPECT_EQ(::listen(m_listener, 0), 0);
        // Its queue (of one) taken by a connection never accepted.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(m_filler, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    }
    ~BlackHole()
    {
        ::close(m_filler);
        ::close(m_listener);
    }

private:
    int m_listener = -1;
    int m_filler = -1;
};

TEST(EgressGuardTest, AnAddressThatDoesNotAnswerGivesWayToTheNextOneOfTheName)
{
    Upstream upstream;
    upstream.echo = true;
    const BlackHole hole("127.0.0.2", upstream.port());
    const QString name = QStringLiteral("dual.example");
    GuardTime time;
    EgressGuard guard(AddressPolicy(QStringList{name + QLatin1Char(':') + QString::number(upstream.port())}),
                      fakeNames({{name, {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.1"))}}}), checkedOften(),
                      time.clock());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, guard.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("CONNECT dual.example:" + QByteArray::number(upstream.port()) + " HTTP/1.1\r\n\r\n");
    // The guard's time passes half a second each turn: the first address has its few seconds.
    const auto [answer, waited] = answerAsTimePasses(time, socket, std::chrono::milliseconds(500));
    EXPECT_EQ(answer, "HTTP/1.1 200 Connection established\r\n\r\n");
    EXPECT_GE(waited, EgressGuard::Limits().connectAttempt.count()) << "the first address had its time";
    socket.write("through the second address");
    QByteArray echoed;
    ASSERT_TRUE(waitUntil([&] { return (echoed += socket.readAll()) == "through the second address"; })) << echoed.toStdString();
}

// A name none of whose addresses answers: each address has its few seconds, the whole attempt its
// limit, then the client is answered 504; what it sends meanwhile is not read (it waits in the
// system's buffers, and the client is held up), and nothing reaches a server.
TEST(EgressGuardTest, AServerThatNeverAnswersIsGivenUpInTimeAndTheClientWaitsMeanwhile)
{
    Upstream upstream;
    const BlackHole first("127.0.0.2", upstream.port());
    const BlackHole second("127.0.0.3", upstream.port());
    const QString name = QStringLiteral("silent.example");
    GuardTime time;
    EgressGuard::Limits limits = checkedOften();
    limits.connectLimit = std::chrono::seconds(8);
    EgressGuard guard(AddressPolicy(QStringList{name + QLatin1Char(':') + QString::number(upstream.port())}),
                      fakeNames({{name, {QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress(QStringLiteral("127.0.0.3"))}}}), limits,
                      time.clock());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, guard.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    constexpr qsizetype kSent = 32 * 1024 * 1024;
    socket.write("CONNECT silent.example:" + QByteArray::number(upstream.port()) + " HTTP/1.1\r\n\r\n" + pattern(kSent));
    EXPECT_GT(whenStalled([&] { return socket.bytesToWrite(); }), kSent / 2) << "the guard reads nothing while it connects";
    const auto [answer, waited] = answerAsTimePasses(time, socket, std::chrono::milliseconds(250));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 504 Gateway Timeout\r\n")) << answer.left(200).toStdString() << " / " << socket.errorString().toStdString();
    EXPECT_GE(waited, limits.connectLimit.count()) << "the attempt had its time";
    EXPECT_LE(guard.mostQueuedSoFar(), 1024) << "what it holds for the client is its answer alone";
    EXPECT_TRUE(upstream.received.isEmpty());
}

// A tunnel that carries nothing either way for the idle limit ends, at both sides; one that
// carries something is kept.
TEST(EgressGuardTest, ATunnelThatCarriesNothingForTheIdleLimitEnds)
{
    Upstream upstream;
    upstream.echo = true;
    GuardTime time;
    EgressGuard::Limits limits = checkedOften();
    limits.idleLimit = std::chrono::seconds(60);
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}), {}, limits, time.clock());
    const std::unique_ptr<QTcpSocket> client = tunnelTo(guard.port(), upstream.hostPort().toLatin1());
    ASSERT_TRUE(waitUntil([&] { return upstream.server.findChildren<QTcpSocket*>().size() == 1; }));
    QTcpSocket* server = upstream.server.findChildren<QTcpSocket*>().first();
    for (int minute = 0; minute < 3; ++minute) {
        time.advance(std::chrono::seconds(50));
        waitUntil([] { return false; }, 50); // the guard looks at its clock
        client->write("still here");
        QByteArray echoed;
        ASSERT_TRUE(waitUntil([&] { return (echoed += client->readAll()) == "still here"; })) << "after " << minute << " turns";
    }
    time.advance(std::chrono::seconds(61));
    EXPECT_TRUE(waitUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return server->state() == QAbstractSocket::UnconnectedState; }));
}

TEST(EgressGuardTest, ARequestHeadMustBeCompleteInTimeHoweverItTrickles)
{
    Upstream upstream;
    GuardTime time;
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}), {}, checkedOften(), time.clock());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, guard.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // A byte a second: every one of them on time, the head never.
    const QByteArray head = "GET http://" + upstream.hostPort().toLatin1() + "/ HTTP/1.1\r\nX-Padding: " + QByteArray(200, 'a') + "\r\n\r\n";
    QByteArray answer;
    qsizetype sent = 0;
    waitUntil([&] {
        if (sent < head.size())
            socket.write(head.mid(sent++, 1));
        time.advance(std::chrono::seconds(1));
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 408 Request Timeout\r\n")) << answer.toStdString();
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_LE(sent, 35) << "ended at its time, not when the head was all there";
    EXPECT_TRUE(upstream.received.isEmpty());
}

// A head may be so long with its empty line, and no longer: a request's is answered 431, a server's
// answer's 502, also when its end comes in the same piece as the bytes beyond the limit.
TEST(EgressGuardTest, AHeadLongerThanTheLimitIsRefusedOnEitherSide)
{
    constexpr qsizetype kMost = 1024;
    // A head that starts with `start` and is `size` bytes long.
    const auto head = [](const QByteArray& start, qsizetype size) -> QByteArray {
        const QByteArray padding = "X-Padding: ";
        return start + padding + QByteArray(size - start.size() - padding.size() - 4, 'a') + "\r\n\r\n";
    };
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n";
    struct Case {
        const char* what;
        qsizetype requestSize;
        qsizetype answerSize;
        QByteArray status;
    };
    const Case cases[] = {
        {"both at the limit", kMost, kMost, "200"},
        {"a request head a byte longer", kMost + 1, 100, "431"},
        {"a request head far longer", 16 * kMost, 100, "431"},
        {"an answer head a byte longer", 100, kMost + 1, "502"},
        {"an answer head far longer", 100, 16 * kMost, "502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Upstream upstream;
        upstream.answer = head(answer, c.answerSize) + "hello";
        EgressGuard::Limits limits;
        limits.mostHeadBytes = kMost;
        EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}), {}, limits);
        const QByteArray request = head("GET http://" + upstream.hostPort().toLatin1() + "/ HTTP/1.1\r\n", c.requestSize);
        const QByteArray got = exchange(guard.port(), request);
        EXPECT_TRUE(got.startsWith(QByteArray("HTTP/1.1 " + c.status + ' '))) << got.left(200).toStdString();
        EXPECT_EQ(got.endsWith("\r\n\r\nhello"), c.status == "200");
        EXPECT_EQ(upstream.received.isEmpty(), c.status == "431") << "a refused request never reaches the server";
    }
}

TEST(EgressGuardTest, OnlySoManyConnectionsAreServedAndTheNextOneWhenOneEnds)
{
    Upstream upstream;
    EgressGuard::Limits limits;
    limits.mostConnections = 4;
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}), {}, limits);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 6; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, guard.port());
        ASSERT_TRUE(client->waitForConnected(5000)); // by the system, whether served or not
        waitUntil([&] { return guard.openConnections() > i; }, 300);
        clients.push_back(std::move(client));
    }
    EXPECT_EQ(guard.openConnections(), 4);
    // The sixth asks; it is answered once a connection ends.
    clients[5]->write("GET http://" + upstream.hostPort().toLatin1() + "/ HTTP/1.1\r\n\r\n");
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(clients[5]->readAll().isEmpty());
    clients[0]->abort();
    clients[1]->abort();
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] { return (answer += clients[5]->readAll()).endsWith("hello"); })) << answer.toStdString();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_LE(guard.openConnections(), 4);
}

// Another program asks the guard to reach the upstream server: as this user, and as another one.
TEST(EgressGuardTest, OnlyThisProcessIsServed)
{
    Upstream upstream;
    upstream.echo = true;
    EgressGuard guard(AddressPolicy(QStringList{upstream.hostPort()}));
    QSignalSpy refused(&guard, &EgressGuard::refusedProgram);
    const QString ask = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; printf 'CONNECT %2 HTTP/1.1\\r\\n\\r\\nhello' >&3; cat <&3")
                            .arg(guard.port())
                            .arg(upstream.hostPort());
    struct Program {
        const char* who;
        QStringList command;
        qint64 uid;
    };
    std::vector<Program> programs{{"this user", {QStringLiteral("bash"), QStringLiteral("-c"), ask}, static_cast<qint64>(::geteuid())}};
    if (::geteuid() == 0) {
        programs.push_back({"another user",
                            {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                             QStringLiteral("bash"), QStringLiteral("-c"), ask},
                            65534});
    }
    for (const Program& program : programs) {
        SCOPED_TRACE(program.who);
        QProcess process;
        process.start(program.command.first(), program.command.mid(1));
        ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray()) << "no answer at all";
        ASSERT_TRUE(waitUntil([&] { return !refused.isEmpty(); }));
        EXPECT_EQ(refused.takeFirst().at(0).toLongLong(), program.uid);
    }
    EXPECT_TRUE(upstream.received.isEmpty()) << "nothing reached the server";
    EXPECT_EQ(::geteuid() == 0, programs.size() == 2) << "another user is tried wherever the test may become one";
    // This process itself is served.
    const std::unique_ptr<QTcpSocket> own = tunnelTo(guard.port(), upstream.hostPort().toLatin1());
    own->write("hello");
    QByteArray echoed;
    EXPECT_TRUE(waitUntil([&] { return (echoed += own->readAll()) == "hello"; }));
}

} // namespace
} // namespace qn
