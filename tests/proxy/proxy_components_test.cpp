// Each connection of the node through real proxies from Debian's packages (tinyproxy and
// microsocks, each with a login) on the loopback of the suite's own network namespace: the job
// channel, the REST and gateway calls, the log database; and what the node does when the proxy
// refuses the login, refuses the tunnel, or is down: the connection fails and names the proxy, and
// nothing reaches the service another way.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "localnet_process.h"
#include "memory_store.h"
#include "real_proxies.h"

#include "core/env/app_env.h"
#include "core/network/egress_guard.h"
#include "core/network/network.h"
#include "core/network/proxy_config.h"
#include "core/network/proxy_relay.h"
#include "core/network/web_socket_service.h"
#include "core/storage/pg_connection.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/delegation_validation.h"
#include "integration/canister_actor.h"

#include <QTcpSocket>

namespace qn {
namespace {

using test::RealProxy;
using Kind = RealProxy::Kind;

// The three proxies run side by side in each test, so each has its own port, and the tests point
// at 18899 and 11089 when they want a proxy port where nothing listens. A new port here must stay
// clear of those two.
constexpr quint16 kHttpPort = 18888;
constexpr quint16 kSocksPort = 11080;
constexpr quint16 kNoTunnelPort = 18889;
constexpr quint16 kDatabasePort = 15432;

// "<prefix><port>" (and what follows), as the proxies log it.
QByteArray line(const char* prefix, quint16 port, const char* rest = "") { return QByteArray(prefix) + QByteArray::number(port) + QByteArray(rest); }

// Keeps one localnet and one running proxy of each kind for a test. A test picks a proxy with
// use(), makes its connection, then reads both sides: the proxy's log for what was carried, and
// localnet's control calls for what arrived.
class ProxyComponentsTest : public test::AppFixture {
protected:
    // The skips come before anything is started, and TearDown relies on that order to know what
    // there is to undo.
    void SetUp() override
    {
        const QByteArray where = qgetenv("QUENLO_PROXY_NAMESPACE");
        // The suite's main() writes "own" only when it has moved the process into a new network
        // namespace. Any other value, an unset variable too, skips the test, because the fixed
        // ports would otherwise be taken on the machine's own network.
        if (where != "own")
            GTEST_SKIP() << "no network namespace of its own: " << where.toStdString();
        if (!RealProxy::available())
            GTEST_SKIP() << "tinyproxy and microsocks are not installed (scripts/setup.sh installs them)";
        AppFixture::SetUp();
        localnet = std::make_unique<test::LocalnetProcess>(QStringList{QStringLiteral("--auto-register")});
        ASSERT_TRUE(localnet->isRunning());
        // Each proxy enters the list before it starts, so when one fails to start and the
        // assertion leaves SetUp, TearDown still stops those already running.
        for (const auto& [kind, port] : {std::pair{Kind::http, kHttpPort}, std::pair{Kind::socks5, kSocksPort}, std::pair{Kind::httpNoTunnel, kNoTunnelPort}}) {
            proxies.push_back(std::make_unique<RealProxy>(kind, QStringLiteral("127.0.0.1"), port));
            ASSERT_TRUE(proxies.back()->start());
        }
    }
    void TearDown() override
    {
        // The plan is reached through a static call and not held by the fixture, so it is put back
        // to default settings here. Otherwise the next test would begin with a plan that names a
        // proxy stopped one line below.
        ProxyConfig::current().apply(ProxyPlan(ProxySettings(), EnvironmentProxies()));
        proxies.clear();
        localnet.reset();
        // A test skipped in this fixture's SetUp never reached AppFixture::SetUp, so there is
        // nothing of the base to tear down. The lines above do no harm then: the list is empty and
        // the pointer null.
        if (!IsSkipped())
            AppFixture::TearDown();
    }

    RealProxy& proxy(Kind kind)
    {
        for (const auto& p : proxies)
            if (p->kind() == kind)
                return *p;
        // SetUp starts one proxy of each kind, so this is reached only if a kind is added without
        // one. The exception fails the test at once instead of handing out a dangling reference.
        throw std::logic_error("no such proxy");
    }
    // Replaces the whole plan, so nothing of the previous loop round's proxy stays in force. Call
    // it before making the connection under test.
    void use(const ProxySettings& settings) { ProxyConfig::current().apply(ProxyPlan(settings, EnvironmentProxies())); }
    // What the proxy's log says of a connection to `port` on the loopback.
    static bool carried(RealProxy& p, quint16 port)
    {
        const QByteArray log = p.log();
        return log.contains(line(p.kind() == Kind::socks5 ? "connected to 127.0.0.1:" : "127.0.0.1:", port));
    }
    // The fallback of -1 matches no expected count, so an answer without the field fails a
    // comparison with 0 as well as one with 1.
    int openChannels() { return localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("open", -1); }
    // The space after "Bearer" is written as %20, since it stands in a URL's query.
    QUrl channelUrl() const { return QUrl(localnet->wsBase() + QStringLiteral("/?principalId=Bearer%20em77e-bvlzu-aq")); }
    // The origin must name its port: QUrl::port() gives -1 when there is none, which the cast
    // would turn into 65535.
    static quint16 portOf(const QString& origin) { return static_cast<quint16>(QUrl(origin).port()); }

    std::unique_ptr<test::LocalnetProcess> localnet;
    std::vector<std::unique_ptr<RealProxy>> proxies;
};

// The proxy that tunnels to port 443 only is left out here, since it cannot carry the channel; the
// next test covers its refusal. Each round makes its own WebSocketService after the plan is
// applied, so no connection is shared between the proxies.
TEST_F(ProxyComponentsTest, TheJobChannelOpensThroughEachProxyAsATunnelWithItsLogin)
{
    for (const Kind kind : {Kind::http, Kind::socks5}) {
        use(proxy(kind).settings());
        WebSocketService channel;
        ASSERT_NO_THROW(test::await(channel.connect(channelUrl()))) << proxy(kind).log().toStdString();
        // Polled, because the client can learn that the channel is open before the service has
        // counted it.
        EXPECT_TRUE(test::waitUntil([&] { return openChannels() == 1; }));
        const QByteArray log = proxy(kind).log();
        if (kind == Kind::http)
            EXPECT_TRUE(log.contains(line("CONNECT 127.0.0.1:", portOf(localnet->wsBase())))) << "a tunnel, not a forwarded upgrade:\n" << log.toStdString();
        else
            EXPECT_TRUE(carried(proxy(kind), portOf(localnet->wsBase()))) << log.toStdString();
        channel.disconnect();
        // The count has to fall back to 0 before the next round. A channel still counted from this
        // one would make the next check for exactly 1 meet the old channel, or see 2.
        EXPECT_TRUE(test::waitUntil([&] { return openChannels() == 0; }));
    }
}

// Runs each failure with a fresh channel and checks three things: the cause, a message that
// mentions the proxy, and no open channel at the service. The last one shows that there was no
// direct connection, since localnet is up and could be reached without a proxy all along.
TEST_F(ProxyComponentsTest, AProxyThatFailsLeavesTheChannelDownNamesTheProxyAndNothingGoesDirect)
{
    struct Case {
        const char* what;
        ProxySettings settings;
        WebSocketError::Cause cause;
    };
    // The two "down" cases are the running proxies' settings with only the port changed, so the
    // login is right and the closed port is the one reason to fail.
    ProxySettings httpDown = proxy(Kind::http).settings();
    httpDown.port = 18899; // nothing listens there
    ProxySettings socksDown = proxy(Kind::socks5).settings();
    socksDown.port = 11089;
    // The causes differ by protocol for the same mistake. SOCKS5 has a login step with its own
    // answer, so a wrong password comes back as proxyLogin, while over HTTP it is reported as
    // proxyRefused, just like a tunnel to a port that is not allowed.
    const Case cases[] = {
        // tinyproxy answers a wrong login 401 (a missing one 407), which the client can only call a refusal.
        {"HTTP proxy, wrong password", proxy(Kind::http).settings(QStringLiteral("wrong")), WebSocketError::Cause::proxyRefused},
        {"SOCKS5 proxy, wrong password", proxy(Kind::socks5).settings(QStringLiteral("wrong")), WebSocketError::Cause::proxyLogin},
        {"HTTP proxy that opens no tunnel to the channel's port", proxy(Kind::httpNoTunnel).settings(), WebSocketError::Cause::proxyRefused},
        {"HTTP proxy down", httpDown, WebSocketError::Cause::proxyUnreachable},
        {"SOCKS5 proxy down", socksDown, WebSocketError::Cause::proxyUnreachable},
    };
    for (const Case& c : cases) {
        use(c.settings);
        WebSocketService channel;
        try {
            test::await(channel.connect(channelUrl()));
            // Reached only when connect() succeeds. An exception of another type is not caught
            // below and fails the test too.
            ADD_FAILURE() << c.what << ": the channel opened";
        } catch (const WebSocketError& e) {
            EXPECT_EQ(e.cause(), c.cause) << c.what << ": " << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("proxy"), Qt::CaseInsensitive)) << c.what << ": " << e.what();
        }
        EXPECT_EQ(openChannels(), 0) << c.what;
    }
    EXPECT_EQ(localnet->control("GET", QStringLiteral("/_control/ws/clients")).value("registered", -1), 0);
    // The proxy that refused the tunnel was never asked to forward the upgrade as a plain request.
    const QByteArray refusing = proxy(Kind::httpNoTunnel).log();
    // This positive check gives the next one its worth: an empty log would also contain no GET
    // line.
    EXPECT_TRUE(refusing.contains("CONNECT 127.0.0.1:")) << refusing.toStdString();
    EXPECT_FALSE(refusing.contains(line("GET http://127.0.0.1:", portOf(localnet->wsBase())))) << refusing.toStdString();
}

// First shows that a ping and a gateway call succeed through each of the three proxies, then that
// with a failing proxy the same ping fails and leaves no trace at localnet.
TEST_F(ProxyComponentsTest, RestAndGatewayCallsGoThroughEachProxyAndAFailingProxyFailsThemWithoutADirectTry)
{
    SecureStorage storage(store);
    Network network(storage.reader(StorageKeys::principalId), localnet->apiBase());
    test::await(network.initialize());
    IcSettings ic{QUrl(localnet->icOrigin()), QByteArray::fromHex(appEnv().icRootKey().toLatin1()), Principal::fromText(appEnv().canisterId())};
    // Sets the gateway's time to that of the fixture's clock, so that both ends of a call go by
    // the same time.
    localnet->control("POST", QStringLiteral("/_control/ic/time"), {{"ms", clock->now().toMSecsSinceEpoch()}});
    // The proxy limited to port 443 belongs here as well: its limit concerns CONNECT alone, and
    // these plain HTTP calls are forwarded without a tunnel.
    for (const Kind kind : {Kind::http, Kind::socks5, Kind::httpNoTunnel}) {
        use(proxy(kind).settings());
        const HttpResponse ping = test::await(network.get(QStringLiteral("/speed_check/ping")));
        EXPECT_EQ(ping.statusCode, 200);
        EXPECT_TRUE(carried(proxy(kind), portOf(localnet->apiBase()))) << proxy(kind).log().toStdString();
        // A new key each round makes the expected principal new too, so whoami() cannot pass with
        // an answer that belongs to an earlier proxy.
        const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
        const InternetIdentityEntity entity = DelegationValidation::entityFor(ic, key);
        EXPECT_EQ(test::awaitAdvancing(*clock, entity.actor->whoami()), key.principal());
        EXPECT_TRUE(carried(proxy(kind), portOf(localnet->icOrigin()))) << proxy(kind).log().toStdString();
    }
    // A plain request through the HTTP proxy is forwarded in absolute form.
    EXPECT_TRUE(proxy(Kind::http).log().contains(line("GET http://127.0.0.1:", portOf(localnet->apiBase()), "/api/speed_check/ping")));

    // Empties localnet's record of the successful calls above; what it lists afterwards can only
    // come from the failing proxies.
    localnet->control("DELETE", QStringLiteral("/_control/requests"));
    ProxySettings down = proxy(Kind::socks5).settings();
    down.port = 11089;
    // One proxy that refuses the login and one that is not there: in both cases a direct request
    // would have succeeded, so the exception alone already speaks against a fallback.
    for (const ProxySettings& failing : {proxy(Kind::http).settings(QStringLiteral("wrong")), down}) {
        use(failing);
        EXPECT_THROW(test::await(network.get(QStringLiteral("/speed_check/ping"))), HttpFailure);
    }
    const nlohmann::ordered_json seen = localnet->requests();
    // A null JSON value also counts as empty(), so without this check an answer that is no list
    // would pass as "no requests".
    ASSERT_TRUE(seen.is_array()) << "localnet answers";
    EXPECT_TRUE(seen.empty()) << seen.dump();
}

// Writes one row through each working proxy with the route's own description as its message, then
// reads the table past the proxies. The rows themselves tell which route carried them.
TEST_F(ProxyComponentsTest, TheLogDatabaseGoesThroughSocksAndThroughAnHttpProxyThatOpensTunnelsToItsPortAndSaysWhereItCannot)
{
    QTemporaryDir parent;
    // QTemporaryDir opens its directory to the owner alone. Others get the right to pass through
    // it, not to list it, so that the postgres user can reach the cluster inside.
    QFile::setPermissions(parent.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther);
    const QString cluster = parent.filePath(QStringLiteral("pg"));
    QByteArray out;
    ASSERT_EQ(test::runCommand(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"),
                               {QStringLiteral("init"), cluster, QString::number(kDatabasePort)}, &out, 60000),
              0)
        << out.toStdString();
    PgSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = kDatabasePort;
    settings.database = QStringLiteral("quenlo_logs");
    settings.user = QStringLiteral("quenlo_log_writer");
    settings.password = QStringLiteral("localnet-only");
    // These plans are not applied through use(): PgConnection takes its route as an argument, so
    // the plan in force for the process plays no part here.
    const ProxyPlan plans[] = {ProxyPlan(proxy(Kind::socks5).settings(), EnvironmentProxies()), ProxyPlan(proxy(Kind::http).settings(), EnvironmentProxies())};
    for (const ProxyPlan& plan : plans) {
        PgConnection db;
        const ProxyRoute route = plan.routeFor(QStringLiteral("postgresql"), settings.host, settings.port);
        ASSERT_NO_THROW(test::await(db.open(settings, route))) << route.forLog().toStdString();
        EXPECT_NO_THROW(test::await(db.execute(QStringLiteral("INSERT INTO logs (principal_id, log_level, message) VALUES ($1, 'ERROR', $2)"),
                                               {QStringLiteral("aaaaa-aa"), route.forLog()})));
        db.close();
    }
    EXPECT_TRUE(carried(proxy(Kind::socks5), kDatabasePort));
    EXPECT_TRUE(proxy(Kind::http).log().contains(line("CONNECT 127.0.0.1:", kDatabasePort)));
    // An HTTP proxy that tunnels to port 443 only cannot carry it: the failure says so.
    PgConnection refused;
    // The same host and port as before, through the proxy on 18889; the database is still up, so
    // the refusal can only be the proxy's.
    const ProxyRoute noTunnel = ProxyPlan(proxy(Kind::httpNoTunnel).settings(), EnvironmentProxies()).routeFor(QStringLiteral("postgresql"), settings.host, settings.port);
    try {
        test::await(refused.open(settings, noTunnel));
        ADD_FAILURE() << "the refusing proxy carried the database";
    } catch (const PgError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("HTTP proxy 127.0.0.1:%1").arg(kNoTunnelPort))) << e.what();
    }
    QByteArray rows;
    // With a directory after -h, psql uses the Unix socket in it, so this read touches neither TCP
    // nor a proxy. -A and -t leave the bare values, one row to a line.
    test::runCommand(QStringLiteral("runuser"),
                     {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), QStringLiteral("psql"), QStringLiteral("-h"), cluster,
                      QStringLiteral("-p"), QString::number(kDatabasePort), QStringLiteral("-d"), QStringLiteral("quenlo_logs"), QStringLiteral("-Atc"),
                      QStringLiteral("SELECT message FROM logs ORDER BY id")},
                     &rows);
    // The exact text checks several things at once: two rows in the order of the plans, none from
    // the refused connection, and a login cut to its first letter.
    EXPECT_EQ(rows.trimmed(), QByteArray("SOCKS5 proxy 127.0.0.1:11080 (login a•••)\nHTTP proxy 127.0.0.1:18888 (login a•••)")) << rows.toStdString();
    // Has to run while `parent` still exists, because the cluster lies in that directory and the
    // directory goes at the end of the test.
    test::runCommand(QStringLiteral(QUENLO_SOURCE_DIR "/scripts/pg_cluster.sh"), {QStringLiteral("remove"), cluster});
}

// Two local sockets connect to the relay before it is told which one to serve, the wrong one
// first. A relay that simply took the first connection would fail here.
TEST_F(ProxyComponentsTest, TheRelayTakesOnlyTheConnectionOfTheSocketItWasToldOf)
{
    ProxyRelay relay(ProxyPlan(proxy(Kind::socks5).settings(), EnvironmentProxies()).routeFor(QUrl(localnet->apiBase())), QStringLiteral("127.0.0.1"),
                     portOf(localnet->apiBase()));
    test::await(relay.open());
    ASSERT_NE(relay.port(), 0);
    QTcpSocket stranger;
    // Without this the socket could follow an application-wide proxy of Qt instead of going
    // straight to the relay.
    stranger.setProxy(QNetworkProxy::NoProxy);
    stranger.connectToHost(QHostAddress::LocalHost, relay.port());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    QTcpSocket owner;
    owner.setProxy(QNetworkProxy::NoProxy);
    owner.connectToHost(QHostAddress::LocalHost, relay.port());
    ASSERT_TRUE(owner.waitForConnected(5000));
    // Both connections come from the same address, so the local port is what tells them apart; it
    // is read from the owner's own descriptor.
    relay.acceptFrom(ProxyRelay::localPortOf(static_cast<int>(owner.socketDescriptor())));
    EXPECT_TRUE(test::waitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }, 5000)) << "the stranger is cut off";
    owner.write("GET /api/speed_check/ping HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The answer can come in pieces, so it is gathered until the blank line that ends the
            // headers.
            answer += owner.readAll();
            return answer.contains("\r\n\r\n");
        },
        5000));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
}

// Sends `request` to the guard and reads until the guard closes the connection or `until` holds.
QByteArray exchange(quint16 port, const QByteArray& request, const std::function<bool(const QByteArray&)>& until = {})
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, port);
    // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write(request);
    QByteArray answer;
    // A successful CONNECT leaves the connection open, so such a caller passes `until`; without it
    // the wait would last the full 10 s. At the limit the function returns what has come so far.
    test::waitUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || (until && until(answer));
        },
        10000);
    return answer + socket.readAll();
}

// One guard serves all rounds and only its plan is exchanged, so its checks and its port stay the
// same while the proxy changes. Each round tries a page, a tunnel, a name with a private address
// and a name with a public one.
TEST_F(ProxyComponentsTest, TheWebEnginesGuardKeepsItsChecksAndConnectsThroughTheProxyWithTheName)
{
    const quint16 xWeb = portOf(localnet->xWebOrigin());
    const QByteArray page = "GET http://127.0.0.1:" + QByteArray::number(xWeb) + "/plain HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray tunnel = "CONNECT 127.0.0.1:" + QByteArray::number(xWeb) + " HTTP/1.1\r\n\r\n";
    // Stands in for DNS, of which the namespace has none. A name not in the table gives an empty
    // address list, and the answer comes at once, inside the call.
    const QHash<QString, QList<QHostAddress>> names{{QStringLiteral("inside.example"), {QHostAddress(QStringLiteral("10.1.2.3"))}},
                                                    {QStringLiteral("public.example"), {QHostAddress(QStringLiteral("93.184.216.34"))}}};
    EgressGuard guard(AddressPolicy(QStringList{localnet->xWebOrigin().mid(7)}),
                      [names](const QString& host, QObject*, std::function<void(QList<QHostAddress>)> done) { done(names.value(host)); });
    for (const Kind kind : {Kind::http, Kind::socks5}) {
        SCOPED_TRACE(kind == Kind::http ? "HTTP proxy" : "SOCKS5 proxy");
        guard.setProxy(std::make_shared<const ProxyPlan>(proxy(kind).settings(), EnvironmentProxies()));
        // A plain page and a tunnel, both through the proxy.
        EXPECT_TRUE(exchange(guard.port(), page).startsWith("HTTP/1.1 200")) << proxy(kind).log().toStdString();
        EXPECT_TRUE(proxy(kind).log().contains(line(kind == Kind::http ? "GET http://127.0.0.1:" : "connected to 127.0.0.1:", xWeb)));
        // The predicate ends the exchange at the end of the headers, because an opened tunnel does
        // not close by itself.
        EXPECT_TRUE(exchange(guard.port(), tunnel, [](const QByteArray& a) { return a.contains("\r\n\r\n"); }).startsWith("HTTP/1.1 200 Connection established"));
        if (kind == Kind::http) {
            EXPECT_TRUE(proxy(kind).log().contains(line("CONNECT 127.0.0.1:", xWeb)));
        }
        // The guard's own checks still hold: a name that stands for a private address never reaches the proxy.
        EXPECT_TRUE(exchange(guard.port(), "CONNECT inside.example:443 HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 403"));
        EXPECT_FALSE(proxy(kind).log().contains("inside.example"));
        // A name the guard found public goes to the proxy as the name, not as the address it checked.
        exchange(guard.port(), "CONNECT public.example:443 HTTP/1.1\r\n\r\n");
        // The exchange's answer is not looked at, since nothing in this namespace leads to the
        // public name. What counts is the request the proxy received, and tinyproxy logs the
        // CONNECT line with the host as it was sent.
        const QByteArray log = proxy(kind).log();
        if (kind == Kind::http) {
            EXPECT_TRUE(log.contains("CONNECT public.example:443")) << log.toStdString();
        }
        EXPECT_FALSE(log.contains("93.184.216.34")) << log.toStdString();
    }
    // A proxy that is down: the page gets 502 from the guard, which connects nowhere else.
    ProxySettings down = proxy(Kind::http).settings();
    // The page's server still runs on the loopback, so a guard that fell back to a direct
    // connection would answer 200 here, not 502.
    down.port = 18899;
    guard.setProxy(std::make_shared<const ProxyPlan>(down, EnvironmentProxies()));
    const QByteArray failed = exchange(guard.port(), page);
    EXPECT_TRUE(failed.startsWith("HTTP/1.1 502")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("the node's proxy: the HTTP proxy 127.0.0.1:18899")) << failed.toStdString();
}

} // namespace
} // namespace qn
