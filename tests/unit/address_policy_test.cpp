// Where a job's page may take the node: the address policy's table.
#include "await.h"

#include "core/network/address_policy.h"

#include <QHostAddress>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace qn {
namespace {

using Use = AddressPolicy::Use;
constexpr const char* kAllowed = "";
constexpr const char* kScheme = AddressPolicy::kSchemeNotAllowed;
constexpr const char* kPrivate = AddressPolicy::kPrivateAddress;
constexpr const char* kName = AddressPolicy::kPrivateHostName;
constexpr const char* kInvalid = AddressPolicy::kInvalidAddress;

struct Case {
    const char* address;
    const char* rule; // "" when allowed
    Use use = Use::document;
};

void expectCases(const AddressPolicy& policy, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        const AddressPolicy::Refusal refusal = policy.check(QUrl(QString::fromUtf8(c.address)), c.use);
        EXPECT_EQ(refusal.value_or(QString()), QString::fromLatin1(c.rule))
            << c.address << (c.use == Use::subresource ? " (sub-resource)" : " (document)");
    }
}

TEST(AddressPolicyTest, SchemesOtherThanTheWebAreRefused)
{
    expectCases(AddressPolicy(),
                {
                    {"https://x.com/ada", kAllowed},
                    {"http://x.com/ada/status/1?x=1#f", kAllowed},
                    {"HTTPS://X.COM/ada", kAllowed},
                    {"file:///home/user/.ssh/id_ed25519", kScheme},
                    {"file://localhost/etc/passwd", kScheme},
                    {"data:text/html,<p>hi</p>", kScheme},
                    {"blob:https://x.com/5b1c1e6e-0000-4000-8000-000000000000", kScheme},
                    {"ftp://ftp.example.org/pub", kScheme},
                    {"javascript:alert(1)", kScheme},
                    {"qrc:/scraping/scraping_script.js", kScheme},
                    {"chrome://gpu", kScheme},
                    {"view-source:https://x.com/", kScheme},
                    {"quenlonetwork://nodeapp?oauth_token=t", kScheme},
                    {"about:blank", kScheme},
                    {"ws://x.com/socket", kScheme},
                    {"", kScheme},
                    {"x.com/ada", kScheme},
                    // What a page loads: its own data and blob content, and WebSockets to public hosts.
                    {"data:image/png;base64,iVBORw0KGgo=", kAllowed, Use::subresource},
                    {"about:blank", kAllowed, Use::subresource},
                    {"about:srcdoc", kAllowed, Use::subresource},
                    {"about:config", kScheme, Use::subresource},
                    {"blob:https://x.com/5b1c1e6e-0000-4000-8000-000000000000", kAllowed, Use::subresource},
                    {"wss://x.com/live", kAllowed, Use::subresource},
                    {"ws://127.0.0.1:18081/", kPrivate, Use::subresource},
                    {"file:///etc/hostname", kScheme, Use::subresource},
                    {"quenlonetwork://nodeapp", kScheme, Use::subresource},
                    {"qrc:/qtwebchannel/qwebchannel.js", kScheme, Use::subresource},
                    {"chrome-extension://abc/x.js", kScheme, Use::subresource},
                });
}

TEST(AddressPolicyTest, PrivateAndSpecialIpv4AddressesInEveryForm)
{
    expectCases(AddressPolicy(),
                {
                    {"http://8.8.8.8/", kAllowed},
                    {"http://104.244.42.1/", kAllowed},
                    {"http://127.0.0.1:8080/secret.html", kPrivate},
                    {"http://127.0.0.2:8080/secret.html", kPrivate},
                    {"http://127.255.255.254/", kPrivate},
                    {"http://10.0.0.1/", kPrivate},
                    {"http://172.16.0.1/", kPrivate},
                    {"http://172.31.255.255/", kPrivate},
                    {"http://172.32.0.1/", kAllowed},
                    {"http://192.168.1.1/admin", kPrivate},
                    {"http://169.254.169.254/latest/meta-data/", kPrivate},
                    {"http://100.64.0.1/", kPrivate},
                    {"http://100.127.255.255/", kPrivate},
                    {"http://100.128.0.1/", kAllowed},
                    {"http://0.0.0.0/", kPrivate},
                    {"http://0.1.2.3/", kPrivate},
                    {"http://224.0.0.251/", kPrivate},
                    {"http://239.255.255.250:1900/", kPrivate},
                    {"http://255.255.255.255/", kPrivate},
                    {"http://240.0.0.1/", kPrivate},
                    {"http://192.0.0.170/", kPrivate},
                    {"http://198.18.0.1/", kPrivate},
                    // The same addresses written the ways browsers read them.
                    {"http://2130706433/", kPrivate},     // 127.0.0.1 as one decimal number
                    {"http://0x7f.1/", kPrivate},         // hex first part, short form
                    {"http://0x7f000001/", kPrivate},
                    {"http://127.1/", kPrivate},          // short form
                    {"http://127.0.1/", kPrivate},
                    {"http://0177.0.0.1/", kPrivate},     // octal
                    {"http://017700000001/", kPrivate},
                    {"http://0300.0250.0.1/", kPrivate},  // 192.168.0.1 in octal
                    {"http://3232235777/", kPrivate},     // 192.168.1.1
                    {"http://0xA9FEA9FE/", kPrivate},     // 169.254.169.254
                    {"http://0/", kPrivate},              // 0.0.0.0
                    {"http://127.0.0.1./", kPrivate},     // trailing dot
                    {"http://134744072/", kAllowed},      // 8.8.8.8
                    {"http://0x08.0x08.0x08.0x08/", kAllowed},
                    // Number forms out of range are no address at all.
                    {"http://256.0.0.1/", kInvalid},
                    {"http://4294967296/", kInvalid},
                    {"http://1.2.3.4.5/", kInvalid},
                    {"http://0x7g.0.0.1/", kInvalid},
                    {"http://1.2.3.09/", kInvalid},
                });
}

TEST(AddressPolicyTest, PrivateAndSpecialIpv6Addresses)
{
    expectCases(AddressPolicy(),
                {
                    {"http://[2606:4700:4700::1111]/", kAllowed},
                    {"http://[::1]/", kPrivate},
                    {"http://[0:0:0:0:0:0:0:1]:8080/", kPrivate},
                    {"http://[::]/", kPrivate},
                    {"http://[fc00::1]/", kPrivate},
                    {"http://[fd12:3456:789a::1]/", kPrivate},
                    {"http://[fe80::1]/", kPrivate},
                    {"http://[febf::1]/", kPrivate},
                    {"http://[fec0::1]/", kPrivate},
                    {"http://[ff02::1]/", kPrivate},
                    {"http://[::ffff:127.0.0.1]/", kPrivate},    // IPv4-mapped
                    {"http://[::ffff:7f00:1]/", kPrivate},
                    {"http://[::ffff:192.168.1.1]/", kPrivate},
                    {"http://[::ffff:8.8.8.8]/", kAllowed},
                    {"http://[::127.0.0.1]/", kPrivate},         // the old IPv4-compatible form
                    {"http://[64:ff9b::a9fe:a9fe]/", kPrivate},  // NAT64 of 169.254.169.254
                    {"http://[64:ff9b::808:808]/", kAllowed},    // NAT64 of 8.8.8.8
                    {"http://[64:ff9b:1::1]/", kPrivate},        // local-use NAT64
                    {"http://[2002:c0a8:0101::1]/", kPrivate},   // 6to4 of 192.168.1.1
                    {"http://[2002:0808:0808::1]/", kAllowed},
                    {"http://[100::1]/", kPrivate},
                });
}

TEST(AddressPolicyTest, HostNamesOfTheLocalNetwork)
{
    expectCases(AddressPolicy(),
                {
                    {"https://x.com/", kAllowed},
                    {"https://mobile.x.com/", kAllowed},
                    {"http://example.org./", kAllowed},
                    {"http://localhost/", kName},
                    {"http://LOCALHOST:8080/", kName},
                    {"http://localhost./", kName},
                    {"http://api.localhost/", kName},
                    {"http://printer.local/", kName},
                    {"http://metadata.google.internal/computeMetadata/v1/", kName},
                    {"http://nas.home.arpa/", kName},
                    {"http://home.arpa/", kName},
                    {"http://router/", kName},               // a single label reaches only a local search domain
                    {"http://x.com.evil.local/", kName},
                    {"http://localhost.example.com/", kAllowed},
                    {"http://ｌｏｃａｌｈｏｓｔ/", kName},             // full-width letters map to the same name
                    {"http://１２７.０.０.１/", kPrivate},         // and full-width digits to the same address
                });
}

TEST(AddressPolicyTest, TheBuildsPrivateHostsAreTheOnlyExceptions)
{
    const AddressPolicy local(QStringList{QStringLiteral("127.0.0.1:18083")});
    expectCases(local,
                {
                    {"http://127.0.0.1:18083/ada", kAllowed},
                    {"http://2130706433:18083/ada", kAllowed}, // the same host, written otherwise
                    {"http://127.0.0.1:18080/api/node/user/data", kPrivate},
                    {"http://127.0.0.1/", kPrivate},
                    {"http://127.0.0.2:18083/", kPrivate},
                    {"http://localhost:18083/", kName},
                    {"https://127.0.0.1/", kPrivate}, // another port: 443
                    {"file:///etc/passwd", kScheme},
                    {"ws://127.0.0.1:18083/", kAllowed, Use::subresource},
                });
    EXPECT_FALSE(local.checkResolved(QUrl(QStringLiteral("http://127.0.0.1:18083/")), QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_EQ(local.checkResolved(QUrl(QStringLiteral("http://x.test:18083/")), QHostAddress(QStringLiteral("127.0.0.1"))),
              QString::fromLatin1(kPrivate));
    EXPECT_FALSE(local.checkResolved(QUrl(QStringLiteral("http://x.test/")), QHostAddress(QStringLiteral("93.184.216.34"))));
}

// The machine's own networks, from a list of interfaces of the test's own: a server with a public
// IPv4 address, a home LAN with a global IPv6 prefix, and the odd prefixes systems report.
TEST(AddressPolicyTest, TheMachinesOwnInterfacesAndTheirPrefixesAreRefused)
{
    QList<OwnNetworks::Interface> interfaces{
        {QHostAddress(QStringLiteral("203.0.113.45")), 24},          // a server's public address
        {QHostAddress(QStringLiteral("2001:db8:1234:5678::abcd")), 64}, // the home LAN's global prefix
        {QHostAddress(QStringLiteral("198.51.100.7")), 0},           // no prefix worth the name: the address alone
        {QHostAddress(QStringLiteral("2001:db8:ffff::1")), -1},       // none known: the address alone
        {QHostAddress(QStringLiteral("192.88.99.5")), 4},            // wider than /8: the address alone
        {QHostAddress(QStringLiteral("2620:0:2d0::9")), 16},          // wider than /32: the address alone
        {QHostAddress(QStringLiteral("127.0.0.1")), 8},
        {QHostAddress(QStringLiteral("fe80::1%lo")), 64},
    };
    const auto own = std::make_shared<OwnNetworks>([&interfaces] { return interfaces; });
    const AddressPolicy policy({}, own);
    constexpr const char* kOwn = AddressPolicy::kOwnNetwork;
    expectCases(policy,
                {
                    {"http://203.0.113.45:8080/", kOwn},     // the server's own services
                    {"http://203.0.113.1/", kOwn},           // and its neighbours in the prefix
                    {"http://203.0.113.255/", kOwn},
                    {"http://203.0.114.1/", kAllowed},
                    {"http://3405803777/", kOwn},            // 203.0.113.1 as one number
                    {"http://[2001:db8:1234:5678::1]/", kOwn}, // the router
                    {"http://[2001:db8:1234:5678:ffff:ffff:ffff:ffff]/", kOwn},
                    {"http://[2001:db8:1234:5679::1]/", kAllowed},
                    {"http://[::ffff:203.0.113.9]/", kOwn},     // IPv4-mapped
                    {"http://[64:ff9b::cb00:7109]/", kOwn},     // NAT64 of 203.0.113.9
                    {"http://[2002:cb00:7109::1]/", kOwn},      // 6to4 of 203.0.113.9
                    {"http://198.51.100.7/", kOwn},
                    {"http://198.51.100.8/", kAllowed},
                    {"http://[2001:db8:ffff::1]/", kOwn},
                    {"http://[2001:db8:ffff::2]/", kAllowed},
                    {"http://192.88.99.5/", kOwn},
                    {"http://192.88.99.6/", kAllowed},
                    {"http://[2620:0:2d0::9]/", kOwn},
                    {"http://[2620:0:2d0::a]/", kAllowed},
                    {"http://127.0.0.1/", kPrivate},         // the fixed ranges speak first
                    {"http://8.8.8.8/", kAllowed},
                    {"wss://[2001:db8:1234:5678::2]/", kOwn, Use::subresource},
                });
    // Names are checked by what they resolve to.
    EXPECT_EQ(policy.checkResolved(QUrl(QStringLiteral("https://nas.example/")), QHostAddress(QStringLiteral("2001:db8:1234:5678::20"))),
              QString::fromLatin1(kOwn));
    EXPECT_FALSE(policy.checkResolved(QUrl(QStringLiteral("https://x.com/")), QHostAddress(QStringLiteral("104.244.42.1"))));
    // A build's private host stays an exception.
    const AddressPolicy local(QStringList{QStringLiteral("203.0.113.45:18083")}, own);
    EXPECT_FALSE(local.check(QUrl(QStringLiteral("http://203.0.113.45:18083/"))));

    // The machine moved to another network: what its interfaces say now holds, and only that.
    interfaces = {{QHostAddress(QStringLiteral("2001:db8:aaaa:bbbb::5")), 64}};
    EXPECT_FALSE(policy.check(QUrl(QStringLiteral("http://[2001:db8:aaaa:bbbb::1]/")))) << "not read again yet";
    own->refresh();
    expectCases(policy,
                {
                    {"http://[2001:db8:aaaa:bbbb::1]/", kOwn},
                    {"http://[2001:db8:1234:5678::1]/", kAllowed},
                    {"http://203.0.113.1/", kAllowed},
                });
}

TEST(AddressPolicyTest, ThisMachinesInterfacesAreReadFromTheSystem)
{
    // Whatever the machine's addresses, each one is refused by the build's policies.
    const QList<OwnNetworks::Interface> interfaces = OwnNetworks::systemInterfaces();
    ASSERT_FALSE(interfaces.isEmpty()) << "at least the loopback";
    for (const OwnNetworks::Interface& interface : interfaces) {
        SCOPED_TRACE(interface.address.toString().toStdString());
        EXPECT_TRUE(OwnNetworks::machine()->contains(interface.address) || AddressPolicy::isNonPublic(interface.address));
        EXPECT_TRUE(AddressPolicy::forJobs().checkAddress(interface.address).has_value());
    }
}

TEST(AddressPolicyTest, AnAddressTheMachineGetsIsRefusedAsSoonAsItHasIt)
{
    // In a network namespace of its own (and a user namespace, so that it may change it).
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--map-root-user"), QStringLiteral("--net"), QStringLiteral(QUENLO_OWN_NETWORKS_PROBE)});
    ASSERT_TRUE(probe.waitForFinished(40000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    if (output.startsWith(QStringLiteral("unshare: ")))
        GTEST_SKIP() << "no namespaces here: " << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("198.51.100.99: allowed before, refused after"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("2001:db8:77::1: allowed before, refused after"))) << output.toStdString();
}

TEST(AddressPolicyTest, TheJobAddressIsResolvedBeforeAnyWindowOpens)
{
    const AddressPolicy policy;
    // Refused by name, by address, because the name resolves to nothing, by scheme; and the
    // build's private host goes through without a lookup.
    EXPECT_EQ(test::await(policy.checkJobAddress(QUrl(QStringLiteral("http://localhost/")))), QString::fromLatin1(kName));
    EXPECT_EQ(test::await(policy.checkJobAddress(QUrl(QStringLiteral("http://127.0.0.1/")))), QString::fromLatin1(kPrivate));
    EXPECT_EQ(test::await(policy.checkJobAddress(QUrl(QStringLiteral("http://nothing-here.invalid/")))),
              QString::fromLatin1(AddressPolicy::kHostNotFound));
    EXPECT_EQ(test::await(policy.checkJobAddress(QUrl(QStringLiteral("file:///etc/passwd")))), QString::fromLatin1(kScheme));
    const AddressPolicy local(QStringList{QStringLiteral("127.0.0.1:18083")});
    EXPECT_FALSE(test::await(local.checkJobAddress(QUrl(QStringLiteral("http://127.0.0.1:18083/plain")))));
}

TEST(AddressPolicyTest, LogsShowTheAddressWithoutQueryFragmentOrCredentials)
{
    EXPECT_EQ(AddressPolicy::forLog(QUrl(QStringLiteral("http://user:pw@127.0.0.1:8080/secret.html?token=abc#frag"))),
              QStringLiteral("http://127.0.0.1:8080/secret.html"));
    EXPECT_EQ(AddressPolicy::forLog(QUrl(QStringLiteral("file:///home/u/.ssh/id_ed25519"))), QStringLiteral("file:///home/u/.ssh/id_ed25519"));
}

} // namespace
} // namespace qn
