#pragma once

#include "core/network/proxy_settings.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace qn {

// Where one connection goes: straight to its target, through a proxy, or nowhere (a proxy is
// called for that cannot be used: the connection fails, it never goes direct instead).
struct ProxyRoute {
    enum class Kind { direct, http, socks5, unusable };
    Kind kind = Kind::direct;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    // Why an unusable route cannot be used (English, for logs and errors).
    QString problem;

    [[nodiscard]] static ProxyRoute direct() { return {}; }
    [[nodiscard]] static ProxyRoute unusable(QString problem);

    [[nodiscard]] bool viaProxy() const { return kind == Kind::http || kind == Kind::socks5; }
    // Qt's form: no proxy for a direct route; an HTTP proxy tunnels every connection with CONNECT,
    // a SOCKS5 proxy gets the target's name (nothing is resolved here). Not for unusable routes.
    [[nodiscard]] QNetworkProxy toQt() const;
    // "HTTP proxy proxy.example:3128 (login a•••)", "SOCKS5 proxy …", "no proxy" — the login
    // masked, never the password. In the user's language.
    [[nodiscard]] QString describe() const;
    // The same in English for log lines.
    [[nodiscard]] QString forLog() const;
    // The login as the screens show it: its first character and dots.
    [[nodiscard]] static QString maskLogin(const QString& login);

    bool operator==(const ProxyRoute&) const = default;
};

// The proxies the environment names: http_proxy, https_proxy, all_proxy and no_proxy (each also
// in capitals; the lower-case name wins), read as curl reads them.
class EnvironmentProxies {
public:
    [[nodiscard]] static EnvironmentProxies from(const QProcessEnvironment& environment);

    // Whether the environment names any proxy at all.
    [[nodiscard]] bool empty() const { return !m_http && !m_https && !m_all; }
    // The route the environment gives a connection to `target`: http_proxy for http and ws,
    // https_proxy for https and wss, all_proxy for these when their own is unset and for every
    // other scheme; direct where no_proxy names the host. None when the environment names no
    // proxy for it.
    [[nodiscard]] std::optional<ProxyRoute> routeFor(const QUrl& target) const;
    // One proxy address ("http://user:pw@host:3128", "socks5h://host:1080", "host:8080").
    [[nodiscard]] static ProxyRoute parse(const QString& value);
    // Whether a no_proxy list names `host` (port -1: any): "*", host names and their domains
    // (with or without a leading dot), addresses and subnets ("10.0.0.0/8").
    [[nodiscard]] static bool exempt(const QStringList& noProxy, const QString& host, int port);

private:
    std::optional<ProxyRoute> m_http;
    std::optional<ProxyRoute> m_https;
    std::optional<ProxyRoute> m_all;
    QStringList m_noProxy;
};

// The proxy rules in force: the user's setting, and for the system setting what the environment
// said when they were made and what the desktop says (asked per connection).
class ProxyPlan {
public:
    // The desktop's proxy for a connection to a URL (Qt's system lookup unless given).
    using DesktopLookup = std::function<ProxyRoute(const QUrl& target)>;

    explicit ProxyPlan(ProxySettings settings = {}, EnvironmentProxies environment = EnvironmentProxies::from(QProcessEnvironment::systemEnvironment()),
                       DesktopLookup desktop = {});

    // A plan whose every route is unusable for `reason` (while a stored password is still read).
    [[nodiscard]] static ProxyPlan pending(ProxySettings settings, QString reason);

    [[nodiscard]] const ProxySettings& settings() const { return m_settings; }
    // Whether the plan waits for something (the keychain's answer) or names a fault of the file.
    [[nodiscard]] bool isPending() const { return !m_pending.isEmpty(); }
    // The route of a connection to `target` (its scheme, host and port). A manual proxy carries
    // every connection, to whatever host; the system setting leaves the loopback direct, as the
    // desktops do (a proxy elsewhere cannot reach this machine's loopback).
    [[nodiscard]] ProxyRoute routeFor(const QUrl& target) const;
    // The same for a connection to `host:port` spoken in `scheme` ("postgresql", "wss", …).
    [[nodiscard]] ProxyRoute routeFor(const QString& scheme, const QString& host, int port) const;
    // The setting in a log line: "the system's proxy setting", "no proxy", or the manual proxy
    // (its login masked).
    [[nodiscard]] QString describeForLog() const;

    // Qt's desktop lookup (libproxy on Linux: the desktop's settings), the first answer only.
    [[nodiscard]] static ProxyRoute qtDesktopLookup(const QUrl& target);

private:
    ProxySettings m_settings;
    EnvironmentProxies m_environment;
    DesktopLookup m_desktop;
    QString m_pending;
};

} // namespace qn
