// Linking an X account end to end against localnet's X stand-in, which verifies every signature.
#include "app_fixture.h"
#include "await.h"
#include "localnet_process.h"
#include "raw_http.h"
#include "x_session.h"

#include "core/env/app_env.h"
#include "core/network/network.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/twitter_service.h"

#include <QUrlQuery>

namespace qn {
namespace {

using test::await;

using test::rawHttp;
using test::RawReply;

class TwitterLinkTest : public test::AppFixture {
protected:
    // Signatures carry real time: the stand-in refuses timestamps five minutes off.
    [[nodiscard]] QDateTime startTime() const override { return QDateTime::currentDateTime(); }
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        storage = std::make_unique<SecureStorage>(store);
        network = std::make_unique<Network>(storage->reader(StorageKeys::principalId), localnet.apiBase());
        await(network->initialize());
        service = std::make_unique<TwitterService>(
            *network, TwitterService::Credentials{appEnv().twitterConsumerKey(), appEnv().twitterConsumerSecret(), localnet.xOrigin()});
    }
    // What the user's browser does on the authorization page: sign in to X when it asks, then
    // press "Authorize app", which only a signed-in browser may.
    std::pair<QString, QString> authorize(const QString& token, const QString& account = QStringLiteral("ada_quenlo"))
    {
        const QUrl page(service->getAuthorizeUrl(token));
        const RawReply signedOut = rawHttp("GET", page);
        EXPECT_EQ(signedOut.status, 200);
        EXPECT_TRUE(signedOut.body.contains("not-logged-in"));
        EXPECT_FALSE(signedOut.body.contains("Authorize app"));
        const QUrl approve(localnet.xOrigin() + QStringLiteral("/oauth/authorize/approve?oauth_token=") + token);
        EXPECT_EQ(rawHttp("GET", approve).status, 403) << "no approval without an X session";

        const QNetworkCookie session = test::signInToX(localnet, account);
        const QByteArray cookie = session.name() + '=' + session.value();
        const RawReply signedIn = rawHttp("GET", page, {.cookie = cookie});
        EXPECT_EQ(signedIn.status, 200);
        EXPECT_TRUE(signedIn.body.contains("Authorize app"));
        const RawReply approved = rawHttp("GET", approve, {.cookie = cookie});
        EXPECT_EQ(approved.status, 302);
        const QUrl callback(QString::fromUtf8(approved.location));
        EXPECT_EQ(callback.scheme(), QStringLiteral("quenlonetwork"));
        EXPECT_EQ(callback.host(), QStringLiteral("nodeapp"));
        const QUrlQuery q(callback);
        return {q.queryItemValue(QStringLiteral("oauth_token")), q.queryItemValue(QStringLiteral("oauth_verifier"))};
    }

    test::LocalnetProcess localnet;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<Network> network;
    std::unique_ptr<TwitterService> service;
};

TEST_F(TwitterLinkTest, LinksAnAccountEndToEnd)
{
    const auto requestToken = await(service->getTwitterOauthToken(appEnv().oauthCallbackUrl()));
    const QString token = requestToken.value(QStringLiteral("oauth_token"));
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(requestToken.value(QStringLiteral("oauth_callback_confirmed")), QStringLiteral("true"));

    const auto [callbackToken, verifier] = authorize(token);
    EXPECT_EQ(callbackToken, token);
    const TwitterEntity account = await(service->getTwitterAccessToken(callbackToken, verifier));
    EXPECT_FALSE(account.authToken.isEmpty());
    EXPECT_FALSE(account.authTokenSecret.isEmpty());
    EXPECT_EQ(account.userId, 1234567890123);
    EXPECT_EQ(account.userName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(account.screenName, QStringLiteral("ada_quenlo"));
    EXPECT_EQ(account.thumbnail, localnet.xWebOrigin() + QStringLiteral("/images/ada_normal.png"));

    AuthLocalDataSource local(*storage);
    await(local.setTwitterSession(account));
    const auto stored = await(local.getTwitterSession());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, account);
    EXPECT_EQ(stored->screenName, QStringLiteral("ada_quenlo"));

    // Logs never carry the tokens.
    processEvents();
    const QString errors = readLog(QStringLiteral("error_logs.json"));
    EXPECT_FALSE(errors.contains(account.authTokenSecret));
}

// The linked account is the one the browser was signed in to X as when it authorized the app, as on
// X: its name in the access token's answer and in verify-credentials, with an id of its own.
TEST_F(TwitterLinkTest, TheLinkedAccountIsTheOneTheBrowserSignedInAs)
{
    QSet<qint64> ids;
    for (const QString& account : {QStringLiteral("grace_h"), QStringLiteral("ada_quenlo"), QStringLiteral("linus_t")}) {
        SCOPED_TRACE(account.toStdString());
        const QString token = await(service->getTwitterOauthToken(appEnv().oauthCallbackUrl())).value(QStringLiteral("oauth_token"));
        ASSERT_FALSE(token.isEmpty());
        const auto [callbackToken, verifier] = authorize(token, account);
        const TwitterEntity linked = await(service->getTwitterAccessToken(callbackToken, verifier));
        EXPECT_EQ(linked.screenName, account);
        EXPECT_GT(linked.userId, 0);
        ids.insert(linked.userId);
    }
    EXPECT_EQ(ids.size(), 3) << "each account has an id of its own";
}

TEST_F(TwitterLinkTest, TamperedStaleAndReplayedSignaturesAreRefused)
{
    const QString url = localnet.xOrigin() + QStringLiteral("/oauth/request_token");
    // `bodyParams`: the pairs of a form-encoded body, signed but not in the header.
    const auto sign = [&](const OAuthParams& params, const QString& consumerSecret, const OAuthParams& bodyParams = {}) {
        OAuthParams signedParams = params;
        signedParams.insert(signedParams.end(), bodyParams.begin(), bodyParams.end());
        OAuthParams all = params;
        all.emplace_back(QStringLiteral("oauth_signature"),
                         Signature(url, QStringLiteral("POST"), signedParams, consumerSecret, {}).signatureHmacSha1());
        return TwitterService::generateAuthHeader(all).toUtf8();
    };
    const OAuthParams fresh = service->requestHeader({}, {}, QStringLiteral("quenlonetwork://nodeapp"));
    EXPECT_EQ(rawHttp("POST", QUrl(url), {.authorization = sign(fresh, QStringLiteral("not-the-secret"))}).status, 401) << "wrong key";

    QByteArray tampered = sign(fresh, appEnv().twitterConsumerSecret());
    tampered.replace("oauth_version=\"1.0\"", "oauth_version=\"1.1\"");
    EXPECT_EQ(rawHttp("POST", QUrl(url), {.authorization = tampered}).status, 401) << "a changed parameter";

    const QByteArray good = sign(fresh, appEnv().twitterConsumerSecret());
    EXPECT_EQ(rawHttp("POST", QUrl(url), {.authorization = good}).status, 200);
    EXPECT_EQ(rawHttp("POST", QUrl(url), {.authorization = good}).status, 401) << "a nonce used twice";

    // The pairs of a form-encoded body are signed ("+" a space), those of another body type are not.
    const QString callback = QStringLiteral("quenlonetwork://nodeapp");
    const QByteArray form = "status=hello+world&a=%2A&a=1";
    const QByteArray formType = "application/x-www-form-urlencoded";
    const OAuthParams formParams{{QStringLiteral("status"), QStringLiteral("hello world")}, {QStringLiteral("a"), QStringLiteral("*")},
                                 {QStringLiteral("a"), QStringLiteral("1")}};
    const QString secret = appEnv().twitterConsumerSecret();
    EXPECT_EQ(rawHttp("POST", QUrl(url), {form, formType, sign(service->requestHeader({}, {}, callback), secret, formParams)}).status, 200)
        << "a signed form body";
    EXPECT_EQ(rawHttp("POST", QUrl(url), {form, formType, sign(service->requestHeader({}, {}, callback), secret)}).status, 401)
        << "a form body added after signing";
    const OAuthParams signedStatus{formParams[0]};
    EXPECT_EQ(rawHttp("POST", QUrl(url), {"status=bye", formType, sign(service->requestHeader({}, {}, callback), secret, signedStatus)}).status, 401)
        << "a form body changed after signing";
    EXPECT_EQ(rawHttp("POST", QUrl(url), {form, "text/plain", sign(service->requestHeader({}, {}, callback), secret)}).status, 200)
        << "a body of another type is not signed";

    const auto requestToken = await(service->getTwitterOauthToken(QStringLiteral("quenlonetwork://nodeapp")));
    // An access token without the user's authorization is refused, and the client sees the 401.
    try {
        (void)await(service->getTwitterAccessToken(requestToken.value(QStringLiteral("oauth_token")), QStringLiteral("guessed")));
        ADD_FAILURE() << "an unauthorized request token must not give an access token";
    } catch (const HttpFailure& failure) {
        EXPECT_EQ(failure.kind(), HttpFailureKind::cancel); // a 401 signs out and cancels
    }

    clock->advance(std::chrono::minutes(10));
    const OAuthParams stale = service->requestHeader({}, {}, QStringLiteral("quenlonetwork://nodeapp"));
    EXPECT_EQ(rawHttp("POST", QUrl(url), {.authorization = sign(stale, appEnv().twitterConsumerSecret())}).status, 401) << "a timestamp ten minutes off";
}

} // namespace
} // namespace qn
