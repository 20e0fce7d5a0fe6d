/*
 * Decides for a connection whether it goes direct, through an HTTP or SOCKS5 proxy, or nowhere. A
 * plan looks at its pending reason first, then at the user's mode. In system mode loopback targets
 * go direct, then the environment's proxies are asked, and the desktop only when the environment
 * names none. A proxy that is called for but cannot be used gives an unusable route that carries
 * its reason, and this route is passed on as the answer instead of trying the next source.
 */
#include "core/network/proxy.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QRegularExpression>

namespace qn {

namespace {

// "host:port", with brackets around an IPv6 address.
QString hostPort(const QString& host, quint16 port)
{
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

ProxyRoute manualRoute(const ProxySettings& settings)
{
    ProxyRoute route;
    route.kind = settings.mode == ProxyMode::socks5 ? ProxyRoute::Kind::socks5 : ProxyRoute::Kind::http;
    route.host = settings.host.trimmed();
    // routeFor() comes here only after problem() has found nothing, so for a connection the port
    // lies in 1 to 65535 and the cast keeps its value.
    route.port = static_cast<quint16>(settings.port);
    route.user = settings.user;
    route.password = settings.password;
    return route;
}

} // namespace

// Reports the first problem found, and none for the modes without a manual proxy. The texts are
// only marked for translation and come back in English, which lets routeFor() put them into its
// English reason.
std::optional<const char*> ProxySettings::problem() const
{
    if (!isManual())
        return std::nullopt;
    const QString name = host.trimmed();
    if (name.isEmpty())
        return QT_TRANSLATE_NOOP("Proxy", "Enter the proxy's host name or address.");
    // The name is tried as the host of a throwaway URL, so that QUrl's strict parser judges it.
    QUrl probe;
    probe.setScheme(QStringLiteral("http"));
    probe.setHost(name, QUrl::StrictMode);
    if (!probe.isValid() || probe.host().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('@')))
        return QT_TRANSLATE_NOOP("Proxy", "The proxy's host name is not valid.");
    if (port < 1 || port > 65535)
        return QT_TRANSLATE_NOOP("Proxy", "Enter the proxy's port, a number from 1 to 65535.");
    if (user.isEmpty() && !password.isEmpty())
        return QT_TRANSLATE_NOOP("Proxy", "A password needs a user name.");
    // Basic authentication joins user and password with a colon and splits at the first one, so a
    // colon in the user name would move part of it into the password.
    if (user.contains(QLatin1Char(':')))
        return QT_TRANSLATE_NOOP("Proxy", "The user name may not contain a colon.");
    return std::nullopt;
}

QString ProxySettings::modeKey(ProxyMode mode)
{
    switch (mode) {
    case ProxyMode::none:
        return QStringLiteral("none");
    case ProxyMode::http:
        return QStringLiteral("http");
    case ProxyMode::socks5:
        return QStringLiteral("socks5");
    case ProxyMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ProxyMode> ProxySettings::modeFromKey(const QString& key)
{
    // Searching through modeKey() keeps both directions in step. The match is case-sensitive, and
    // an unknown key gives none, leaving the choice of a default to the caller.
    for (const ProxyMode mode : {ProxyMode::system, ProxyMode::none, ProxyMode::http, ProxyMode::socks5})
        if (key == modeKey(mode))
            return mode;
    return std::nullopt;
}

ProxyRoute ProxyRoute::unusable(QString problem)
{
    ProxyRoute route;
    route.kind = Kind::unusable;
    route.problem = std::move(problem);
    return route;
}

QNetworkProxy ProxyRoute::toQt() const
{
    // An unusable route comes out as NoProxy, which Qt takes as a direct connection, so the caller
    // has to test the kind before converting.
    switch (kind) {
    case Kind::http:
        return QNetworkProxy(QNetworkProxy::HttpProxy, host, port, user, password);
    case Kind::socks5:
        return QNetworkProxy(QNetworkProxy::Socks5Proxy, host, port, user, password);
    case Kind::direct:
    case Kind::unusable:
        break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QString ProxyRoute::maskLogin(const QString& login)
{
    // The first character of a one-character login would be the whole login, so it gets dots
    // alone. The number of dots is fixed and does not tell the length.
    if (login.size() <= 1)
        return QStringLiteral("•••");
    return login.left(1) + QStringLiteral("•••");
}

QString ProxyRoute::describe() const
{
    QString text;
    switch (kind) {
    case Kind::direct:
        return QCoreApplication::translate("Proxy", "No proxy");
    case Kind::unusable:
        return QCoreApplication::translate("Proxy", "The proxy setting cannot be used");
    case Kind::http:
        text = QCoreApplication::translate("Proxy", "HTTP proxy %1").arg(hostPort(host, port));
        break;
    case Kind::socks5:
        text = QCoreApplication::translate("Proxy", "SOCKS5 proxy %1").arg(hostPort(host, port));
        break;
    }
    if (!user.isEmpty())
        text += QCoreApplication::translate("Proxy", " (login %1)").arg(maskLogin(user));
    return text;
}

QString ProxyRoute::forLog() const
{
    switch (kind) {
    case Kind::direct:
        return QStringLiteral("direct");
    case Kind::unusable:
        return QStringLiteral("unusable (") + problem + QLatin1Char(')');
    case Kind::http:
    case Kind::socks5:
        break;
    }
    return (kind == Kind::http ? QStringLiteral("HTTP proxy ") : QStringLiteral("SOCKS5 proxy ")) + hostPort(host, port)
           + (user.isEmpty() ? QString() : QStringLiteral(" (login ") + maskLogin(user) + QLatin1Char(')'));
}

ProxyRoute EnvironmentProxies::parse(const QString& value)
{
    QString text = value.trimmed();
    // Without a scheme, "host:8080" would be read as a URL of the scheme "host", so http is put in
    // front before parsing.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return ProxyRoute::unusable(QStringLiteral("the proxy address \"%1\" of the environment is not valid").arg(url.toString(QUrl::RemoveUserInfo)));
    ProxyRoute route;
    if (scheme == QLatin1String("http")) {
        route.kind = ProxyRoute::Kind::http;
    } else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h")) {
        // Both hand the target's name to the proxy: nothing of it is resolved here.
        route.kind = ProxyRoute::Kind::socks5;
    } else if (scheme == QLatin1String("https")) {
        return ProxyRoute::unusable(QStringLiteral("a proxy reached over TLS (https://) is not supported"));
    } else {
        return ProxyRoute::unusable(QStringLiteral("proxies of the kind \"%1\" are not supported").arg(scheme));
    }
    route.host = url.host();
    // The kind must be set by now, as it picks the port for an address that names none: 1080 for
    // SOCKS5, 80 for HTTP.
    route.port = static_cast<quint16>(url.port(route.kind == ProxyRoute::Kind::socks5 ? 1080 : 80));
    // Login parts are percent-encoded in a URL, and the proxy needs them plain: "p%40ss" becomes
    // "p@ss".
    route.user = url.userName(QUrl::FullyDecoded);
    route.password = url.password(QUrl::FullyDecoded);
    return route;
}

bool EnvironmentProxies::exempt(const QStringList& noProxy, const QString& host, int port)
{
    const QString name = host.toLower();
    const QHostAddress address(name);
    for (QString entry : noProxy) {
        entry = entry.trimmed().toLower();
        if (entry.isEmpty())
            continue;
        if (entry == QLatin1String("*"))
            return true;
        // An entry may name a port ("host:8080", "[::1]:8080").
        int entryPort = -1;
        if (entry.startsWith(QLatin1Char('['))) {
            const qsizetype close = entry.indexOf(QLatin1Char(']'));
            if (close > 0 && entry.mid(close + 1).startsWith(QLatin1Char(':')))
                entryPort = entry.mid(close + 2).toInt();
            // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1
            // give "::1" and the text from index 6 gives the port.
            entry = entry.mid(1, close > 0 ? close - 1 : -1);
        } else if (entry.count(QLatin1Char(':')) == 1) {
            // Exactly one colon means host and port; a bare IPv6 address has more and stays whole.
            entryPort = entry.section(QLatin1Char(':'), 1).toInt();
            entry = entry.section(QLatin1Char(':'), 0, 0);
        }
        // Ports are compared only when both are known: "host:8080" passes over a target on 443 but
        // still applies to one whose port is -1.
        if (entryPort > 0 && port > 0 && entryPort != port)
            continue;
        if (!address.isNull()) {
            if (entry.contains(QLatin1Char('/'))) {
                const auto subnet = QHostAddress::parseSubnet(entry);
                // parseSubnet() gives a length of -1 for text it cannot read, and such an entry
                // matches nothing.
                if (subnet.second >= 0 && address.isInSubnet(subnet))
                    return true;
            } else if (QHostAddress(entry) == address) {
                return true;
            }
            continue;
        }
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        // The added dot keeps the match on label borders: "example.com" covers api.example.com but
        // not myexample.com.
        if (name == entry || name.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

EnvironmentProxies EnvironmentProxies::from(const QProcessEnvironment& environment)
{
    const auto read = [&environment](const char* name) -> std::optional<QString> {
        const QString lower = QString::fromLatin1(name);
        // A blank value counts as unset, so an empty lower-case variable lets the one in capitals
        // through.
        for (const QString& key : {lower, lower.toUpper()}) {
            const QString value = environment.value(key).trimmed();
            if (!value.isEmpty())
                return value;
        }
        return std::nullopt;
    };
    EnvironmentProxies proxies;
    if (const auto value = read("http_proxy"))
        proxies.m_http = parse(*value);
    if (const auto value = read("https_proxy"))
        proxies.m_https = parse(*value);
    if (const auto value = read("all_proxy"))
        proxies.m_all = parse(*value);
    if (const auto value = read("no_proxy"))
        proxies.m_noProxy = value->split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    return proxies;
}

std::optional<ProxyRoute> EnvironmentProxies::routeFor(const QUrl& target) const
{
    // A no_proxy list on its own does not count: with no proxy named, the answer is none and the
    // plan goes on to the desktop.
    if (empty())
        return std::nullopt;
    const QString scheme = target.scheme().toLower();
    std::optional<ProxyRoute> route;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        route = m_http;
    else if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        route = m_https;
    if (!route)
        route = m_all;
    if (!route)
        return std::nullopt;
    // Asked only once a proxy is found, so that "exempt from the proxy" (direct) stays distinct
    // from "no proxy named for this scheme" (none).
    if (exempt(m_noProxy, target.host(), target.port()))
        return ProxyRoute::direct();
    return route;
}

ProxyPlan::ProxyPlan(ProxySettings settings, EnvironmentProxies environment, DesktopLookup desktop)
    : m_settings(std::move(settings))
    , m_environment(std::move(environment))
    , m_desktop(desktop ? std::move(desktop) : DesktopLookup(&ProxyPlan::qtDesktopLookup))
{
}

ProxyPlan ProxyPlan::pending(ProxySettings settings, QString reason)
{
    // The empty environment is passed explicitly to keep the default argument from reading the
    // process's variables, which a pending plan never consults. The reason must not be empty,
    // since an empty one is what marks a plan as not pending.
    ProxyPlan plan(std::move(settings), EnvironmentProxies());
    plan.m_pending = std::move(reason);
    return plan;
}

ProxyRoute ProxyPlan::routeFor(const QUrl& target) const
{
    if (!m_pending.isEmpty())
        return ProxyRoute::unusable(m_pending);
    switch (m_settings.mode) {
    case ProxyMode::none:
        return ProxyRoute::direct();
    case ProxyMode::http:
    case ProxyMode::socks5:
        if (const auto problem = m_settings.problem())
            return ProxyRoute::unusable(QStringLiteral("the proxy setting is incomplete: ") + QString::fromLatin1(*problem));
        return manualRoute(m_settings);
    case ProxyMode::system:
        break;
    }
    if (isLoopback(target.host()))
        return ProxyRoute::direct();
    // An unusable route counts as an answer too: a malformed https_proxy stops https connections
    // instead of letting the desktop's proxy take over.
    if (const std::optional<ProxyRoute> fromEnvironment = m_environment.routeFor(target))
        return *fromEnvironment;
    if (!m_environment.empty())
        return ProxyRoute::direct(); // the environment names proxies, none for this kind of connection
    return m_desktop(target);
}

ProxyRoute ProxyPlan::routeFor(const QString& scheme, const QString& host, int port) const
{
    QUrl target;
    target.setScheme(scheme);
    target.setHost(host);
    // A port of -1 leaves the URL without one, which no_proxy entries then match whatever port
    // they name.
    target.setPort(port);
    return routeFor(target);
}

QString ProxyPlan::describeForLog() const
{
    if (!m_pending.isEmpty())
        return QStringLiteral("unusable (") + m_pending + QLatin1Char(')');
    switch (m_settings.mode) {
    case ProxyMode::system:
        return QStringLiteral("the system's proxy setting");
    case ProxyMode::none:
        return QStringLiteral("no proxy");
    case ProxyMode::http:
    case ProxyMode::socks5:
        break;
    }
    return manualRoute(m_settings).forLog();
}

ProxyRoute ProxyPlan::qtDesktopLookup(const QUrl& target)
{
    const QList<QNetworkProxy> answers = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target));
    // Only the first answer: a desktop list that goes on with "direct" is no licence to go direct
    // when its proxy fails.
    if (answers.isEmpty())
        return ProxyRoute::direct();
    const QNetworkProxy& first = answers.constFirst();
    ProxyRoute route;
    switch (first.type()) {
    case QNetworkProxy::HttpProxy:
    // A caching proxy is kept as the plain http kind, so toQt() later gives an HttpProxy that
    // tunnels.
    case QNetworkProxy::HttpCachingProxy:
        route.kind = ProxyRoute::Kind::http;
        break;
    case QNetworkProxy::Socks5Proxy:
        route.kind = ProxyRoute::Kind::socks5;
        break;
    case QNetworkProxy::NoProxy:
    case QNetworkProxy::DefaultProxy:
        return ProxyRoute::direct();
    default:
        // Other kinds, such as an FTP caching proxy, are refused here, because going direct would
        // bypass a proxy the desktop asks for.
        return ProxyRoute::unusable(QStringLiteral("the desktop names a kind of proxy the node cannot use"));
    }
    route.host = first.hostName();
    route.port = first.port();
    route.user = first.user();
    route.password = first.password();
    return route;
}

} // namespace qn
