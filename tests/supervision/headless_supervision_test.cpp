// The headless node as a service manager runs it: the real launcher against localnet, from a
// session file of its own, with a fake notify socket in place of the service manager's; and the
// status, health and drain commands beside it.

#include "localnet_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qn::test {
namespace {

using Json = nlohmann::ordered_json;

// The service manager's side of the notify socket.
class NotifySocket {
public:
    // Datagrams keep their borders, so one recv() gives one whole message. Non-blocking, so that
    // messages() can read until nothing is left instead of waiting for the node.
    explicit NotifySocket(const QString& path)
        : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(where.sun_path, native.constData(), static_cast<size_t>(native.size()));
        // A constructor cannot hold a fatal gtest assertion, so the result is kept for the test to
        // check through bound().
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    ~NotifySocket() { ::close(m_fd); }
    [[nodiscard]] bool bound() const { return m_bound; }
    // Every message so far, in order.
    const QList<QByteArray>& messages()
    {
        char buffer[4096];
        // Ends when recv() gives -1 because the queue is empty. What was read stays in m_messages,
        // so a later call still returns the earlier messages, with the new ones behind them.
        for (ssize_t n; (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            m_messages.append(QByteArray(buffer, static_cast<qsizetype>(n)));
        return m_messages;
    }
    // Reads the socket first, so a condition that polls count() sees new messages. Only a datagram
    // equal to the whole text counts, not one that merely contains it.
    [[nodiscard]] int count(const QByteArray& message) { return static_cast<int>(messages().count(message)); }

private:
    int m_fd;
    bool m_bound = false;
    QList<QByteArray> m_messages;
};

// Gives each test a home folder, a running localnet and a sealed session file; the test itself
// starts the node. The localnet ports are fixed, so two of these tests cannot run at the same time
// on one machine. Node and commands share environment(), and so the same folders.
class HeadlessSupervisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        startLocalnet();
        ASSERT_TRUE(localnet->isRunning());
        QDir().mkpath(home.path() + QStringLiteral("/run"));
        // This folder becomes XDG_RUNTIME_DIR, which must belong to its owner alone.
        QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile pass(passphrase());
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.write("correct horse battery\n");
        // Closed before make_session runs, so that the buffered text is in the file by then.
        // make_session reads the first line and trims it, so the newline is not part of the
        // passphrase.
        pass.close();
        QFile::setPermissions(passphrase(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcess make;
        make.start(QStringLiteral(QUENLO_MAKE_SESSION), {session(), passphrase(), QStringLiteral("ops_node")});
        ASSERT_TRUE(make.waitForFinished(30000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        // make_session prints the principal with a newline, which is trimmed here; the status
        // command must later report the same text.
        principal = QString::fromUtf8(make.readAllStandardOutput()).trimmed();
    }
    void TearDown() override
    {
        // A fatal assertion can leave a test with the node still running. It is ended here, while
        // `out` still exists: `out` is destroyed before `node`, and the output handler writes to
        // it.
        if (node.state() != QProcess::NotRunning) {
            node.kill();
            node.waitForFinished(10000);
        }
        if (HasFailure())
            std::fprintf(stderr, "--- the node's output ---\n%s\n", out.right(6000).constData());
    }

    // localnet on the local profile's ports, which the launcher is built for.
    void startLocalnet()
    {
        // The jobs sent in the tests point at port 18083, the --x-web-port given here; change both
        // together.
        localnet = std::make_unique<LocalnetProcess>(
            QStringList{QStringLiteral("--port"), QStringLiteral("18080"), QStringLiteral("--ws-port"), QStringLiteral("18081"),
                        QStringLiteral("--x-port"), QStringLiteral("18082"), QStringLiteral("--x-web-port"), QStringLiteral("18083"),
                        QStringLiteral("--ic-port"), QStringLiteral("18084"), QStringLiteral("--auto-register")});
    }
    [[nodiscard]] QString session() const { return home.path() + QStringLiteral("/node.session"); }
    [[nodiscard]] QString passphrase() const { return home.path() + QStringLiteral("/node.passphrase"); }
    [[nodiscard]] QProcessEnvironment environment() const
    {
        // Starts from the environment of the test run, without the variables that would let its
        // display or its own service manager reach the launcher. A test hands its notify socket to
        // startNode() instead. The language is fixed because the tests compare English text.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUENLO_SESSION_PASSPHRASE", "NOTIFY_SOCKET", "WATCHDOG_USEC"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        return env;
    }
    // Returns once the process exists, long before it is ready, so a test must wait for a message
    // or a line of output. A failed assertion in here leaves only this helper, not the calling
    // test.
    void startNode(const QProcessEnvironment& extra = {}, const QStringList& options = {})
    {
        QProcessEnvironment env = environment();
        // Put in after environment() has removed the inherited values, so the test's NOTIFY_SOCKET
        // and WATCHDOG_USEC are the ones the node sees.
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        node.setProcessEnvironment(env);
        node.setProcessChannelMode(QProcess::MergedChannels);
        // Runs only when Qt handles the node's events, as eventually() does while it waits. A
        // plain loop over `out` would never see new text.
        QObject::connect(&node, &QProcess::readyReadStandardOutput, &node, [this] { out += node.readAllStandardOutput(); });
        node.start(QStringLiteral(QUENLO_LAUNCHER),
                   QStringList{QStringLiteral("--headless"), QStringLiteral("--session-file"), session(), QStringLiteral("--passphrase-file"), passphrase()}
                       + options);
        ASSERT_TRUE(node.waitForStarted(10000));
    }
    // The launcher run to its end beside the node (a command), with the node's folders.
    std::pair<int, QString> command(const QStringList& arguments)
    {
        QProcess run;
        run.setProcessEnvironment(environment());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(QUENLO_LAUNCHER), arguments);
        // A command that hangs gives -1, which no expected exit code equals, so the caller's check
        // fails with this text. Leaving the function then kills the process.
        if (!run.waitForFinished(60000))
            return {-1, QStringLiteral("did not end")};
        return {run.exitCode(), QString::fromUtf8(run.readAll())};
    }
    // -1 stands for an answer without the field, to tell it from 0 registered clients.
    int registered() { return localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("registered", -1); }
    // Handles events between two checks of the condition; that is what brings the node's output
    // into `out`.
    static bool eventually(const std::function<bool()>& condition, int ms = 60000) { return QTest::qWaitFor(condition, ms); }

    // Declared first and so destroyed last: the folder is removed only after the node and localnet
    // have gone.
    QTemporaryDir home;
    // Held by pointer so that a test can stop localnet and start another in its place.
    std::unique_ptr<LocalnetProcess> localnet;
    QString principal;
    QProcess node;
    QByteArray out;
};

TEST_F(HeadlessSupervisionTest, TellsTheServiceManagerReadyOnlyOnceRegisteredPingsTheWatchdogAndDrainsOnSigterm)
{
    // Bound before the node starts, because a datagram sent to a path with no socket is lost.
    NotifySocket manager(home.path() + QStringLiteral("/notify"));
    ASSERT_TRUE(manager.bound());
    QProcessEnvironment env;
    env.insert(QStringLiteral("NOTIFY_SOCKET"), home.path() + QStringLiteral("/notify"));
    // In microseconds: 1000000 is one second, and the node is expected to ping at half of that,
    // every 500 ms.
    env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
    startNode(env);
    ASSERT_TRUE(eventually([&] { return manager.count("READY=1") == 1; })) << out.toStdString();
    EXPECT_EQ(registered(), 1);
    {
        // READY came once the channel had registered: after the node said it was connecting, before
        // any "On"; and the watchdog was pinged from the start.
        const QList<QByteArray> upToReady = manager.messages().mid(0, manager.messages().indexOf("READY=1") + 2);
        EXPECT_EQ(upToReady.first(), "WATCHDOG=1");
        EXPECT_TRUE(upToReady.contains("STATUS=Connecting, 0 jobs running, 0 sent today")) << upToReady.join('\n').toStdString();
        // The list runs to one message past READY=1: with READY=1 at index 4, mid(0, 6) keeps
        // indexes 0 to 5. That last one is the "On" status checked below, so it is left out here.
        EXPECT_TRUE(std::none_of(upToReady.begin(), upToReady.end() - 1, [](const QByteArray& m) { return m.startsWith("STATUS=On"); }))
            << upToReady.join('\n').toStdString();
        EXPECT_EQ(upToReady.last(), "STATUS=On, 0 jobs running, 0 sent today");
    }
    // Pings have been arriving since the start, so only new ones count: three more take about 1.5
    // seconds, well inside the 10 allowed.
    const int pings = manager.count("WATCHDOG=1");
    EXPECT_TRUE(eventually([&] { return manager.count("WATCHDOG=1") >= pings + 3; }, 10000)) << "a ping every half second";
    EXPECT_EQ(command({QStringLiteral("health"), QStringLiteral("--live")}).first, 0);
    // A second node of the same data folder does not start beside it.
    QProcess second;
    // The same folders as the first node but no NOTIFY_SOCKET, so nothing it sends can mix with
    // the first node's messages.
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(QUENLO_LAUNCHER), {QStringLiteral("--headless"), QStringLiteral("--session-file"), session(),
                                                   QStringLiteral("--passphrase-file"), passphrase()});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAll().contains("runs on the data folder")) << "the second node says why";

    const auto [status, statusText] = command({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(status, 0) << statusText.toStdString();
    // With exceptions off, bad JSON gives a discarded value, which is no object; the next
    // assertion then prints the text instead of the test ending in a throw.
    const Json json = Json::parse(statusText.toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object()) << statusText.toStdString();
    EXPECT_EQ(json["running"], true);
    EXPECT_EQ(json["ready"], true);
    EXPECT_EQ(json["channel"], "registered");
    EXPECT_EQ(json["principal"], principal.toStdString());
    EXPECT_EQ(json["jobs"]["running"], 0);
    EXPECT_TRUE(json["lastError"].is_null()) << json.dump();
    EXPECT_EQ(command({QStringLiteral("health"), QStringLiteral("--ready")}).first, 0);
    const auto [text, human] = command({QStringLiteral("status")});
    EXPECT_EQ(text, 0);
    EXPECT_TRUE(human.contains(QStringLiteral("status:     On, 0 jobs running, 0 sent today"))) << human.toStdString();

    // A job that is running when SIGTERM comes: no new one is taken, the running one finishes and
    // its result reaches the backend before the node ends with 0.
    localnet->control("POST", QStringLiteral("/_control/ws/job"),
                      {{"job", {{"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", "drained-1"}}}, {"reward", 0.25}});
    // SIGTERM must wait for this line, or there might be no job to drain.
    ASSERT_TRUE(eventually([&] { return out.contains("job drained-1 received"); })) << out.toStdString();
    EXPECT_TRUE(eventually([&] { return manager.messages().contains("STATUS=On, 1 job running, 0 sent today"); }, 5000));
    node.terminate();
    // Once STOPPING=1 is here the drain has begun, so the job sent below reaches a node that is
    // already stopping.
    ASSERT_TRUE(eventually([&] { return manager.count("STOPPING=1") == 1; }, 10000));
    // While it drains it answers, and is not ready.
    const auto [draining, drainingText] = command({QStringLiteral("health"), QStringLiteral("--ready")});
    // Exit code 1 alone would prove little, since health --live gives it too when no node runs.
    // The text shows that the node itself answered.
    EXPECT_EQ(draining, 1);
    EXPECT_TRUE(drainingText.startsWith(QStringLiteral("not ready: Stopping, 1 job running"))) << drainingText.toStdString();
    localnet->control("POST", QStringLiteral("/_control/ws/job"),
                      {{"job", {{"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", "after-stop"}}}, {"reward", 0.25}});
    ASSERT_TRUE(node.waitForFinished(30000));
    // A process killed by the signal would show as CrashExit; the exit code means something only
    // after a normal exit.
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0);
    EXPECT_TRUE(out.contains("stopping: drained")) << out.toStdString();
    EXPECT_FALSE(out.contains("job after-stop received: HTML")) << "no job taken while stopping";
    const Json received = localnet->control("GET", QStringLiteral("/_control/ws/received"));
    int results = 0;
    // Adds 1 for a frame that holds both the job's id and the result type, so other frames about
    // the job do not count. A total of 1 also rules out a result sent twice.
    for (const Json& frame : received)
        results += frame.get<std::string>().find("\"drained-1\"") != std::string::npos
                && frame.get<std::string>().find("TWITTER_SCRAPE_RESULT") != std::string::npos;
    EXPECT_EQ(results, 1) << received.dump();
    // The messages came in their order: ready, then the job's status, then stopping.
    const QList<QByteArray>& all = manager.messages();
    EXPECT_LT(all.indexOf("READY=1"), all.indexOf("STATUS=On, 1 job running, 0 sent today"));
    EXPECT_LT(all.indexOf("STATUS=On, 1 job running, 0 sent today"), all.indexOf("STOPPING=1"));
    // One sent: the drained job counts, the job offered after the stop does not.
    EXPECT_TRUE(all.contains("STATUS=Stopping, 0 jobs running, 1 sent today")) << all.join('\n').toStdString();

    // Nothing runs any more: the commands say so with their exit codes.
    EXPECT_EQ(command({QStringLiteral("status")}).first, 1);
    EXPECT_EQ(command({QStringLiteral("health"), QStringLiteral("--live")}).first, 1);
}

TEST_F(HeadlessSupervisionTest, TheDrainCommandStopsTheNodeAndEveryBadStartEndsWithItsCode)
{
    startNode({}, {QStringLiteral("--drain-timeout"), QStringLiteral("5")});
    ASSERT_TRUE(eventually([&] { return out.contains("ready"); })) << out.toStdString();
    // No job is running, so the drain ends without using up either the node's 5 seconds or the
    // command's 30.
    const auto [drained, drainText] = command({QStringLiteral("drain"), QStringLiteral("--timeout"), QStringLiteral("30")});
    EXPECT_EQ(drained, 0) << drainText.toStdString();
    EXPECT_TRUE(drainText.contains(QStringLiteral("stopped"))) << drainText.toStdString();
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_EQ(node.exitCode(), 0);
    EXPECT_EQ(command({QStringLiteral("drain")}).first, 1) << "no node to drain";

    // Usage errors and credentials that cannot be read: code 2, which the units do not restart.
    const struct {
        QStringList arguments;
        int code;
        const char* says;
    } cases[] = {
        {{QStringLiteral("health")}, 2, "usage"},
        {{QStringLiteral("status"), QStringLiteral("--yaml")}, 2, "usage"},
        {{QStringLiteral("drain"), QStringLiteral("--timeout"), QStringLiteral("soon")}, 2, "usage"},
        {{QStringLiteral("--headless"), QStringLiteral("--session-file"), session(), QStringLiteral("--passphrase-file"), passphrase(),
          QStringLiteral("--metrics-port"), QStringLiteral("99999")},
         2, "--metrics-port takes a number from 1 to 65535"},
        {{QStringLiteral("--headless"), QStringLiteral("--session-file"), session(), QStringLiteral("--passphrase-file"),
          home.path() + QStringLiteral("/no-such-passphrase")},
         2, "needs its passphrase"},
    };
    // No node runs by now, and status or drain would end with 1 if they got as far as looking for
    // one. Code 2 shows that the arguments were turned down before that.
    for (const auto& c : cases) {
        const auto [code, text] = command(c.arguments);
        EXPECT_EQ(code, c.code) << c.arguments.join(QLatin1Char(' ')).toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << text.toStdString();
    }
}

// SetUp() has already started localnet, so it is stopped first; the session file does not need it.
// The second localnet takes the same fixed ports, where the node keeps trying.
TEST_F(HeadlessSupervisionTest, ANodeStartedBeforeItsBackendRegistersOnceTheBackendIsUp)
{
    // A machine that starts its nodes before the backend can be reached: the node's first calls and
    // channel attempts fail; it keeps trying, and registers once the backend answers.
    localnet.reset();
    startNode();
    // Waiting for the failure first proves that the later registration comes from a retry.
    ASSERT_TRUE(eventually([&] { return out.contains("node status: retrying: the job channel could not be opened"); })) << out.toStdString();
    startLocalnet();
    ASSERT_TRUE(localnet->isRunning());
    ASSERT_TRUE(eventually([&] { return out.contains("node registered on the job channel: ready"); })) << out.toStdString();
    EXPECT_EQ(registered(), 1);
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(30000));
    EXPECT_EQ(node.exitCode(), 0);
}

} // namespace
} // namespace qn::test
