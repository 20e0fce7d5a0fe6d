// The headless node's supervision pieces on their own: the notify socket protocol against a fake
// service manager socket, the metrics endpoint's answers, the status socket, and what the node's
// metrics count.

#include "core/async/virtual_clock.h"
#include "core/supervision/metrics_server.h"
#include "core/supervision/service_notifier.h"
#include "core/supervision/status_socket.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/node_metrics.h"
#include "feature/node/node_report.h"
#include "feature/node/scrap_job.h"
#include "node_commands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qn {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// A service manager's notify socket: a datagram socket bound at a path or an abstract name.
class FakeNotifySocket {
public:
    // Non-blocking, so that messages() can drain the socket and come back once it is empty instead
    // of hanging the test.
    explicit FakeNotifySocket(const QByteArray& address)
        : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // No terminator is copied; for a path the zero-filled struct supplies it.
        std::memcpy(where.sun_path, address.constData(), static_cast<size_t>(address.size()));
        // On Linux a name whose first byte is NUL lives in the abstract namespace, outside the
        // file system. The '@' is how such a name is written in NOTIFY_SOCKET, so it is swapped
        // for that NUL and the length stays the same.
        if (address.startsWith('@'))
            where.sun_path[0] = '\0';
        // The length covers exactly the bytes of the address. For an abstract name each byte
        // counted is part of the name, so binding with sizeof where would add trailing NULs and
        // give a name that a sender using the short one cannot reach.
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&where), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size())) == 0;
    }
    // Closing does not unlink a path; the file of a path socket goes with the test's temporary
    // folder.
    ~FakeNotifySocket() { ::close(m_fd); }
    [[nodiscard]] bool bound() const { return m_bound; }
    // The messages that came, in order.
    QList<QByteArray> messages()
    {
        QList<QByteArray> out;
        char buffer[4096];
        // A datagram socket hands over one whole message per recv, so each list entry is one send.
        // With nothing queued recv returns -1 and the loop ends.
        for (ssize_t n; (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            out.append(QByteArray(buffer, static_cast<qsizetype>(n)));
        return out;
    }

private:
    int m_fd;
    // A constructor cannot return the outcome of bind, so it is kept for the test to assert
    // through bound() before it sends anything.
    bool m_bound = false;
};

// One thread plays both sides: the kernel queues the datagrams on the bound socket, so the
// notifier can send all four before the fake manager reads the first.
TEST(ServiceNotifierTest, SpeaksTheNotifyProtocolOnAPathAndOnAnAbstractName)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/notify"));
    // Abstract names have no folder to keep them apart, so the process id stops two test runs on
    // one machine from claiming the same name.
    const QByteArray abstract = "@quenlo-test-" + QByteArray::number(::getpid());
    for (const QByteArray& address : {path, abstract}) {
        FakeNotifySocket manager(address);
        ASSERT_TRUE(manager.bound()) << address.constData();
        const ServiceNotifier notifier(address, std::nullopt);
        EXPECT_TRUE(notifier.enabled());
        EXPECT_TRUE(notifier.ready());
        // In the notify protocol a newline separates assignments, so a raw one would cut the
        // status short and turn "412 sent today" into a field of its own. It has to arrive as a
        // space.
        EXPECT_TRUE(notifier.status(QStringLiteral("On, 3 jobs running,\n412 sent today")));
        EXPECT_TRUE(notifier.watchdog());
        EXPECT_TRUE(notifier.stopping());
        EXPECT_EQ(manager.messages(),
                  (QList<QByteArray>{"READY=1", "STATUS=On, 3 jobs running, 412 sent today", "WATCHDOG=1", "STOPPING=1"}))
            << address.constData();
    }
}

TEST(ServiceNotifierTest, WithoutAUsableSocketEveryMessageIsANoOp)
{
    QTemporaryDir dir;
    const QByteArray nobody = QFile::encodeName(dir.path() + QStringLiteral("/nobody-listens"));
    // In turn: no address, a path that is not absolute, an abstract name with nothing after the
    // '@', a well-formed path with no socket behind it, and 200 bytes, more than sun_path can
    // hold. Each must make ready() return false rather than throw or block.
    for (const QByteArray& address : {QByteArray(), QByteArray("relative/notify"), QByteArray("@"), nobody, QByteArray(200, '/')}) {
        const ServiceNotifier notifier(address, std::nullopt);
        EXPECT_FALSE(notifier.ready()) << address.constData();
    }
    EXPECT_FALSE(ServiceNotifier().enabled());
}

TEST(ServiceNotifierTest, TakesItsSettingsFromTheEnvironmentAndLeavesNoneForHelperProcesses)
{
    // One environment and the interval that must come out of it. WATCHDOG_USEC is in microseconds,
    // so "4000000" is 4 s; a null watchdogUsec or an empty watchdogPid means the variable is
    // unset.
    struct Case {
        const char* watchdogUsec;
        QByteArray watchdogPid;
        std::optional<std::chrono::microseconds> expected;
    };
    const QByteArray self = QByteArray::number(::getpid());
    const Case cases[] = {
        {"4000000", self, 4s},
        {"4000000", {}, 4s},                 // no pid: meant for this process
        {"4000000", "1", std::nullopt},      // meant for another process
        {"0", self, std::nullopt},           // off
        {"soon", self, std::nullopt},        // not a number
        {nullptr, {}, std::nullopt},         // not watched
    };
    for (const Case& c : cases) {
        qputenv("NOTIFY_SOCKET", "/run/user/1000/systemd/notify");
        // Both variables are set or cleared for each case, so no case depends on what the one
        // before it left behind.
        c.watchdogUsec ? qputenv("WATCHDOG_USEC", c.watchdogUsec) : qunsetenv("WATCHDOG_USEC");
        c.watchdogPid.isEmpty() ? qunsetenv("WATCHDOG_PID") : qputenv("WATCHDOG_PID", c.watchdogPid);
        const ServiceNotifier notifier = ServiceNotifier::fromEnvironment();
        EXPECT_TRUE(notifier.enabled());
        EXPECT_EQ(notifier.watchdogInterval(), c.expected) << (c.watchdogUsec ? c.watchdogUsec : "unset");
        // Reading the settings also removes them. Otherwise a helper process started later would
        // inherit them and could speak to the service manager in the node's place.
        for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
            EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
    }
    // The last pass of the loop consumed NOTIFY_SOCKET, so a second read finds nothing and yields
    // a disabled notifier.
    EXPECT_FALSE(ServiceNotifier::fromEnvironment().enabled());
}

QByteArray statusOf(const QByteArray& answer) { return answer.left(answer.indexOf("\r\n")); }

// Goes through the pure functions without a network: respond() answers a head taken as complete,
// while answerFor() first decides whether the bytes so far deserve an answer at all.
TEST(MetricsServerTest, AnswersOnlyAGetOfTheMetricsPath)
{
    const MetricsServer::Provider provider = [] { return QByteArray("quenlo_node_up 1\n"); };
    struct Case {
        QByteArray head;
        QByteArray status;
    };
    // A query string is ignored and HEAD is accepted like GET. The path is compared as it was
    // sent, so "/metrics/../etc" is simply another path and gets 404. A target that does not start
    // with a slash, a missing version and a version other than 1.0 or 1.1 are malformed and get
    // 400.
    const Case cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /metrics?name=x HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"POST /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /metrics/../etc HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET http://example.org/metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/1.1x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/1.2\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", "HTTP/1.1 400 Bad Request"},
        {"", "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusOf(MetricsServer::respond(c.head, provider)), c.status) << c.head.toStdString();
    const QByteArray get = MetricsServer::respond("GET /metrics HTTP/1.1\r\n\r\n", provider);
    EXPECT_TRUE(get.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
    // "quenlo_node_up 1" is 16 characters and the newline makes 17.
    EXPECT_TRUE(get.contains("Content-Length: 17\r\n"));
    EXPECT_TRUE(get.endsWith("\r\n\r\nquenlo_node_up 1\n"));
    // HEAD announces the length GET would have, 17, yet ends at the blank line with no body after
    // it.
    EXPECT_TRUE(MetricsServer::respond("HEAD /metrics HTTP/1.1\r\n\r\n", provider).endsWith("Content-Length: 17\r\nConnection: close\r\n\r\n"));

    // What has arrived so far: nothing to answer before the head's end, the head alone answered.
    EXPECT_EQ(MetricsServer::answerFor("GET /metrics HTTP/1.1\r\n", provider), std::nullopt);
    // The bound is inclusive: exactly kMaxHead bytes without an end may still be completed, so
    // there is no answer yet. One byte more and the answer is 431.
    EXPECT_EQ(MetricsServer::answerFor(QByteArray(MetricsServer::kMaxHead, 'a'), provider), std::nullopt);
    EXPECT_EQ(statusOf(MetricsServer::answerFor(QByteArray(MetricsServer::kMaxHead + 1, 'a'), provider).value()), "HTTP/1.1 431 Request Header Fields Too Large");
    // A second request behind the first is ignored. The answer is byte for byte the one for the
    // GET alone, with no trace of the POST.
    EXPECT_EQ(MetricsServer::answerFor("GET /metrics HTTP/1.1\r\n\r\nPOST / HTTP/1.1\r\n\r\n", provider), get);
    // A head whose end comes only after the bound is refused, however it ends.
    const QByteArray late = "GET /metrics HTTP/1.1\r\nX: " + QByteArray(MetricsServer::kMaxHead, 'a') + "\r\n\r\n";
    EXPECT_EQ(statusOf(MetricsServer::answerFor(late, provider).value()), "HTTP/1.1 431 Request Header Fields Too Large");
}

// Runs `work` on a thread of its own while this thread's event loop serves (the clients block).
template <typename Work>
auto onThread(Work work)
{
    // Made before the thread runs, so the type `work` returns must be default constructible.
    decltype(work()) result{};
    // `work` and `result` are captured by reference; the join below keeps them alive until the
    // thread is done with them.
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    thread->start();
    (void)QTest::qWaitFor([&] { return thread->isFinished(); }, 10000);
    // The thread must be joined before `result` is read or the QThread is destroyed, also when the
    // loop above gave up after 10 s.
    thread->wait();
    return result;
}

// Sends `pieces` to the server, a moment apart, and reads until it closes the connection.
QByteArray exchange(quint16 port, const QList<QByteArray>& pieces)
{
    // The blocking client calls run on the worker, while the server under test lives on the
    // calling thread and is served by the event loop inside onThread.
    return onThread([&] {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        // The text ends up in the comparison at the call site, so a failed connect shows there as
        // itself and not as an empty answer.
        if (!socket.waitForConnected(2000))
            return QByteArray("no connection");
        for (const QByteArray& piece : pieces) {
            socket.write(piece);
            socket.waitForBytesWritten(1000);
            // Gives the server time to read each piece by itself; written back to back, TCP could
            // deliver them as one.
            QThread::msleep(50);
        }
        QByteArray answer;
        // The wait fails when the connection closes or when 3 s pass without new data, and either
        // ends the loop. The read after it takes what came in with the close.
        while (socket.waitForReadyRead(3000))
            answer += socket.readAll();
        answer += socket.readAll();
        return answer;
    });
}

TEST(MetricsServerTest, ServesOnTheLoopbackAndBoundsWhatAPeerMaySend)
{
    // Counts the calls of the provider. The number also appears in the body, so a test can tell
    // which scrape an answer came from.
    int scrapes = 0;
    // Port 0 lets the system pick a free port; port() must then report the real one, which the
    // exchanges below connect to.
    MetricsServer server(0, [&]() -> QByteArray { return QByteArray("quenlo_node_scrapes ") + QByteArray::number(++scrapes) + '\n'; });
    ASSERT_TRUE(server.listen());
    ASSERT_NE(server.port(), 0);
    // A head that arrives in pieces.
    const QByteArray first = exchange(server.port(), {"GET /metr", "ics HTTP/1.1\r\n", "\r\n"});
    EXPECT_TRUE(first.startsWith("HTTP/1.1 200 OK") && first.endsWith("quenlo_node_scrapes 1\n")) << first.toStdString();
    EXPECT_TRUE(exchange(server.port(), {"GET /metrics HTTP/1.1\r\n\r\n"}).endsWith("quenlo_node_scrapes 2\n"));
    // A head without an end, larger than the bound: refused, and the provider is not asked.
    EXPECT_TRUE(exchange(server.port(), {"GET /metrics HTTP/1.1\r\nX: " + QByteArray(MetricsServer::kMaxHead, 'a')}).startsWith("HTTP/1.1 431"));
    // A peer that never ends its head is let go.
    EXPECT_EQ(exchange(server.port(), {"GET /metrics HTTP/1.1\r\n"}), QByteArray());
    // Just the two complete requests reached the provider; the oversized head and the unfinished
    // one did not.
    EXPECT_EQ(scrapes, 2);
    // A second server cannot take the same port.
    MetricsServer other(server.port(), [] { return QByteArray(); });
    const auto taken = other.listen();
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().contains(QStringLiteral("for metrics"))) << taken.error().toStdString();
}

TEST(StatusSocketTest, AnswersKnownRequestsOnceAndRefusesTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/node.sock");
    // What the handler was asked, to prove below that an unknown request is turned away before it
    // gets there.
    QStringList asked;
    StatusServer server(path, [&](const QString& request) {
        asked << request;
        return Json{{"status", "On"}, {"request", request.toStdString()}};
    });
    ASSERT_TRUE(server.listen());
    const auto askFromThread = [&](const QString& request) {
        // onThread default-constructs its result first. The optional makes that possible whatever
        // type ask() returns, and value() takes the wrapper off again.
        return onThread([&] { return std::optional(StatusSocket::ask(path, request, 3s)); }).value();
    };
    const auto status = askFromThread(QStringLiteral("status"));
    ASSERT_TRUE(status) << status.error().toStdString();
    EXPECT_EQ((*status)["request"], "status");
    const auto unknown = askFromThread(QStringLiteral("shutdown now"));
    // A refused request is still a successful exchange: ask() returns an object and the refusal is
    // its "error" member. An error of ask() itself means that no usable answer came.
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->contains("error"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("status")});

    // A request line longer than the bound is cut off without an answer.
    QLocalSocket flood;
    flood.connectToServer(path);
    ASSERT_TRUE(flood.waitForConnected(2000));
    flood.write(QByteArray(4096, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(flood.readAll(), QByteArray());

    // A second node of the same data folder cannot take the socket while this one answers.
    StatusServer second(path, [](const QString&) { return Json::object(); });
    // The first server is still alive and answering here, which is what makes this a refusal. A
    // socket file with nobody behind it is replaced instead, as a later test shows.
    const auto refused = second.listen();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(QStringLiteral("another node"))) << refused.error().toStdString();
}

TEST(StatusSocketTest, ARequestIsOneShortLineAndEveryAnswerIsOneJsonLine)
{
    using State = StatusSocket::Request::State;
    // Bytes received so far and what readRequest() must make of them; the name stays empty unless
    // the state is complete.
    struct Case {
        QByteArray received;
        State state;
        QString name;
    };
    // The limit is 64 bytes before the line end. "status" and 58 spaces make 64, so that line is
    // complete. "drain", 60 spaces and an x make 66 and are too long, and must not be trimmed to a
    // valid "drain". 64 bytes without a line end are incomplete, since the next byte may be the
    // newline; 65 can no longer fit. Spaces and a carriage return around the name are dropped, and
    // so is anything after the first newline.
    const Case cases[] = {
        {"", State::incomplete, {}},
        {"stat", State::incomplete, {}},
        {"status\n", State::complete, QStringLiteral("status")},
        {"  drain \r\n", State::complete, QStringLiteral("drain")},
        {"status\nmore", State::complete, QStringLiteral("status")},
        {"\n", State::complete, {}},
        {"status" + QByteArray(58, ' ') + '\n', State::complete, QStringLiteral("status")}, // 64 bytes before the line end
        {"drain" + QByteArray(60, ' ') + "x\n", State::tooLong, {}},                        // not "drain", cut off at 64
        {QByteArray(65, 'x'), State::tooLong, {}},
        {QByteArray(64, 'x'), State::incomplete, {}},
    };
    for (const Case& c : cases) {
        const StatusSocket::Request request = StatusSocket::readRequest(c.received);
        EXPECT_EQ(request.state, c.state) << c.received.toStdString();
        EXPECT_EQ(request.name, c.name) << c.received.toStdString();
    }

    // A handler's error whose message is not UTF-8 is still an answer.
    const StatusServer::Handler failing = [](const QString&) -> Json { throw std::runtime_error("bad \xff\xfe bytes"); };
    const auto failed = StatusSocket::readAnswer(StatusServer::answer(QStringLiteral("status"), failing));
    ASSERT_TRUE(failed) << failed.error().toStdString();
    EXPECT_EQ((*failed)["error"], "bad \uFFFD\uFFFD bytes");

    // The line end marks an answer as whole. Without it even well-formed JSON is refused, as the
    // connection may have broken off early.
    const auto none = StatusSocket::readAnswer("{\"ready\": true}");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), QStringLiteral("no line end"));
    EXPECT_EQ(StatusSocket::readAnswer("[1]\n").error(), QStringLiteral("not a JSON object"));
    EXPECT_EQ(StatusSocket::readAnswer("{\n").error(), QStringLiteral("not JSON"));
}

TEST(StatusSocketTest, TheCommandsReadAnyStatusWithoutFailing)
{
    // Nearly everything has the wrong type: text for "ready", a number for "today", an array for
    // "jobs", an object for "status"; the pid and the rest are absent.
    const Json odd = Json::parse(R"({"ready": "yes", "today": 3, "jobs": [1, 2], "status": {"a": 1}, "version": "4.0.6"})");
    EXPECT_FALSE(statusIsReady(odd));
    // Fields that are missing or cannot be read are printed as "none", while a status that is not
    // text is shown as its JSON.
    EXPECT_EQ(describeStatus(odd),
              "Quenlo Network node 4.0.6 (pid none)\n"
              "  status:     {\"a\":1}\n"
              "  channel:    none\n"
              "  principal:  none\n"
              "  jobs:       none running, none results waiting for the channel\n"
              "  today:      none sent, none failed, none declined\n"
              "  reconnects: none\n"
              "  last error: none\n");
    const Json ready = Json::parse(R"({"ready": true, "channel": "registered", "jobs": {"running": 1, "waitingForChannel": 0}})");
    EXPECT_TRUE(statusIsReady(ready));
    EXPECT_NE(describeStatus(ready).find("  channel:    registered (ready)\n"), std::string::npos);
    EXPECT_NE(describeStatus(ready).find("  jobs:       1 running, 0 results waiting for the channel\n"), std::string::npos);
    // Ready means the JSON boolean true; neither the number 1 here nor the text "yes" above
    // counts.
    EXPECT_FALSE(statusIsReady(Json::parse(R"({"ready": 1})")));
}

TEST(StatusSocketTest, ASocketLeftByANodeThatIsGoneIsReplacedAndNoNodeIsAClearError)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/node.sock");
    // Nothing exists at the path yet, so this is the plain case of a node that was never started.
    const auto none = StatusSocket::ask(path, QStringLiteral("status"), 1s);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().contains(QStringLiteral("no node answers"))) << none.error().toStdString();
    {
        // A socket file nobody listens on (a node that was killed).
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(where.sun_path, native.constData(), static_cast<size_t>(native.size()));
        // sizeof where is fine for a path, unlike for an abstract name: the kernel reads a path up
        // to its first NUL.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ::close(fd);
    }
    // Closing a bound socket leaves its file behind, and the rest of the test rests on that:
    // connecting to the leftover must fail, and listen() must take the path over.
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(StatusSocket::ask(path, QStringLiteral("status"), 1s));
    StatusServer server(path, [](const QString&) { return Json::object(); });
    EXPECT_TRUE(server.listen());
}

TEST(StatusSocketTest, EachDataFolderHasASocketOfItsOwnInTheRuntimeFolder)
{
    // The two folders differ in one middle segment only and share their last name, so a socket
    // name built from the last segment alone would collide.
    const QString a = StatusSocket::pathFor(QStringLiteral("/home/u/.local/share/quenlonetwork-nodes/alpha/quenlonetwork"));
    const QString b = StatusSocket::pathFor(QStringLiteral("/home/u/.local/share/quenlonetwork-nodes/beta/quenlonetwork"));
    EXPECT_NE(a, b);
    // A trailing slash names the same folder. If it changed the socket path, a command could miss
    // the node it is meant for.
    EXPECT_EQ(a, StatusSocket::pathFor(QStringLiteral("/home/u/.local/share/quenlonetwork-nodes/alpha/quenlonetwork/")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".sock")));
    // sun_path holds 108 bytes on Linux, terminator included. The size is taken after encoding
    // because bytes count there, not characters.
    EXPECT_LT(QFile::encodeName(a).size(), 100) << "a socket path has little room";
}

class NodeMetricsTest : public ::testing::Test {
protected:
    // The clock is process-wide, so the one it replaces is kept and put back in TearDown;
    // otherwise later tests in this binary would run on a clock that stands still.
    void SetUp() override { m_previous = Clock::install(clock); }
    void TearDown() override { Clock::install(m_previous); }

    // The id is part of the address as well, so the exposition can be searched for leaks of either
    // one.
    static ScrapJob job(const QString& id, const QString& type)
    {
        ScrapJob j;
        j.jobId = id;
        j.type = type;
        j.url = QStringLiteral("https://x.com/") + id;
        return j;
    }
    // The value of one sample line of the exposition ("name{labels}"), or -1.
    static double sample(const QByteArray& exposition, const QByteArray& series)
    {
        for (const QByteArray& line : exposition.split('\n'))
            if (line.startsWith(QByteArray(series + ' ')))
                return line.mid(series.size() + 1).toDouble();
        return -1;
    }

    // One minute before local midnight, so that a step of 61 s crosses into the next day.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(QDateTime(QDate(2026, 5, 4), QTime(23, 59, 0)));
    // Constructed with the fixture, before SetUp() installs the virtual clock, which therefore
    // governs the calls the tests make. The memory figures are fixed: the 150 MiB and the 3 come
    // back as the renderer's bytes and processes.
    NodeMetrics metrics{QStringLiteral("4.0.6"), [] { return ProcessMemory{41 << 20, 150 << 20, 3}; }};

private:
    std::shared_ptr<Clock> m_previous;
};

// All three jobs start at 0 s. b is scraped at 4 s and sent at 44 s; a ends at 44 s; c never ends.
TEST_F(NodeMetricsTest, CountsEachJobOnceByKindAndOutcomeAndTimesItToItsFirstEnd)
{
    metrics.jobStarted(job(QStringLiteral("a"), QStringLiteral("TWITTER_PROFILE")));
    metrics.jobStarted(job(QStringLiteral("b"), QStringLiteral("HTML")));
    metrics.jobStarted(job(QStringLiteral("c"), QStringLiteral("TWITTER_POST")));
    clock->advance(4s);
    // b's result waits for the channel, then goes out: one job sent, timed to its scrape.
    metrics.jobEnded(QStringLiteral("b"), ActivityOutcome::waiting, {});
    clock->advance(40s);
    metrics.jobEnded(QStringLiteral("b"), ActivityOutcome::sent, {});
    metrics.jobEnded(QStringLiteral("a"), ActivityOutcome::loginWall, QStringLiteral("X showed its login wall"));
    metrics.jobEnded(QStringLiteral("a"), ActivityOutcome::stopped, {}); // a stop after its end counts no more
    // An end without a start has no kind to be counted under and must leave the totals alone.
    metrics.jobEnded(QStringLiteral("never-started"), ActivityOutcome::sent, {});
    // Declined jobs never start. They count as "declined" whatever the outcome passed along, here
    // paused.
    metrics.jobDeclined(job(QStringLiteral("d"), QStringLiteral("TWITTER_FOLLOW_LIST")), ActivityOutcome::paused, QStringLiteral("on battery power"));

    const QByteArray text = metrics.exposition({});
    EXPECT_EQ(sample(text, R"(quenlo_node_jobs_total{kind="page",outcome="sent"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_jobs_total{kind="profile",outcome="login_wall"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_jobs_total{kind="profile",outcome="stopped"})"), 0);
    EXPECT_EQ(sample(text, R"(quenlo_node_jobs_total{kind="follow_list",outcome="declined"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_jobs_total{kind="post",outcome="sent"})"), 0) << "c still runs";
    // Buckets are cumulative: b's 4 s lie above the 2 s bound and inside the 5 s one, and so in
    // +Inf too. The sum of 4 shows that the 40 s of waiting for the channel are left out.
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_bucket{kind="page",le="2"})"), 0);
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_bucket{kind="page",le="5"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_bucket{kind="page",le="+Inf"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_sum{kind="page"})"), 4);
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_count{kind="profile"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_job_duration_seconds_sum{kind="profile"})"), 44);
    // Neither the stop of a nor the declined job, both later than the login wall, replaces the
    // last error.
    EXPECT_EQ(metrics.lastError(), QStringLiteral("job login_wall: X showed its login wall"));
    EXPECT_FALSE(text.contains("x.com")) << "no job's address";
    EXPECT_FALSE(text.contains("\"a\"")) << "no job's id";
}

TEST_F(NodeMetricsTest, TodaysCountsStartAgainAtLocalMidnight)
{
    for (const char* id : {"a", "b", "c"})
        metrics.jobStarted(job(QString::fromLatin1(id), QStringLiteral("HTML")));
    metrics.jobEnded(QStringLiteral("a"), ActivityOutcome::sent, {});
    metrics.jobEnded(QStringLiteral("b"), ActivityOutcome::failed, QStringLiteral("the page did not load"));
    // The fields are sent, failed and declined, in that order.
    EXPECT_EQ(metrics.today(), (NodeDay{1, 1, 0}));
    clock->advance(61s); // 00:00:01 the next day
    // Asking is enough to turn the day over; no job has to end after midnight first.
    EXPECT_EQ(metrics.today(), NodeDay{});
    // c began yesterday and counts for the day it ends.
    metrics.jobEnded(QStringLiteral("c"), ActivityOutcome::sent, {});
    EXPECT_EQ(metrics.today(), (NodeDay{1, 0, 0}));
    EXPECT_EQ(sample(metrics.exposition({}), R"(quenlo_node_jobs_total{kind="page",outcome="sent"})"), 2) << "the totals go on";
}

TEST_F(NodeMetricsTest, AReconnectionIsAConnectionAfterTheFirstOfASwitchOn)
{
    // A report in which nothing but the channel state is set, which is all that observe() needs
    // here.
    const auto at = [](ChannelState channel) {
        NodeReport r;
        r.channel = channel;
        return r;
    };
    // Marks the next connection as the first one of this switch-on, which is not a reconnection.
    metrics.switchedOn();
    // The path of a first connection: passing through connected and then registered counts
    // nothing.
    for (const ChannelState s : {ChannelState::connecting, ChannelState::connected, ChannelState::registered})
        metrics.observe(at(s));
    EXPECT_EQ(metrics.reconnects(), 0);
    // The line drops and comes back twice, once after a failed attempt.
    for (const ChannelState s : {ChannelState::connecting, ChannelState::registered, ChannelState::connecting, ChannelState::connecting,
                                 ChannelState::connected, ChannelState::registered})
        metrics.observe(at(s));
    // The first return jumps from connecting straight to registered; the second goes connecting
    // twice, connected, registered. Each adds one, so neither the repeated attempt nor the two
    // steps of one connection count double.
    EXPECT_EQ(metrics.reconnects(), 2);
    // The user switches off and on again: a first connection again.
    metrics.observe(at(ChannelState::off));
    metrics.switchedOn();
    metrics.observe(at(ChannelState::connecting));
    metrics.observe(at(ChannelState::registered));
    EXPECT_EQ(metrics.reconnects(), 2);
    const QByteArray text = metrics.exposition(at(ChannelState::registered));
    EXPECT_EQ(sample(text, "quenlo_node_channel_reconnects_total"), 2);
    // The channel state is one series per state, 1 for the current one and 0 for the others.
    EXPECT_EQ(sample(text, R"(quenlo_node_channel_state{state="registered"})"), 1);
    EXPECT_EQ(sample(text, R"(quenlo_node_channel_state{state="off"})"), 0);
    EXPECT_EQ(sample(text, "quenlo_node_renderer_memory_bytes"), 150 << 20);
    EXPECT_EQ(sample(text, "quenlo_node_renderer_processes"), 3);
}

TEST_F(NodeMetricsTest, EveryMetricIsDocumentedAndEveryDocumentedMetricExists)
{
    QFile docs(QStringLiteral(QUENLO_SOURCE_DIR "/docs/METRICS.md"));
    ASSERT_TRUE(docs.open(QIODevice::ReadOnly));
    QSet<QString> documented;
    // Matches the table rows of the document, taking the name and the type. Both go into one
    // string, so a metric documented with the wrong type shows up as a difference and not just a
    // missing name.
    const QRegularExpression row(QStringLiteral(R"(^\| `(quenlo_node_[a-z_]+)` \| (counter|gauge|histogram) \|)"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(QString::fromUtf8(docs.readAll())); it.hasNext();) {
        const auto match = it.next();
        documented << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    QSet<QString> exposed;
    const QRegularExpression type(QStringLiteral(R"(^# TYPE (\S+) (\S+)$)"), QRegularExpression::MultilineOption);
    // Taken from metrics that have seen no job: each family has to be declared from the start, not
    // at its first event.
    const QString text = QString::fromUtf8(metrics.exposition({}));
    for (auto it = type.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        exposed << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    // Were the pattern to match nothing, the difference on the next line would be empty and pass
    // without checking anything.
    EXPECT_FALSE(exposed.isEmpty());
    EXPECT_EQ(exposed - documented, QSet<QString>()) << "metrics missing from docs/METRICS.md (or with another type there)";
    EXPECT_EQ(documented - exposed, QSet<QString>()) << "documented metrics the node does not serve";
    // Every sample belongs to a family that was declared.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Cuts the sample at its labels or value, then drops the histogram suffix:
        // quenlo_node_job_duration_seconds_bucket{...} becomes quenlo_node_job_duration_seconds,
        // the name its TYPE line carries.
        const QString name = line.section(QRegularExpression(QStringLiteral("[{ ]")), 0, 0).remove(QRegularExpression(QStringLiteral("_(bucket|sum|count)$")));
        EXPECT_TRUE(text.contains(QStringLiteral("# TYPE ") + name + QLatin1Char(' '))) << line.toStdString();
    }
}

TEST(NodeReportTest, TheStatusLineSaysWhereTheNodeStandsWithoutAnIdentity)
{
    NodeReport on;
    on.switchedOn = true;
    on.channel = ChannelState::registered;
    on.jobsRunning = 3;
    // Set so that the loop below can prove the status line never shows it.
    on.principal = QStringLiteral("jkxjl-5pinb");
    NodeReport one = on;
    one.jobsRunning = 1;
    one.resultsWaiting = 2;
    NodeReport paused = on;
    paused.pausedReason = QStringLiteral("on battery power");
    // Keeps a paused reason on purpose: draining takes precedence, so the line reads "Stopping"
    // and not "Paused (the node is stopping)".
    NodeReport stopping = paused;
    stopping.pausedReason = QStringLiteral("the node is stopping");
    stopping.draining = true;
    NodeReport connecting;
    connecting.switchedOn = true;
    connecting.channel = ChannelState::connecting;
    NodeReport offline = connecting;
    offline.waitingFor = QStringLiteral("no network");
    // Running jobs and the sent count are shown even at 0, while waiting results and failures
    // appear only when there are some. One job is "job", any other number "jobs".
    const struct {
        NodeReport report;
        NodeDay today;
        const char* line;
    } cases[] = {
        {on, {412, 0, 0}, "On, 3 jobs running, 412 sent today"},
        {one, {5, 2, 0}, "On, 1 job running, 2 waiting for the channel, 5 sent today, 2 failed"},
        {paused, {}, "Paused (on battery power), 3 jobs running, 0 sent today"},
        {stopping, {}, "Stopping, 3 jobs running, 0 sent today"},
        {connecting, {}, "Connecting, 0 jobs running, 0 sent today"},
        {offline, {3, 0, 0}, "Waiting for the job channel (no network), 0 jobs running, 3 sent today"},
        {NodeReport{}, {}, "Off, 0 jobs running, 0 sent today"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusLine(c.report, c.today), QString::fromLatin1(c.line));
        EXPECT_FALSE(statusLine(c.report, c.today).contains(QStringLiteral("jkxjl")));
    }
    EXPECT_TRUE(on.ready());
    // Registered like `on`, yet not ready: a pause reason alone is enough to withhold readiness.
    EXPECT_FALSE(paused.ready());
    EXPECT_FALSE(connecting.ready());
    EXPECT_FALSE(offline.ready());
}

} // namespace
} // namespace qn
