#include "feature/app/data/twitter_service.h"

#include "core/async/clock.h"
#include "core/env/app_env.h"
#include "core/network/json_reader.h"
#include "core/network/network.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace qn {

// Braced lists stay out of co_await expressions here: GCC 12 miscompiles them there.

QMap<QString, QString> TwitterService::tokenReply(const HttpResponse& response)
{
    if (!response.data.is_string())
        throw std::invalid_argument("the X reply is not text");
    return splitQuery(QString::fromStdString(response.data.get<std::string>()));
}

TwitterService::TwitterService(Network& network)
    : TwitterService(network, {appEnv().twitterConsumerKey(), appEnv().twitterConsumerSecret(), appEnv().twitterApiHost()})
{
}

TwitterService::TwitterService(Network& network, Credentials credentials)
    : m_network(network)
    , m_credentials(std::move(credentials))
{
}

OAuthParams TwitterService::requestHeader(const QString& oauthToken, const QString& oauthVerifier, const QString& redirectURI) const
{
    const qint64 ms = Clock::current().now().toMSecsSinceEpoch(); // one reading for timestamp and nonce
    // The nonce must never repeat: the clock reading alone repeats for two calls in one millisecond
    // (the access token and the profile call follow each other that fast), so random digits follow it.
    const QString nonce = QString::number(ms) + QString::number(QRandomGenerator::system()->generate64() % 1000000000ULL).rightJustified(9, QLatin1Char('0'));
    OAuthParams params{
        {QStringLiteral("oauth_consumer_key"), m_credentials.consumerKey},
        {QStringLiteral("oauth_token"), oauthToken},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_timestamp"), QString::number(ms / 1000)},
        {QStringLiteral("oauth_nonce"), nonce},
        {QStringLiteral("oauth_version"), QStringLiteral("1.0")},
    };
    if (!redirectURI.isEmpty())
        params.emplace_back(QStringLiteral("oauth_callback"), redirectURI);
    if (!oauthVerifier.isEmpty())
        params.emplace_back(QStringLiteral("oauth_verifier"), oauthVerifier);
    return params;
}

QString TwitterService::generateAuthHeader(const OAuthParams& params)
{
    QStringList entries;
    for (const auto& [key, value] : params)
        entries << key + QStringLiteral("=\"") + Signature::encode(value) + QLatin1Char('"');
    return QStringLiteral("OAuth ") + entries.join(QStringLiteral(", "));
}

OAuthParams TwitterService::signedParams(OAuthParams params, const QString& url, const QString& method, const QString& tokenSecret) const
{
    const QString signature = Signature(url, method, params, m_credentials.consumerSecret, tokenSecret).signatureHmacSha1();
    params.emplace_back(QStringLiteral("oauth_signature"), signature);
    return params;
}

QMap<QString, QString> TwitterService::splitQuery(const QString& text)
{
    QMap<QString, QString> map;
    const auto decode = [](QString part) { return QUrl::fromPercentEncoding(part.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()); };
    for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        map.insert(decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return map;
}

QCoro::Task<QMap<QString, QString>> TwitterService::getTwitterOauthToken(QString callback)
{
    const QString url = m_credentials.apiHost + QStringLiteral("/oauth/request_token");
    const OAuthParams params = signedParams(requestHeader({}, {}, callback), url, QStringLiteral("POST"), {});
    std::vector<std::pair<QString, QString>> headers{{QStringLiteral("Authorization"), generateAuthHeader(params)}};
    const HttpResponse response = co_await m_network.twitterPost(QUrl(url), std::move(headers));
    co_return tokenReply(response);
}

QString TwitterService::getAuthorizeUrl(const QString& token) const
{
    return m_credentials.apiHost + QStringLiteral("/oauth/authorize?oauth_token=") + token;
}

QCoro::Task<TwitterEntity> TwitterService::getTwitterAccessToken(QString token, QString verifier)
{
    const QString url = m_credentials.apiHost + QStringLiteral("/oauth/access_token");
    const OAuthParams params = signedParams(requestHeader(token, verifier), url, QStringLiteral("POST"), {});
    std::vector<std::pair<QString, QString>> headers{{QStringLiteral("Authorization"), generateAuthHeader(params)}};
    const HttpResponse response = co_await m_network.twitterPost(QUrl(url), std::move(headers));
    const QMap<QString, QString> reply = tokenReply(response);
    const QString accessToken = reply.value(QStringLiteral("oauth_token"));
    const QString accessSecret = reply.value(QStringLiteral("oauth_token_secret"));
    const nlohmann::ordered_json profile = co_await getTwitterUserInfo(accessToken, accessSecret);

    TwitterEntity entity;
    entity.authToken = accessToken;
    entity.authTokenSecret = accessSecret;
    bool ok = false;
    const qint64 userId = reply.value(QStringLiteral("user_id"), QStringLiteral("0")).toLongLong(&ok);
    entity.userId = ok ? userId : 0;
    entity.userName = json::optionalText(profile, "name").value_or(QString());
    entity.screenName = reply.value(QStringLiteral("screen_name"));
    entity.thumbnail = json::optionalText(profile, "profile_image_url_https").value_or(QString());
    co_return entity;
}

QCoro::Task<nlohmann::ordered_json> TwitterService::getTwitterUserInfo(QString accessToken, QString accessSecret)
{
    const QString url = m_credentials.apiHost + QStringLiteral("/1.1/account/verify_credentials.json?include_email=true");
    const OAuthParams params = signedParams(requestHeader(accessToken), url, QStringLiteral("GET"), accessSecret);
    std::vector<std::pair<QString, QString>> headers{{QStringLiteral("Authorization"), generateAuthHeader(params)}};
    const HttpResponse response = co_await m_network.twitterGet(QUrl(url), std::move(headers));
    if (!response.data.is_object())
        throw std::invalid_argument("the profile reply is not a JSON object");
    co_return response.data;
}

} // namespace qn
