#include "core/network/address_policy.h"

#include "core/async/timeout.h"
#include "core/async/wakeup.h"
#include "core/env/app_env.h"
#include "core/network/host_lookup.h"

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

namespace qn {

namespace {

using namespace std::chrono_literals;

// How long the job's host may take to resolve before the job is refused.
constexpr std::chrono::milliseconds kLookupLimit = 20s;

struct Range4 {
    quint32 base;
    int prefix;
};

// IPv4 ranges that are not the public internet.
constexpr std::array<Range4, 11> kNonPublic4{{
    {0x00000000, 8},  // 0.0.0.0/8: unspecified, "this network"
    {0x0A000000, 8},  // 10/8: private
    {0x64400000, 10}, // 100.64/10: carrier-grade NAT
    {0x7F000000, 8},  // 127/8: loopback
    {0xA9FE0000, 16}, // 169.254/16: link-local, cloud metadata
    {0xAC100000, 12}, // 172.16/12: private
    {0xC0000000, 24}, // 192.0.0/24: protocol assignments (NAT64 discovery among them)
    {0xC0A80000, 16}, // 192.168/16: private
    {0xC6120000, 15}, // 198.18/15: network benchmarks, often local test beds
    {0xE0000000, 4},  // 224/4: multicast
    {0xF0000000, 4},  // 240/4: reserved, and 255.255.255.255 broadcast
}};

bool isNonPublic4(quint32 address)
{
    for (const Range4& range : kNonPublic4) {
        const quint32 mask = range.prefix == 0 ? 0 : ~quint32{0} << (32 - range.prefix);
        if ((address & mask) == range.base)
            return true;
    }
    return false;
}

bool allZero(const Q_IPV6ADDR& bytes, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// One part of an IPv4 address in the forms browsers take: decimal, octal (leading 0) or hex
// (0x). None when it is not a number; values beyond 2^32 are held at 2^32.
std::optional<quint64> ipv4Number(QStringView part)
{
    if (part.isEmpty())
        return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        part = part.mid(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == u'0') {
        part = part.mid(1);
        radix = 8;
    }
    quint64 value = 0;
    for (const QChar c : part) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = std::min<quint64>(value * static_cast<quint64>(radix) + static_cast<quint64>(digit), quint64{1} << 32);
    }
    return value;
}

// Whether a host is meant as an IPv4 address: its last label is a number.
bool endsInANumber(const QStringList& parts)
{
    const QString& last = parts.last();
    if (last.isEmpty())
        return false;
    bool digits = true;
    for (const QChar c : last)
        digits = digits && c >= u'0' && c <= u'9';
    return digits || ipv4Number(last).has_value();
}

// The address a host in IPv4 number form stands for; none when a part is out of range or not a
// number (such a host is no valid address at all).
std::optional<quint32> parseIpv4(const QStringList& parts)
{
    if (parts.size() > 4)
        return std::nullopt;
    std::array<quint64, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> n = ipv4Number(parts[i]);
        if (!n)
            return std::nullopt;
        numbers[static_cast<size_t>(i)] = *n;
    }
    const auto count = static_cast<size_t>(parts.size());
    for (size_t i = 0; i + 1 < count; ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    const quint64 last = numbers[count - 1];
    if (last >= (quint64{1} << (8 * (5 - count))))
        return std::nullopt;
    quint64 address = last;
    for (size_t i = 0; i + 1 < count; ++i)
        address += numbers[i] << (8 * (3 - i));
    return static_cast<quint32>(address);
}

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : 80;
}

struct Lookup {
    Wakeup done;
    QList<QHostAddress> addresses;
};

// Not Qt's lookups: one still waiting for the resolver would hold up the program's end.
QCoro::Task<QList<QHostAddress>> lookUp(QString host)
{
    auto lookup = std::make_shared<Lookup>();
    HostLookup::start(host, QCoreApplication::instance(), [lookup](QList<QHostAddress> addresses) {
        lookup->addresses = std::move(addresses);
        lookup->done.notify();
    });
    co_await lookup->done.wait();
    co_return lookup->addresses;
}

} // namespace

AddressPolicy::AddressPolicy(QStringList privateHosts, std::shared_ptr<const OwnNetworks> own)
    : m_privateHosts(std::move(privateHosts))
    , m_own(std::move(own))
{
}

const AddressPolicy& AddressPolicy::forJobs()
{
    static const AddressPolicy policy(appEnv().jobPrivateHosts().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return policy;
}

AddressPolicy AddressPolicy::withPrivateOrigins(const QStringList& addresses) const
{
    AddressPolicy widened = *this;
    for (const QString& address : addresses) {
        const QUrl url(address);
        const QHostAddress literal(canonicalHost(url));
        const QString hostPort = canonicalHost(url) + QLatin1Char(':') + QString::number(url.port(defaultPort(url.scheme().toLower())));
        if (!literal.isNull() && isNonPublic(literal) && !widened.m_privateHosts.contains(hostPort))
            widened.m_privateHosts << hostPort;
    }
    return widened;
}

AddressPolicy AddressPolicy::withDocumentScheme(const QString& scheme) const
{
    AddressPolicy widened = *this;
    if (!scheme.isEmpty() && !widened.m_documentSchemes.contains(scheme.toLower()))
        widened.m_documentSchemes << scheme.toLower();
    return widened;
}

AddressPolicy AddressPolicy::forEngine()
{
    const AppEnv& env = appEnv();
    return forJobs().withPrivateOrigins({env.twitterOAuthWebHost(), env.twitterWebHost(), env.webViewStartPage()});
}

AddressPolicy AddressPolicy::forXSession()
{
    const AppEnv& env = appEnv();
    return forJobs().withPrivateOrigins({env.twitterOAuthWebHost(), env.twitterWebHost()}).withDocumentScheme(env.deepLinkScheme());
}

bool AddressPolicy::isNonPublic(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isNonPublic4(address.toIPv4Address());
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return true;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // ::/96 (unspecified, loopback, the old IPv4-compatible form), ::ffff:0:0/96 (IPv4-mapped),
    // NAT64's 64:ff9b::/96 and 6to4's 2002::/16 carry an IPv4 address.
    if (const std::optional<quint32> v4 = OwnNetworks::embeddedIpv4(bytes))
        return isNonPublic4(*v4);
    if (bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xff && bytes[3] == 0x9b && bytes[4] == 0x00 && bytes[5] == 0x01)
        return true; // 64:ff9b:1::/48, local-use NAT64
    if (bytes[0] == 0x01 && bytes[1] == 0x00 && allZero(bytes, 2, 8))
        return true; // 100::/64, discard only
    if ((bytes[0] & 0xfe) == 0xfc)
        return true; // fc00::/7, unique local
    if (bytes[0] == 0xfe && (bytes[1] & 0x80) != 0)
        return true; // fe80::/10 link-local, fec0::/10 site-local
    return bytes[0] == 0xff; // ff00::/8, multicast
}

QString AddressPolicy::canonicalHost(const QUrl& url)
{
    QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return {};
    if (host.contains(QLatin1Char(':'))) {
        const QHostAddress address(host);
        return address.isNull() ? QString() : address.toString();
    }
    const QByteArray ace = QUrl::toAce(host);
    if (!ace.isEmpty())
        host = QString::fromLatin1(ace).toLower();
    QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    if (parts.isEmpty() || parts.contains(QString()))
        return {};
    if (endsInANumber(parts)) {
        const std::optional<quint32> address = parseIpv4(parts);
        return address ? QHostAddress(*address).toString() : QString();
    }
    return parts.join(QLatin1Char('.'));
}

QString AddressPolicy::forLog(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

bool AddressPolicy::mayBePrivate(const QUrl& url, const QString& host) const
{
    if (m_privateHosts.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const QString here = host + QLatin1Char(':') + QString::number(url.port(defaultPort(scheme)));
    return m_privateHosts.contains(here);
}

AddressPolicy::Refusal AddressPolicy::check(const QUrl& url, Use use) const
{
    const QString scheme = url.scheme().toLower();
    // Content of the page itself, or an empty frame: no host is reached.
    if (use == Use::subresource
        && (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || url == QUrl(QStringLiteral("about:blank"))
            || url == QUrl(QStringLiteral("about:srcdoc"))))
        return std::nullopt;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool socket = use == Use::subresource && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss"));
    if (use == Use::document && m_documentSchemes.contains(scheme))
        return std::nullopt;
    if (!web && !socket)
        return QString::fromLatin1(kSchemeNotAllowed);
    if (!url.isValid())
        return QString::fromLatin1(kInvalidAddress);
    const QString host = canonicalHost(url);
    if (host.isEmpty())
        return QString::fromLatin1(kInvalidAddress);
    if (mayBePrivate(url, host))
        return std::nullopt;
    const QHostAddress literal(host);
    if (!literal.isNull())
        return checkAddress(literal);
    static const std::array<QLatin1String, 4> localSuffixes{QLatin1String(".localhost"), QLatin1String(".local"), QLatin1String(".internal"),
                                                            QLatin1String(".home.arpa")};
    if (host == QLatin1String("localhost") || !host.contains(QLatin1Char('.')))
        return QString::fromLatin1(kPrivateHostName); // single labels only resolve through a local search domain
    for (const QLatin1String& suffix : localSuffixes)
        if (host.endsWith(suffix) || host == suffix.mid(1))
            return QString::fromLatin1(kPrivateHostName);
    return std::nullopt;
}

AddressPolicy::Refusal AddressPolicy::checkResolved(const QUrl& url, const QHostAddress& address) const
{
    if (mayBePrivate(url, canonicalHost(url)))
        return std::nullopt;
    return checkAddress(address);
}

AddressPolicy::Refusal AddressPolicy::checkAddress(const QHostAddress& address) const
{
    if (isNonPublic(address))
        return QString::fromLatin1(kPrivateAddress);
    if (m_own && m_own->contains(address))
        return QString::fromLatin1(kOwnNetwork);
    return std::nullopt;
}

QCoro::Task<AddressPolicy::Refusal> AddressPolicy::checkJobAddress(QUrl url) const
{
    if (Refusal refused = check(url))
        co_return refused;
    const QString host = canonicalHost(url);
    if (!QHostAddress(host).isNull() || mayBePrivate(url, host))
        co_return std::nullopt;
    QList<QHostAddress> addresses;
    if (m_lookup) {
        addresses = co_await m_lookup(host);
    } else {
        try {
            addresses = co_await withTimeout(lookUp(host), kLookupLimit, "host lookup");
        } catch (const TimeoutError&) {
            co_return QString::fromLatin1(kHostNotFound);
        }
    }
    if (addresses.isEmpty())
        co_return QString::fromLatin1(kHostNotFound);
    for (const QHostAddress& address : std::as_const(addresses))
        if (Refusal refused = checkResolved(url, address))
            co_return refused;
    co_return std::nullopt;
}

AddressPolicy AddressPolicy::withLookup(Lookup lookup) const
{
    AddressPolicy other = *this;
    other.m_lookup = std::move(lookup);
    return other;
}

} // namespace qn
