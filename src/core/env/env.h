#pragma once

#include "core/env/app_env.h"

namespace qn {

// The one concrete configuration; its values are generated from the build's settings profile.
class Env final : public AppEnv {
public:
    Env();

    [[nodiscard]] QString twitterConsumerSecret() const override { return m_twitterConsumerSecret; }
    [[nodiscard]] QString twitterConsumerKey() const override { return m_twitterConsumerKey; }
    [[nodiscard]] QString deepLinkScheme() const override { return m_deepLinkScheme; }
    [[nodiscard]] QString deepLinkHost() const override { return m_deepLinkHost; }
    [[nodiscard]] QString canisterId() const override { return m_canisterId; }
    [[nodiscard]] QString wsUrl() const override { return m_wsUrl; }
    [[nodiscard]] QString baseUrl() const override { return m_baseUrl; }
    [[nodiscard]] QString postgresHost() const override { return m_postgresHost; }
    [[nodiscard]] int postgresPort() const override { return m_postgresPort; }
    [[nodiscard]] QString postgresDb() const override { return m_postgresDb; }
    [[nodiscard]] QString postgresUser() const override { return m_postgresUser; }
    [[nodiscard]] QString postgresPassword() const override { return m_postgresPassword; }
    [[nodiscard]] QString environment() const override { return m_environment; }
    [[nodiscard]] QString postgresSslMode() const override { return m_postgresSslMode; }
    [[nodiscard]] QString postgresSslRootCert() const override { return m_postgresSslRootCert; }
    [[nodiscard]] QString twitterApiHost() const override { return m_twitterApiHost; }
    [[nodiscard]] QString twitterWebHost() const override { return m_twitterWebHost; }
    [[nodiscard]] QString twitterJobHosts() const override { return m_twitterJobHosts; }
    [[nodiscard]] QString twitterOAuthWebHost() const override { return m_twitterOAuthWebHost; }
    [[nodiscard]] QString icGatewayHost() const override { return m_icGatewayHost; }
    [[nodiscard]] QString webViewStartPage() const override { return m_webViewStartPage; }
    [[nodiscard]] QString jobPrivateHosts() const override { return m_jobPrivateHosts; }
    [[nodiscard]] QString icRootKey() const override { return m_icRootKey; }

private:
    QString m_twitterConsumerSecret;
    QString m_twitterConsumerKey;
    QString m_deepLinkScheme;
    QString m_deepLinkHost;
    QString m_canisterId;
    QString m_wsUrl;
    QString m_baseUrl;
    QString m_postgresHost;
    int m_postgresPort = 0;
    QString m_postgresDb;
    QString m_postgresUser;
    QString m_postgresPassword;
    QString m_environment;
    QString m_postgresSslMode;
    QString m_postgresSslRootCert;
    QString m_twitterApiHost;
    QString m_twitterWebHost;
    QString m_twitterJobHosts;
    QString m_twitterOAuthWebHost;
    QString m_icGatewayHost;
    QString m_webViewStartPage;
    QString m_jobPrivateHosts;
    QString m_icRootKey;
};

} // namespace qn
