// The real headless node in a network namespace of its own whose only way out is a veth pair to
// the suite's namespace, where localnet (on the local profile's loopback ports), the log database
// and the proxy run. nftables in the node's namespace counts every packet the node sends: with the
// proxy up and down, nothing goes anywhere but to the proxy — a direct try at localnet's addresses
// would meet the node's own loopback and be counted there.
#include "await_advancing.h"
#include "localnet_process.h"
#include "real_proxies.h"

#include "core/storage/session_file.h"
#include "core/storage/storage_keys.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace qn {
namespace {

using test::NodeNamespace;
using test::RealProxy;
using Kind = RealProxy::Kind;

// Used in three places that must agree: the file given to the session tool, the reading and
// rewriting of the session, and the node's environment.
constexpr const char* kPassphrase = "proxy suite passphrase";

// Prepares what the node needs on disk, its session first and its proxy settings for each run,
// then starts it as a child inside a NodeNamespace. A test watches it through its output,
// localnet's control calls and the database, and reads the packet counters once it has stopped.
class ProxyNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray where = qgetenv("QUENLO_PROXY_NAMESPACE");
        if (where != "own")
            GTEST_SKIP() << "no network namespace of its own: " << where.toStdString();
        // runCommand() gives -1 for a program that cannot be started, so this one comparison
        // covers an absent nft as well as a failing one.
        if (!RealProxy::available() || test::runCommand(QStringLiteral("nft"), {QStringLiteral("--version")}) != 0)
            GTEST_SKIP() << "tinyproxy, microsocks or nftables is not installed (scripts/setup.sh installs them)";
        // The right to pass through, given to others, lets the postgres user reach the cluster in
        // this directory, which is otherwise the owner's alone.
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther);
        // The ports are spelled out because the packet rules in NodeNamespace::create() list
        // 18080-18084 and 15432. A service moved to a port outside that set would go uncounted:
        // the rules accept other loopback traffic without counting it, and a direct try would pass
        // unseen.
        localnet = std::make_unique<test::LocalnetProcess>(
            QStringList{QStringLiteral("--auto-register"), QStringLiteral("--port"), QStringLiteral("18080"), QStringLiteral("--ws-port"), QStringLiteral("18081"),
                        QStringLiteral("--x-port"), QStringLiteral("18082"), QStringLiteral("--x-web-port"), QStringLiteral("18083"), QStringLiteral("--ic-port"),
                        QStringLiteral("18084")});
        ASSERT_TRUE(localnet->isRunning());
        QByteArray out;
        ASSERT_EQ(test::runCommand(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {QStringLiteral("init"), cluster(), QStringLiteral("15432")}, &out, 60000), 0)
            << out.toStdString();
        // Stands last because an assertion that fails in a helper leaves only the helper. Nothing
        // follows here, and googletest does not run the test body after a fatal failure in SetUp.
        makeSession();
    }
    void TearDown() override
    {
        // Only a test that left early still has a running node here; the others have stopped it
        // through stopNode().
        if (node.state() != QProcess::NotRunning) {
            node.kill();
            node.waitForFinished(10000);
        }
        // Prints at most the last 6000 bytes, so a node that retries for a minute does not bury
        // the failure itself.
        if (HasFailure())
            std::fprintf(stderr, "--- the node's output ---\n%s\n", output.right(6000).constData());
        if (!IsSkipped())
            test::runCommand(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {QStringLiteral("remove"), cluster()});
    }

    [[nodiscard]] QString cluster() const { return home.filePath(QStringLiteral("pg")); }
    [[nodiscard]] QString sessionFile() const { return home.filePath(QStringLiteral("node.session")); }

    // A session of its own, with the proxy's password beside it (as an export from a desktop that
    // keeps it in its keychain carries it).
    void makeSession()
    {
        const QString passphraseFile = home.filePath(QStringLiteral("passphrase"));
        QFile pass(passphraseFile);
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        // Written without a line end and closed before the tool runs, so the tool finds the whole
        // passphrase on disk.
        pass.write(kPassphrase);
        pass.close();
        QByteArray out;
        ASSERT_EQ(test::runCommand(QStringLiteral(QUENLO_MAKE_SESSION), {sessionFile(), passphraseFile, QStringLiteral("proxied_node")}, &out), 0) << out.toStdString();
        // The tool's output is the new node's principal. Later it picks out this node's log rows
        // and its authorization header among the requests.
        principal = QString::fromUtf8(out).trimmed();
        // Read, extend, write back: the entries the tool made are kept and the proxy's password
        // joins them in the slot for its storage key.
        auto entries = SessionFile::read(sessionFile(), QString::fromLatin1(kPassphrase));
        ASSERT_TRUE(entries.has_value()) << entries.error().toStdString();
        entries->insert(SessionFile::slot(StorageKeys::proxyPassword, StoreOptions::defaults), QString::fromLatin1(RealProxy::kPassword));
        ASSERT_TRUE(SessionFile::write(sessionFile(), QString::fromLatin1(kPassphrase), *entries).has_value());
    }

    // The node's settings file names the proxy; its password is only in the session file.
    void writeSettings(const ProxySettings& proxy)
    {
        QDir().mkpath(home.filePath(QStringLiteral("config/quenlonetwork")));
        // This is the path below the XDG_CONFIG_HOME that startNode() sets, so the two have to
        // change together. A second call overwrites the same four keys.
        QSettings settings(home.filePath(QStringLiteral("config/quenlonetwork/settings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("proxy/mode"), ProxySettings::modeKey(proxy.mode));
        settings.setValue(QStringLiteral("proxy/host"), proxy.host);
        settings.setValue(QStringLiteral("proxy/port"), proxy.port);
        settings.setValue(QStringLiteral("proxy/user"), proxy.user);
        // Puts the values on disk now; the node, another process, reads them when it starts.
        settings.sync();
    }

    void startNode(const NodeNamespace& space)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Display variables and the automation socket would tie the node to the user's desktop,
        // and the proxy variables could compete with the settings file as the source of the proxy.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QUENLO_AUTOMATION_SOCKET", "http_proxy", "https_proxy", "all_proxy"})
            env.remove(QString::fromLatin1(name));
        // Home and every XDG directory lie in the test's own directory, so the node neither reads
        // nor changes the files of the user who runs the suite.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QUENLO_SESSION_PASSPHRASE"), QString::fromLatin1(kPassphrase));
        // The tests search the output for English phrases such as "switching on", so the language
        // must not follow the machine's.
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        node.setProcessEnvironment(env);
        node.setProcessChannelMode(QProcess::MergedChannels);
        // The output grows only while events are processed, which happens inside the waits; a
        // plain look at `output` sees what the last wait gathered.
        QObject::connect(&node, &QProcess::readyRead, &node, [this] { output += node.readAll(); });
        // Only the network namespace is changed. The file system stays shared, which is why the
        // node can open the session and settings under `home`.
        node.start(QStringLiteral("nsenter"), space.enter() + QStringList{QStringLiteral(QUENLO_LAUNCHER), QStringLiteral("--headless"), QStringLiteral("--session-file"), sessionFile()});
        ASSERT_TRUE(node.waitForStarted(10000));
    }

    void stopNode()
    {
        node.terminate(); // nsenter has become the launcher: SIGTERM reaches the node itself
        ASSERT_TRUE(node.waitForFinished(15000));
        // An exit code of 0 means that the node handled the signal and ended in order.
        EXPECT_EQ(node.exitCode(), 0);
    }

    int registered() { return localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("registered", -1); }
    // The log rows the node wrote.
    int logRows()
    {
        // Reads through the cluster's Unix socket from the suite's side, so it adds nothing to the
        // node's counters. An error text from psql is no number and toInt() makes it 0, which the
        // tests see as "no rows yet" and keep waiting.
        QByteArray out;
        test::runCommand(QStringLiteral("runuser"),
                         {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), QStringLiteral("psql"), QStringLiteral("-h"), cluster(), QStringLiteral("-p"),
                          QStringLiteral("15432"), QStringLiteral("-d"), QStringLiteral("quenlo_logs"), QStringLiteral("-Atc"),
                          QStringLiteral("SELECT count(*) FROM logs WHERE principal_id = '%1'").arg(principal)},
                         &out);
        return out.trimmed().toInt();
    }
    bool eventually(const std::function<bool()>& done, int ms) { return test::waitUntil(done, ms); }

    // Declared first and so destroyed last, after the processes whose files lie in it.
    QTemporaryDir home;
    std::unique_ptr<test::LocalnetProcess> localnet;
    QProcess node;
    QByteArray output;
    QString principal;
};

TEST_F(ProxyNamespaceTest, TheHeadlessNodeWorksThroughEachProxyAndSendsNothingElsewhere)
{
    // Each round has a namespace of its own, so its counters begin at zero. The proxy is declared
    // after it and stops first, while the address it listens on still exists.
    for (const auto& [kind, port] : {std::pair{Kind::http, quint16(18888)}, std::pair{Kind::socks5, quint16(11080)}}) {
        SCOPED_TRACE(kind == Kind::http ? "HTTP proxy" : "SOCKS5 proxy");
        NodeNamespace space;
        ASSERT_TRUE(space.create(port));
        RealProxy proxy(kind, QString::fromLatin1(NodeNamespace::kOutside), port);
        ASSERT_TRUE(proxy.start());
        // An empty password in these settings leaves the session file as the one place the node
        // can get it from.
        writeSettings(proxy.settings(QString()));
        // One REST call fails, so the node has an error for the remote log database.
        localnet->control("PUT", QStringLiteral("/_control/faults"), {{"path", "/api/node/user/reward-history/chart"}, {"status", 500}, {"body", "{}"}});
        // The database lives through both rounds, so rows from the first are still there in the
        // second; only growth counts.
        const int rowsBefore = logRows();
        // Without this the second round would find the first one's "switching on" and go on too
        // early.
        output.clear();
        startNode(space);
        ASSERT_TRUE(eventually([&] { return output.contains("switching on") && registered() == 1; }, 60000)) << "the job channel through the proxy";
        EXPECT_TRUE(output.contains(kind == Kind::http ? "proxy: HTTP proxy 10.45.0.1:18888 (login a•••)" : "proxy: SOCKS5 proxy 10.45.0.1:11080 (login a•••)"))
            << "the node says which proxy it uses";
        EXPECT_TRUE(eventually([&] { return logRows() > rowsBefore; }, 30000)) << "the log database through the proxy";
        // A job window, whose connections the egress guard makes through the proxy.
        const QString job = kind == Kind::http ? QStringLiteral("html-via-http") : QStringLiteral("html-via-socks");
        localnet->control("POST", QStringLiteral("/_control/ws/job"),
                          {{"job", {{"type", "HTML"}, {"url", "http://127.0.0.1:18083/plain"}, {"job_id", job.toStdString()}}}, {"reward", 0.25}});
        EXPECT_TRUE(eventually([&] { return output.contains(QByteArray("job " + job.toLatin1() + " result sent")); }, 60000)) << "the job window through the proxy";
        EXPECT_TRUE(proxy.log().contains(kind == Kind::http ? "GET http://127.0.0.1:18083/plain" : "connected to 127.0.0.1:18083")) << proxy.log().toStdString();
        const nlohmann::ordered_json requests = localnet->requests();
        bool userData = false;
        // One matching request is enough. It must carry this node's principal in its authorization
        // header, which ties it to the node and not just to the path.
        for (const auto& request : requests)
            userData = userData || (request.value("path", "") == "/api/node/user/data" && request["headers"].value("authorization", "") == principal.toStdString());
        EXPECT_TRUE(userData) << "the REST calls through the proxy";
        // The node is stopped before the counters are read, so packets it sends while shutting
        // down are counted too.
        stopNode();
        const NodeNamespace::Counts counts = space.counts();
        // Rules that matched nothing would leave all three counters at 0; this check keeps the two
        // zeros below from passing for that reason.
        EXPECT_GT(counts.toProxy, 0);
        EXPECT_EQ(counts.toServices, 0) << "no direct connection to the services";
        EXPECT_EQ(counts.elsewhere, 0) << "nothing else left the node's namespace";
        EXPECT_FALSE(output.contains(RealProxy::kPassword)) << "the password is in no output";
        // The fault and the recorded requests live in localnet, which serves both rounds, so they
        // are cleared here for the next one.
        localnet->control("DELETE", QStringLiteral("/_control/faults"));
        localnet->control("DELETE", QStringLiteral("/_control/requests"));
    }
}

// The same setup as a working run, apart from the proxy that is not started. The services are up,
// so zero requests there mean that the node did not look for another way.
TEST_F(ProxyNamespaceTest, WithTheProxyDownTheNodeStaysOfflineAndTriesNothingButTheProxy)
{
    NodeNamespace space;
    ASSERT_TRUE(space.create(18888));
    const RealProxy down(Kind::http, QString::fromLatin1(NodeNamespace::kOutside), 18888); // never started
    writeSettings(down.settings(QString()));
    startNode(space);
    // Long enough for the first connection attempts and the first retries of the channel.
    // The node says it is offline for the proxy, and keeps trying it (the first retry comes after 5 s).
    ASSERT_TRUE(eventually([&] { return output.contains("offline: proxy unreachable"); }, 30000));
    // A single message could be the first attempt's; the second shows that the node goes on
    // trying.
    ASSERT_TRUE(eventually([&] { return output.count("Retrying WebSocket connection") >= 2; }, 60000));
    EXPECT_EQ(registered(), 0);
    EXPECT_TRUE(localnet->requests().empty()) << localnet->requests().dump();
    stopNode();
    const NodeNamespace::Counts counts = space.counts();
    // The counter sits on the sending side, so a connection attempt counts although nobody answers
    // at the proxy's port.
    EXPECT_GT(counts.toProxy, 0) << "the node tried its proxy";
    EXPECT_EQ(counts.toServices, 0) << "and never the services directly";
    EXPECT_EQ(counts.elsewhere, 0);
}

} // namespace
} // namespace qn
