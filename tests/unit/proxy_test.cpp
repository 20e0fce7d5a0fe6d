// The proxy rules: which way each connection goes, the setting as it is kept, and Qt's clients
// asking the rules per request.
#include "await.h"
#include "memory_store.h"

#include "core/network/proxy_config.h"
#include "core/storage/app_settings.h"
#include "core/storage/proxy_store.h"
#include "core/storage/storage_keys.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qn {
namespace {

using Kind = ProxyRoute::Kind;

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : variables)
        env.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return env;
}

ProxySettings manual(ProxyMode mode, const char* host, int port, const char* user = "", const char* password = "")
{
    ProxySettings s;
    s.mode = mode;
    s.host = QString::fromUtf8(host);
    s.port = port;
    s.user = QString::fromUtf8(user);
    s.password = QString::fromUtf8(password);
    return s;
}

// A desktop whose every answer is recorded, and whose proxy is `answer`.
struct Desktop {
    ProxyRoute answer;
    QList<QUrl> asked;
    ProxyPlan::DesktopLookup lookup()
    {
        return [this](const QUrl& target) {
            asked << target;
            return answer;
        };
    }
};

// Puts a plan in force for one test and the system setting back afterwards.
class ProxyConfigTest : public ::testing::Test {
protected:
    void TearDown() override { ProxyConfig::current().apply(ProxyPlan(ProxySettings(), EnvironmentProxies())); }
};

TEST(ProxyRulesTest, AManualProxyCarriesEveryConnectionTheLoopbackIncluded)
{
    const ProxyPlan plan(manual(ProxyMode::socks5, "exit.example", 1080, "ada", "pw"), EnvironmentProxies());
    for (const char* target : {"https://api.quenlo.example/node", "wss://ws.quenlo.example", "http://127.0.0.1:18080/api", "ws://localhost:18081"}) {
        const ProxyRoute route = plan.routeFor(QUrl(QString::fromLatin1(target)));
        EXPECT_EQ(route.kind, Kind::socks5) << target;
        EXPECT_EQ(route.host, QStringLiteral("exit.example")) << target;
        EXPECT_EQ(route.port, 1080) << target;
        EXPECT_EQ(route.user, QStringLiteral("ada"));
        EXPECT_EQ(route.password, QStringLiteral("pw"));
    }
    EXPECT_EQ(plan.routeFor(QStringLiteral("postgresql"), QStringLiteral("db.example"), 5432).kind, Kind::socks5);
    // Qt's form: the target's name goes to the proxy.
    const QNetworkProxy qt = plan.routeFor(QUrl(QStringLiteral("https://x.com"))).toQt();
    EXPECT_EQ(qt.type(), QNetworkProxy::Socks5Proxy);
    EXPECT_TRUE(qt.capabilities() & QNetworkProxy::HostNameLookupCapability);
    EXPECT_EQ(ProxyPlan(manual(ProxyMode::http, "proxy.example", 3128), EnvironmentProxies()).routeFor(QUrl(QStringLiteral("wss://w.example"))).toQt().type(),
              QNetworkProxy::HttpProxy);
}

TEST(ProxyRulesTest, AnIncompleteManualSettingMakesEveryRouteUnusableNeverDirect)
{
    struct Case {
        ProxySettings settings;
        const char* problem;
    };
    const Case cases[] = {
        {manual(ProxyMode::http, "", 3128), "Enter the proxy's host name or address."},
        {manual(ProxyMode::http, "  ", 3128), "Enter the proxy's host name or address."},
        {manual(ProxyMode::http, "proxy example", 3128), "The proxy's host name is not valid."},
        {manual(ProxyMode::http, "http://proxy.example", 3128), "The proxy's host name is not valid."},
        {manual(ProxyMode::http, "ada@proxy.example", 3128), "The proxy's host name is not valid."},
        {manual(ProxyMode::socks5, "proxy.example", 0), "Enter the proxy's port, a number from 1 to 65535."},
        {manual(ProxyMode::socks5, "proxy.example", 65536), "Enter the proxy's port, a number from 1 to 65535."},
        {manual(ProxyMode::socks5, "proxy.example", 1080, "", "pw"), "A password needs a user name."},
        {manual(ProxyMode::socks5, "proxy.example", 1080, "a:b", "pw"), "The user name may not contain a colon."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.settings.problem().has_value()) << c.problem;
        EXPECT_STREQ(*c.settings.problem(), c.problem);
        const ProxyRoute route = ProxyPlan(c.settings, EnvironmentProxies()).routeFor(QUrl(QStringLiteral("https://api.example")));
        EXPECT_EQ(route.kind, Kind::unusable) << c.problem;
        EXPECT_TRUE(route.problem.contains(QString::fromLatin1(c.problem))) << route.problem.toStdString();
    }
    EXPECT_FALSE(manual(ProxyMode::http, "proxy.example", 3128, "ada", "").problem());
    EXPECT_FALSE(manual(ProxyMode::http, "::1", 3128).problem());
    EXPECT_FALSE(manual(ProxyMode::none, "", 0).problem());
}

TEST(ProxyRulesTest, TheSystemSettingReadsTheEnvironmentAsCurlDoes)
{
    const EnvironmentProxies env = EnvironmentProxies::from(environment({{"http_proxy", "http://ada:s%3Acret@web.proxy:3128"},
                                                                         {"HTTPS_PROXY", "tls.proxy:8443"},
                                                                         {"all_proxy", "socks5h://exit.proxy"},
                                                                         {"no_proxy", "intranet.example, .corp.example,10.0.0.0/8 ,[::2]:8080,192.0.2.7"}}));
    Desktop desktop;
    const ProxyPlan plan(ProxySettings(), env, desktop.lookup());
    struct Case {
        const char* target;
        Kind kind;
        const char* host = "";
        int port = 0;
    };
    const Case cases[] = {
        {"http://api.example/x", Kind::http, "web.proxy", 3128},
        {"ws://ws.example", Kind::http, "web.proxy", 3128},
        {"https://api.example", Kind::http, "tls.proxy", 8443}, // no scheme: an HTTP proxy
        {"wss://ws.example", Kind::http, "tls.proxy", 8443},
        {"postgresql://db.example:5432", Kind::socks5, "exit.proxy", 1080},
        {"https://intranet.example", Kind::direct},
        {"https://www.intranet.example", Kind::direct},
        {"https://notintranet.example", Kind::http, "tls.proxy", 8443},
        {"https://corp.example", Kind::direct},
        {"https://git.corp.example", Kind::direct},
        {"https://10.1.2.3", Kind::direct},
        {"https://11.1.2.3", Kind::http, "tls.proxy", 8443},
        {"https://[::2]:8080", Kind::direct},
        {"https://[::2]:8081", Kind::http, "tls.proxy", 8443},
        {"https://192.0.2.7", Kind::direct},
        // The loopback stays on this machine, as on the desktops.
        {"http://127.0.0.1:18080", Kind::direct},
        {"ws://localhost:18081", Kind::direct},
        {"https://[::1]", Kind::direct},
    };
    for (const Case& c : cases) {
        const ProxyRoute route = plan.routeFor(QUrl(QString::fromLatin1(c.target)));
        EXPECT_EQ(route.kind, c.kind) << c.target;
        if (c.kind != Kind::direct) {
            EXPECT_EQ(route.host, QString::fromLatin1(c.host)) << c.target;
            EXPECT_EQ(route.port, c.port) << c.target;
        }
    }
    const ProxyRoute web = plan.routeFor(QUrl(QStringLiteral("http://api.example")));
    EXPECT_EQ(web.user, QStringLiteral("ada"));
    EXPECT_EQ(web.password, QStringLiteral("s:cret")) << "percent-decoded";
    EXPECT_TRUE(desktop.asked.isEmpty()) << "the environment speaks first";
    // Lower case wins over capitals.
    EXPECT_EQ(EnvironmentProxies::from(environment({{"http_proxy", "a.proxy:1"}, {"HTTP_PROXY", "b.proxy:2"}}))
                  .routeFor(QUrl(QStringLiteral("http://x.example")))
                  ->host,
              QStringLiteral("a.proxy"));
    // "*" exempts everything.
    EXPECT_EQ(EnvironmentProxies::from(environment({{"all_proxy", "socks5://s:1"}, {"no_proxy", "*"}})).routeFor(QUrl(QStringLiteral("https://x.example")))->kind,
              Kind::direct);
}

TEST(ProxyRulesTest, ProxiesTheNodeCannotSpeakAreUnusableNotSkipped)
{
    for (const char* value : {"https://tls.proxy:443", "socks4://old.proxy:1080", "http://", "::::"}) {
        const ProxyPlan plan(ProxySettings(), EnvironmentProxies::from(environment({{"all_proxy", value}})));
        const ProxyRoute route = plan.routeFor(QUrl(QStringLiteral("https://api.example")));
        EXPECT_EQ(route.kind, Kind::unusable) << value;
        EXPECT_FALSE(route.problem.isEmpty()) << value;
    }
}

TEST(ProxyRulesTest, WithoutTheEnvironmentTheDesktopIsAskedAndOnlyItsFirstAnswerCounts)
{
    Desktop desktop;
    desktop.answer.kind = Kind::http;
    desktop.answer.host = QStringLiteral("desk.proxy");
    desktop.answer.port = 8080;
    const ProxyPlan plan(ProxySettings(), EnvironmentProxies(), desktop.lookup());
    const ProxyRoute route = plan.routeFor(QUrl(QStringLiteral("wss://ws.quenlo.example")));
    EXPECT_EQ(route.kind, Kind::http);
    EXPECT_EQ(route.host, QStringLiteral("desk.proxy"));
    ASSERT_EQ(desktop.asked.size(), 1);
    EXPECT_EQ(desktop.asked.first(), QUrl(QStringLiteral("wss://ws.quenlo.example")));
    // The setting "none" asks nobody.
    desktop.asked.clear();
    ProxySettings none;
    none.mode = ProxyMode::none;
    EXPECT_EQ(ProxyPlan(none, EnvironmentProxies::from(environment({{"all_proxy", "socks5://s:1"}})), desktop.lookup())
                  .routeFor(QUrl(QStringLiteral("https://x.example")))
                  .kind,
              Kind::direct);
    EXPECT_TRUE(desktop.asked.isEmpty());
}

TEST(ProxyRulesTest, WhatTheScreensAndLogsShowMasksTheLoginAndNeverHoldsThePassword)
{
    const ProxyRoute route = ProxyPlan(manual(ProxyMode::http, "proxy.example", 3128, "alice", "hunter2"), EnvironmentProxies())
                                 .routeFor(QUrl(QStringLiteral("https://x.com")));
    EXPECT_EQ(route.describe(), QStringLiteral("HTTP proxy proxy.example:3128 (login a•••)"));
    EXPECT_EQ(route.forLog(), QStringLiteral("HTTP proxy proxy.example:3128 (login a•••)"));
    const ProxyRoute v6 = ProxyPlan(manual(ProxyMode::socks5, "::1", 1080, "b"), EnvironmentProxies()).routeFor(QUrl(QStringLiteral("https://x.com")));
    EXPECT_EQ(v6.describe(), QStringLiteral("SOCKS5 proxy [::1]:1080 (login •••)"));
    EXPECT_EQ(ProxyRoute::direct().describe(), QStringLiteral("No proxy"));
    const ProxyPlan plan(manual(ProxyMode::socks5, "s.example", 1080, "alice", "hunter2"), EnvironmentProxies());
    EXPECT_FALSE(plan.describeForLog().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(plan.describeForLog().contains(QStringLiteral("alice")));
}

TEST_F(ProxyConfigTest, QtsClientsAskThePlanInForcePerRequestAndAnUnusableOneGetsNoProxyAtAll)
{
    QNetworkAccessManager manager;
    ProxyConfig::route(manager);
    QNetworkProxyFactory* factory = manager.proxyFactory();
    ASSERT_NE(factory, nullptr);
    const QNetworkProxyQuery query(QUrl(QStringLiteral("https://api.example/x")));
    ProxyConfig::current().apply(ProxyPlan(manual(ProxyMode::http, "proxy.example", 3128, "ada", "pw"), EnvironmentProxies()));
    QList<QNetworkProxy> answer = factory->queryProxy(query);
    ASSERT_EQ(answer.size(), 1) << "one proxy and no fallback after it";
    EXPECT_EQ(answer.first().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(answer.first().hostName(), QStringLiteral("proxy.example"));
    EXPECT_EQ(answer.first().password(), QStringLiteral("pw"));
    // A later setting reaches the same client.
    ProxySettings none;
    none.mode = ProxyMode::none;
    ProxyConfig::current().apply(ProxyPlan(none, EnvironmentProxies()));
    answer = factory->queryProxy(query);
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer.first().type(), QNetworkProxy::NoProxy);
    ProxyConfig::current().apply(ProxyPlan::pending(manual(ProxyMode::http, "p", 1, "u"), QStringLiteral("waiting")));
    EXPECT_TRUE(factory->queryProxy(query).isEmpty()) << "Qt then fails the request instead of going direct";
    // Listening sockets are never proxied.
    EXPECT_EQ(factory->queryProxy(QNetworkProxyQuery(8080, QString(), QNetworkProxyQuery::TcpServer)).first().type(), QNetworkProxy::NoProxy);
}

TEST_F(ProxyConfigTest, TheSettingIsKeptWithoutItsPasswordWhichGoesToTheSecureStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    AppSettings settings(path);
    test::MemoryStore store;
    ASSERT_TRUE(settings.proxy().has_value());
    EXPECT_EQ(settings.proxy()->mode, ProxyMode::system) << "the system setting by default";

    const auto saved = test::await(ProxyStore::save(manual(ProxyMode::socks5, " exit.example ", 1080, "ada", "s3cret-pw"), settings, store));
    ASSERT_TRUE(saved.has_value()) << saved.error().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("s3cret-pw")) << text.toStdString();
    EXPECT_TRUE(text.contains("socks5") && text.contains("exit.example") && text.contains("ada")) << text.toStdString();
    EXPECT_EQ(store.get(StorageKeys::proxyPassword, StoreOptions::defaults), QStringLiteral("s3cret-pw"));
    EXPECT_EQ(ProxyConfig::current().routeFor(QUrl(QStringLiteral("https://x.com"))).password, QStringLiteral("s3cret-pw"));

    // The next start: the file and the store give the same setting back.
    ProxyConfig::current().apply(ProxyPlan(ProxySettings(), EnvironmentProxies()));
    test::await(ProxyStore::load(settings, store));
    const ProxyRoute route = ProxyConfig::current().routeFor(QUrl(QStringLiteral("https://x.com")));
    EXPECT_EQ(route.kind, Kind::socks5);
    EXPECT_EQ(route.host, QStringLiteral("exit.example"));
    EXPECT_EQ(route.password, QStringLiteral("s3cret-pw"));

    // An invalid setting is refused and changes nothing.
    const auto refused = test::await(ProxyStore::save(manual(ProxyMode::http, "", 3128), settings, store));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), QStringLiteral("Enter the proxy's host name or address."));
    EXPECT_EQ(settings.proxy()->mode, ProxyMode::socks5);

    // Back to no proxy: the password leaves the store.
    ProxySettings none;
    none.mode = ProxyMode::none;
    ASSERT_TRUE(test::await(ProxyStore::save(none, settings, store)).has_value());
    EXPECT_FALSE(store.get(StorageKeys::proxyPassword, StoreOptions::defaults).has_value());
    EXPECT_EQ(ProxyConfig::current().routeFor(QUrl(QStringLiteral("https://x.com"))).kind, Kind::direct);
}

TEST_F(ProxyConfigTest, AStoreThatFailsOrAFileEditedWrongLeavesTheNodeWithoutConnectionsNotDirect)
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.setProxy(manual(ProxyMode::http, "proxy.example", 3128, "ada"));
    test::MemoryStore store;
    store.mode = test::MemoryStore::Mode::failing;
    test::await(ProxyStore::load(settings, store));
    ProxyRoute route = ProxyConfig::current().routeFor(QUrl(QStringLiteral("https://x.com")));
    EXPECT_EQ(route.kind, Kind::unusable);
    EXPECT_TRUE(route.problem.contains(QStringLiteral("keychain"))) << route.problem.toStdString();
    // A save while the keychain fails changes nothing.
    const auto refused = test::await(ProxyStore::save(manual(ProxyMode::socks5, "s.example", 1080, "ada", "pw"), settings, store));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(settings.proxy()->mode, ProxyMode::http);

    for (const auto& [key, value] : {std::pair{"proxy/mode", "tor"}, std::pair{"proxy/port", "eighty"}}) {
        QSettings raw(settings.path(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("proxy/mode"), QStringLiteral("http"));
        raw.setValue(QStringLiteral("proxy/port"), 3128);
        raw.setValue(QString::fromLatin1(key), QString::fromLatin1(value));
        raw.sync();
        AppSettings edited(settings.path());
        ASSERT_FALSE(edited.proxy().has_value()) << key;
        test::await(ProxyStore::load(edited, store));
        route = ProxyConfig::current().routeFor(QUrl(QStringLiteral("https://x.com")));
        EXPECT_EQ(route.kind, Kind::unusable) << key;
        EXPECT_TRUE(route.problem.contains(QString::fromLatin1(value))) << route.problem.toStdString();
    }
}

} // namespace
} // namespace qn
