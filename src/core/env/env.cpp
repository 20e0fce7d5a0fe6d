#include "core/env/env.h"

#include "core/env/env_values.h"

#include <QByteArray>

namespace qn {

namespace envdata {

QString decode(const unsigned char* data, const unsigned char* key, std::size_t size)
{
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (std::size_t i = 0; i < size; ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(data[i] ^ key[i]);
    return QString::fromUtf8(bytes);
}

} // namespace envdata

Env::Env()
    : m_twitterConsumerSecret(envdata::twitterConsumerSecret())
    , m_twitterConsumerKey(envdata::twitterConsumerKey())
    , m_deepLinkScheme(envdata::deepLinkScheme())
    , m_deepLinkHost(envdata::deepLinkHost())
    , m_canisterId(envdata::canisterId())
    , m_wsUrl(envdata::wsUrl())
    , m_baseUrl(envdata::baseUrl())
    , m_postgresHost(envdata::postgresHost())
    , m_postgresPort(envdata::postgresPort())
    , m_postgresDb(envdata::postgresDb())
    , m_postgresUser(envdata::postgresUser())
    , m_postgresPassword(envdata::postgresPassword())
    , m_environment(envdata::environment())
    , m_postgresSslMode(envdata::postgresSslMode())
    , m_postgresSslRootCert(envdata::postgresSslRootCert())
    , m_twitterApiHost(envdata::twitterApiHost())
    , m_twitterWebHost(envdata::twitterWebHost())
    , m_twitterJobHosts(envdata::twitterJobHosts())
    , m_twitterOAuthWebHost(envdata::twitterOAuthWebHost())
    , m_icGatewayHost(envdata::icGatewayHost())
    , m_webViewStartPage(envdata::webViewStartPage())
    , m_jobPrivateHosts(envdata::jobPrivateHosts())
    , m_icRootKey(envdata::icRootKey())
{
}

const AppEnv& AppEnv::instance()
{
    static const Env env;
    return env;
}

} // namespace qn
