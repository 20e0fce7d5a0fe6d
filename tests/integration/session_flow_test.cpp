// The whole sign-in flow against localnet: local key pair, a delegation from the identity page
// proved by the gateway, X linking through the OAuth stand-in, the referral decision, the restore
// on the next start, and the sign-out a 401 triggers.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "localnet_process.h"
#include "raw_http.h"
#include "x_session.h"

#include "core/env/app_env.h"
#include "core/network/network.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/app_data_source.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/auth_repository.h"
#include "feature/app/data/internet_identity_service.h"
#include "feature/app/data/twitter_service.h"
#include "feature/app/presentation/app_controller.h"
#include "integration/canister_actor.h"
#include "integration/ed25519_key_identity.h"

#include <QUrlQuery>

namespace qn {
namespace {

using test::await;
using Json = nlohmann::ordered_json;

class SessionFlowTest : public test::AppFixture {
protected:
    // OAuth signatures carry real time: the X stand-in refuses timestamps five minutes off.
    [[nodiscard]] QDateTime startTime() const override { return QDateTime::currentDateTime(); }

    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(localnet.isRunning());
        localnet.control("POST", QStringLiteral("/_control/ic/time"), {{"ms", clock->now().toMSecsSinceEpoch()}});
        storage = std::make_unique<SecureStorage>(store);
        local = std::make_unique<AuthLocalDataSource>(*storage);
        network = std::make_unique<Network>(storage->reader(StorageKeys::principalId), localnet.apiBase());
        await(network->initialize());
        twitter = std::make_unique<TwitterService>(
            *network, TwitterService::Credentials{appEnv().twitterConsumerKey(), appEnv().twitterConsumerSecret(), localnet.xOrigin()});
        const IcSettings settings{QUrl(localnet.icOrigin()), QByteArray::fromHex(appEnv().icRootKey().toLatin1()),
                                  Principal::fromText(appEnv().canisterId())};
        identity = std::make_unique<InternetIdentityService>(*local, DelegationValidation(settings));
        app = std::make_unique<AppDataSource>(*network);
        repository = std::make_unique<AuthRepositoryImpl>(*twitter, *identity, *local, *app);
        controller = std::make_unique<AppController>(*repository, *local);
        network->setSignOut([this]() -> QCoro::Task<> { co_await controller->onLogout(); });
    }

    // What the browser does on X's authorization page: sign in to X, press "Authorize app"; the callback address.
    QString authorize(const QString& authorizeUrl)
    {
        const QString token = QUrlQuery(QUrl(authorizeUrl)).queryItemValue(QStringLiteral("oauth_token"));
        const QNetworkCookie session = test::signInToX(localnet);
        const test::RawReply approved = test::rawHttp("GET", QUrl(localnet.xOrigin() + QStringLiteral("/oauth/authorize/approve?oauth_token=") + token),
                                                      {.cookie = session.name() + '=' + session.value()});
        EXPECT_EQ(approved.status, 302);
        return QString::fromUtf8(approved.location);
    }

    test::LocalnetProcess localnet;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> local;
    std::unique_ptr<Network> network;
    std::unique_ptr<TwitterService> twitter;
    std::unique_ptr<InternetIdentityService> identity;
    std::unique_ptr<AppDataSource> app;
    std::unique_ptr<AuthRepositoryImpl> repository;
    std::unique_ptr<AppController> controller;
};

TEST_F(SessionFlowTest, SignsInLinksXDecidesTheReferralRestoresAndSignsOutOn401)
{
    await(controller->onStart());
    EXPECT_FALSE(controller->state().isLoggedIn);
    EXPECT_EQ(controller->state().status, RequestStatus::initial);

    await(controller->internetIdentityLogin());
    ASSERT_EQ(controller->state().appAction, AppAction::successLoginIID);
    const QString devicePrincipal = controller->state().iid->principal;
    const QString devicePublic = store->get(StorageKeys::pubKey).value_or(QString());

    // The identity page delegates its identity to the device key; the link signs in under it.
    const test::RawReply issued = test::rawHttp("GET", QUrl(localnet.icOrigin() + QStringLiteral("/authorize.json?pubkey=") + devicePublic));
    ASSERT_EQ(issued.status, 200);
    const Json delegation = Json::parse(issued.body.toStdString());
    const QString delegated = QString::fromStdString(delegation["principal"].get<std::string>());
    test::awaitAdvancing(*clock, controller->internetIdentityManualLogin(QUrl(QString::fromStdString(delegation["link"].get<std::string>()))));
    ASSERT_TRUE(controller->state().iid.has_value());
    EXPECT_EQ(controller->state().iid->principal, delegated);
    EXPECT_NE(delegated, devicePrincipal);
    processEvents();
    EXPECT_EQ(store->get(StorageKeys::principalId), delegated);

    // The backend knows the delegated principal, without a referral yet.
    localnet.control("PUT", QStringLiteral("/_control/users/") + delegated, {{"referralRegistered", false}});

    await(controller->twitterLoginV2());
    ASSERT_EQ(controller->state().appAction, AppAction::requestTwitterLogin);
    const QString callback = authorize(controller->state().twitterAuthUrl.value_or(QString()));
    EXPECT_TRUE(callback.startsWith(QStringLiteral("quenlonetwork://nodeapp"))) << callback.toStdString();
    await(controller->twitterLoginData(callback));
    ASSERT_EQ(controller->state().appAction, AppAction::requestReferralPage);
    EXPECT_EQ(controller->state().iid->principal, delegated);
    EXPECT_EQ(controller->state().tempTwitter->screenName, QStringLiteral("ada_quenlo"));
    EXPECT_TRUE(await(local->getTwitterSession()).has_value()) << "stored before the referral decision";

    await(controller->submitReferralCode(QStringLiteral("NOT-A-CODE")));
    EXPECT_EQ(controller->state().status, RequestStatus::failure);
    EXPECT_EQ(controller->state().snackBarMessage, QStringLiteral("Invalid referral code"));
    await(controller->submitReferralCode(QStringLiteral("QNL-7F3K")));
    EXPECT_EQ(controller->state().status, RequestStatus::success);
    EXPECT_TRUE(controller->state().isLoggedIn);
    EXPECT_EQ(controller->state().appAction, AppAction::successLoginTwitter);
    EXPECT_TRUE(controller->state().snackBarMessage.has_value());

    // Next start: signed in directly, under the device key's own principal again.
    AppController restarted(*repository, *local);
    await(restarted.onStart());
    EXPECT_TRUE(restarted.state().isLoggedIn);
    EXPECT_EQ(restarted.state().iid->principal, devicePrincipal);
    EXPECT_EQ(restarted.state().twitter->screenName, QStringLiteral("ada_quenlo"));

    // That principal is unknown to the backend: its 401 signs the session out.
    processEvents();
    EXPECT_THROW(await(app->referralStatus()), HttpFailure);
    for (int i = 0; i < 20 && controller->state().appAction != AppAction::none; ++i)
        processEvents();
    EXPECT_FALSE(controller->state().isLoggedIn);
    EXPECT_FALSE(controller->state().iid.has_value());
    EXPECT_EQ(controller->state().appAction, AppAction::none);
    EXPECT_FALSE(store->get(StorageKeys::pubKey).has_value());
    EXPECT_FALSE(store->get(StorageKeys::twitterSession).has_value());
    EXPECT_EQ(store->get(StorageKeys::pubKeySaved), devicePublic) << "the device key pair stays";
}

} // namespace
} // namespace qn

namespace qn {
namespace {

TEST_F(SessionFlowTest, LocalSignInTwiceGivesThePrincipalTheGatewaySees)
{
    await(controller->internetIdentityLogin());
    const InternetIdentityEntity first = *controller->state().iid;
    await(controller->onLogout());
    await(controller->internetIdentityLogin());
    const InternetIdentityEntity second = *controller->state().iid;
    EXPECT_EQ(second.principal, first.principal);
    EXPECT_NE(second.agent, first.agent) << "a new agent per sign-in";
    EXPECT_EQ(test::awaitAdvancing(*clock, second.actor->whoami()).toText(), first.principal);
}

} // namespace
} // namespace qn
