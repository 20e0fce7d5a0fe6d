#pragma once

#include <QString>

namespace qn {

// The deployment's settings, fixed when the application is built. One process-wide instance,
// created on first access through appEnv().
class AppEnv {
public:
    virtual ~AppEnv() = default;
    AppEnv(const AppEnv&) = delete;
    AppEnv& operator=(const AppEnv&) = delete;

    static const AppEnv& instance();

    [[nodiscard]] virtual QString twitterConsumerSecret() const = 0;
    [[nodiscard]] virtual QString twitterConsumerKey() const = 0;
    [[nodiscard]] virtual QString deepLinkScheme() const = 0;
    [[nodiscard]] virtual QString deepLinkHost() const = 0;
    [[nodiscard]] virtual QString canisterId() const = 0;
    [[nodiscard]] virtual QString wsUrl() const = 0;
    [[nodiscard]] virtual QString baseUrl() const = 0;
    [[nodiscard]] virtual QString postgresHost() const = 0;
    [[nodiscard]] virtual int postgresPort() const = 0;
    [[nodiscard]] virtual QString postgresDb() const = 0;
    [[nodiscard]] virtual QString postgresUser() const = 0;
    [[nodiscard]] virtual QString postgresPassword() const = 0;
    [[nodiscard]] virtual QString environment() const = 0;

    // libpq "sslmode" of the remote log connection ("disable", "require", "verify-full", ...).
    [[nodiscard]] virtual QString postgresSslMode() const = 0;
    // The CA bundle file the database server's certificate is checked against ("" for none).
    [[nodiscard]] virtual QString postgresSslRootCert() const = 0;
    // Origins (scheme://host[:port]) of the outside services, and the home web view's start page.
    [[nodiscard]] virtual QString twitterApiHost() const = 0;
    [[nodiscard]] virtual QString twitterWebHost() const = 0;
    // X's other web hosts whose pages X jobs may read (origins, separated by spaces).
    [[nodiscard]] virtual QString twitterJobHosts() const = 0;
    [[nodiscard]] virtual QString twitterOAuthWebHost() const = 0;
    [[nodiscard]] virtual QString icGatewayHost() const = 0;
    [[nodiscard]] virtual QString webViewStartPage() const = 0;
    // "host:port" pairs, separated by spaces, that a job's page may reach although they are private
    // addresses (the local profile's X web host on 127.0.0.1); none in a production build.
    [[nodiscard]] virtual QString jobPrivateHosts() const = 0;
    // DER of the Internet Computer's root BLS key, in hex.
    [[nodiscard]] virtual QString icRootKey() const = 0;

    // The OAuth callback address: scheme "://" host.
    [[nodiscard]] QString oauthCallbackUrl() const { return deepLinkScheme() + QStringLiteral("://") + deepLinkHost(); }
    [[nodiscard]] bool isProduction() const { return environment() == QLatin1String("production"); }

protected:
    AppEnv() = default;
};

[[nodiscard]] inline const AppEnv& appEnv() { return AppEnv::instance(); }

} // namespace qn
