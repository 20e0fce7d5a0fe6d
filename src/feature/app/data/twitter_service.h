#pragma once

#include "core/network/http_types.h"
#include "feature/app/data/signature.h"
#include "feature/app/data/twitter_entity.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

namespace qn {

class Network;

// X account linking with three-legged OAuth 1.0a: request token, authorization page, access token,
// profile. Keeps no state between calls; every failure reaches the caller.
class TwitterService {
public:
    struct Credentials {
        QString consumerKey;
        QString consumerSecret;
        QString apiHost; // origin of the X API, e.g. https://api.x.com
    };

    explicit TwitterService(Network& network);
    TwitterService(Network& network, Credentials credentials);

    // The OAuth parameters of one call, in their fixed order (without the signature).
    [[nodiscard]] OAuthParams requestHeader(const QString& oauthToken = {}, const QString& oauthVerifier = {},
                                            const QString& redirectURI = {}) const;
    // "OAuth k=\"v\", ..." with every value encoded.
    [[nodiscard]] static QString generateAuthHeader(const OAuthParams& params);

    [[nodiscard]] QCoro::Task<QMap<QString, QString>> getTwitterOauthToken(QString callback);
    [[nodiscard]] QString getAuthorizeUrl(const QString& token) const;
    [[nodiscard]] QCoro::Task<TwitterEntity> getTwitterAccessToken(QString token, QString verifier);
    [[nodiscard]] QCoro::Task<nlohmann::ordered_json> getTwitterUserInfo(QString accessToken, QString accessSecret);

    // "a=1&b=2" into a map, each part percent-decoded ("+" as a space).
    [[nodiscard]] static QMap<QString, QString> splitQuery(const QString& text);
    // The fields of a token reply (its body is form-encoded text); throws std::invalid_argument when
    // the body is not text.
    [[nodiscard]] static QMap<QString, QString> tokenReply(const HttpResponse& response);

private:
    [[nodiscard]] OAuthParams signedParams(OAuthParams params, const QString& url, const QString& method, const QString& tokenSecret) const;

    Network& m_network;
    Credentials m_credentials;
};

} // namespace qn
