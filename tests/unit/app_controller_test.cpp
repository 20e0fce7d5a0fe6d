// The session flow's state machine, over a scripted repository and an in-memory secure store.
#include "app_fixture.h"
#include "await.h"

#include "core/async/spawn.h"
#include "core/async/wakeup.h"
#include "core/diagnostics/file_logger.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "await_advancing.h"
#include "core/log/log.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/auth_repository.h"
#include "feature/app/presentation/app_controller.h"
#include "core/overlay/loading_overlay.h"
#include "integration/ed25519_key_identity.h"

#include <QUrlQuery>

#include <functional>

namespace qn {
namespace {

using test::await;

// Answers as a test scripts it and records what it was asked.
class ScriptedAuthRepository final : public AuthRepository {
public:
    QCoro::Task<std::optional<AuthSessionDto>> getAuthSession() override
    {
        overlayDuringCall = LoadingOverlay::isShown();
        if (sessionError)
            throw std::runtime_error("keychain locked");
        co_return session;
    }
    QCoro::Task<> setAuthSession(AuthSessionDto s) override
    {
        stored = s.twitter;
        co_return;
    }
    QCoro::Task<std::optional<InternetIdentityEntity>> fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters) override
    {
        ++fetchAgentCalls;
        fetchedWith = identity.derPublicKeyHex();
        lastDel = parameters.queryItemValue(QStringLiteral("del"), QUrl::FullyDecoded);
        co_return delegated;
    }
    InternetIdentityEntity identityFor(const Ed25519KeyIdentity& identity) override
    {
        InternetIdentityEntity e;
        e.principal = identity.principal().toText();
        return e;
    }
    QCoro::Task<QMap<QString, QString>> getTwitterOauthToken(QString callback) override
    {
        callbackAsked = callback;
        co_return requestToken;
    }
    QString twitterAuthorizeUrl(const QString& token) override { return QStringLiteral("http://x.test/oauth/authorize?oauth_token=") + token; }
    QCoro::Task<TwitterEntity> getTwitterAccessToken(QString token, QString verifier) override
    {
        exchanged = {token, verifier};
        if (accessError)
            throw std::runtime_error("401 from X");
        co_return account;
    }
    QCoro::Task<bool> referralStatus() override { co_return registered; }
    QCoro::Task<Result<QString>> submitReferralCode(QString code) override
    {
        codes << code;
        if (code == QLatin1String("GOOD"))
            co_return QStringLiteral("Referral code applied");
        co_return std::unexpected(NetworkError{ErrorType::server, QStringLiteral("Invalid referral code"), {}, {}});
    }
    QCoro::Task<> onLogout() override
    {
        ++logouts;
        if (local)
            co_await local->eraseSession();
    }

    std::optional<AuthSessionDto> session;
    bool sessionError = false;
    bool overlayDuringCall = false;
    std::optional<TwitterEntity> stored;
    std::optional<InternetIdentityEntity> delegated;
    int fetchAgentCalls = 0;
    QString fetchedWith;
    QString lastDel;
    QString callbackAsked;
    QMap<QString, QString> requestToken{{QStringLiteral("oauth_token"), QStringLiteral("req-1")}};
    std::pair<QString, QString> exchanged;
    bool accessError = false;
    TwitterEntity account = [] {
        TwitterEntity t;
        t.userId = 42;
        t.userName = QStringLiteral("Ada");
        t.screenName = QStringLiteral("ada");
        return t;
    }();
    bool registered = false;
    QStringList codes;
    int logouts = 0;
    AuthLocalDataSource* local = nullptr; // erased on sign-out when set
};

class AppControllerTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        storage = std::make_unique<SecureStorage>(store);
        local = std::make_unique<AuthLocalDataSource>(*storage);
        repo.local = local.get();
        controller = std::make_unique<AppController>(repo, *local);
        controller->listen(&context, [this](const AppState& s) { states.push_back(s); });
    }

    [[nodiscard]] bool logged(const QString& prefix)
    {
        processEvents();
        for (const auto& entry : await(FileLogger::readLogs()))
            if (QString::fromStdString(entry.dump()).contains(prefix))
                return true;
        return false;
    }

    // Signed in locally, then X linked with the backend reporting no referral.
    void reachReferralPage()
    {
        await(controller->internetIdentityLogin());
        await(controller->twitterLoginV2());
        await(controller->twitterLoginData(QStringLiteral("quenlonetwork://nodeapp?oauth_token=req-1&oauth_verifier=v-9")));
        ASSERT_EQ(controller->state().appAction, AppAction::requestReferralPage);
    }

    ScriptedAuthRepository repo;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> local;
    std::unique_ptr<AppController> controller;
    QObject context;
    std::vector<AppState> states;
};

TEST(AppStateTest, CopyWithClearsFiveFieldsAndKeepsFour)
{
    AppState s;
    s.iid = InternetIdentityEntity{QStringLiteral("p"), nullptr, nullptr, nullptr};
    s.newIdentity = std::make_shared<const Ed25519KeyIdentity>(Ed25519KeyIdentity::generate());
    s.twitter = TwitterEntity{};
    s.tempTwitter = TwitterEntity{};
    s.appAction = AppAction::requestReferralPage;
    s.isLoggedIn = true;
    s.twitterAuthUrl = QStringLiteral("u");
    s.snackBarMessage = QStringLiteral("m");
    s.status = RequestStatus::failure;

    const AppState next = s.copyWith();
    EXPECT_FALSE(next.iid || next.newIdentity || next.twitter || next.twitterAuthUrl || next.snackBarMessage);
    EXPECT_TRUE(next.tempTwitter.has_value());
    EXPECT_EQ(next.appAction, AppAction::requestReferralPage);
    EXPECT_TRUE(next.isLoggedIn);
    EXPECT_EQ(next.status, RequestStatus::failure);

    // A key identity equals only itself, even with the same key inside.
    AppState a = s;
    a.newIdentity = std::make_shared<const Ed25519KeyIdentity>(*s.newIdentity);
    EXPECT_NE(a, s);
    EXPECT_EQ(s.copyWith({.iid = s.iid, .newIdentity = s.newIdentity, .twitter = s.twitter, .twitterAuthUrl = s.twitterAuthUrl,
                          .snackBarMessage = s.snackBarMessage}),
              s);
}

TEST_F(AppControllerTest, StartOnAFreshInstallationEndsSignedOut)
{
    await(controller->onStart());
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].status, RequestStatus::loading);
    EXPECT_EQ(states[0].appAction, AppAction::none);
    EXPECT_EQ(states[1].status, RequestStatus::initial);
    EXPECT_FALSE(states[1].isLoggedIn);
    EXPECT_TRUE(repo.overlayDuringCall);
    EXPECT_FALSE(LoadingOverlay::isShown());
}

TEST_F(AppControllerTest, StartRestoresACompleteSessionOrLogsTheFailure)
{
    repo.session = AuthSessionDto{repo.account, InternetIdentityEntity{QStringLiteral("abc-principal"), nullptr, nullptr, nullptr}};
    await(controller->onStart());
    EXPECT_TRUE(controller->state().isLoggedIn);
    EXPECT_EQ(controller->state().status, RequestStatus::success);
    EXPECT_EQ(controller->state().iid->principal, QStringLiteral("abc-principal"));
    EXPECT_EQ(controller->state().twitter, repo.account);

    AppController other(repo, *local);
    repo.sessionError = true;
    await(other.onStart());
    EXPECT_EQ(other.state().status, RequestStatus::loading) << "the last state emitted stays";
    EXPECT_TRUE(logged(QStringLiteral("Failed to Validate Auth session keychain locked")));
    EXPECT_FALSE(LoadingOverlay::isShown());
}

TEST_F(AppControllerTest, LocalSignInCreatesTheKeyPairOnceAndReusesItAfterSignOut)
{
    await(controller->internetIdentityLogin());
    const AppState first = controller->state();
    EXPECT_EQ(first.appAction, AppAction::successLoginIID);
    ASSERT_TRUE(first.newIdentity);
    ASSERT_TRUE(first.iid);
    EXPECT_EQ(first.iid->principal, first.newIdentity->principal().toText());
    EXPECT_FALSE(first.twitter.has_value());
    EXPECT_EQ(store->get(StorageKeys::pubKeySaved), first.newIdentity->derPublicKeyHex());
    EXPECT_EQ(store->get(StorageKeys::privKeySaved), first.newIdentity->secretKeyHex());
    EXPECT_EQ(store->get(StorageKeys::pubKey), first.newIdentity->derPublicKeyHex());
    EXPECT_EQ(store->get(StorageKeys::privKey), first.newIdentity->secretKeyHex());
    EXPECT_EQ(store->get(StorageKeys::principalId), first.iid->principal);

    await(controller->onLogout());
    EXPECT_FALSE(store->get(StorageKeys::pubKey).has_value());
    await(controller->internetIdentityLogin());
    EXPECT_EQ(controller->state().iid->principal, first.iid->principal) << "the same principal after sign-out";
    EXPECT_NE(controller->state().newIdentity, first.newIdentity) << "a new state carries a new key identity object";

    // Half a saved pair: a new pair replaces both halves.
    store->set(StorageKeys::privKeySaved, QString());
    await(local->deleteAll());
    store->set(StorageKeys::pubKeySaved, first.newIdentity->derPublicKeyHex());
    await(controller->internetIdentityLogin());
    EXPECT_NE(controller->state().iid->principal, first.iid->principal);
    EXPECT_NE(store->get(StorageKeys::pubKeySaved), first.newIdentity->derPublicKeyHex());
    EXPECT_EQ(store->get(StorageKeys::privKeySaved), controller->state().newIdentity->secretKeyHex());

    // A failing store: logged, no state.
    const size_t before = states.size();
    store->mode = test::MemoryStore::Mode::failing;
    await(controller->internetIdentityLogin());
    EXPECT_EQ(states.size(), before);
    EXPECT_TRUE(logged(QStringLiteral("Failed to launch ICP Auth ")));
}

TEST_F(AppControllerTest, DelegationLinksAreAcceptedOnlyRightAfterALocalSignIn)
{
    await(controller->internetIdentityManualLogin(QUrl(QStringLiteral("quenlonetwork://nodeapp/ii?del=x"))));
    EXPECT_EQ(repo.fetchAgentCalls, 0) << "no local sign-in yet: dropped";
    EXPECT_TRUE(states.empty());

    await(controller->internetIdentityLogin());
    const QString devicePublic = controller->state().newIdentity->derPublicKeyHex();
    const AppState local = controller->state();
    repo.delegated = std::nullopt; // a failed check leaves the state as it was
    await(controller->internetIdentityManualLogin(QUrl(QStringLiteral("quenlonetwork://nodeapp/ii?del=bad"))));
    EXPECT_EQ(repo.fetchAgentCalls, 1);
    EXPECT_EQ(controller->state(), local);
    EXPECT_FALSE(LoadingOverlay::isShown());

    repo.delegated = InternetIdentityEntity{QStringLiteral("delegated-principal"), nullptr, nullptr, nullptr};
    await(controller->internetIdentityManualLogin(QUrl(QStringLiteral("quenlonetwork://nodeapp/ii?del=%257B%257D"))));
    EXPECT_EQ(repo.fetchedWith, devicePublic);
    EXPECT_EQ(repo.lastDel, QStringLiteral("%7B%7D"));
    EXPECT_EQ(controller->state().iid->principal, QStringLiteral("delegated-principal"));
    EXPECT_EQ(controller->state().appAction, AppAction::successLoginIID);
    EXPECT_FALSE(controller->state().newIdentity) << "one delegation per local sign-in";

    await(controller->internetIdentityManualLogin(QUrl(QStringLiteral("quenlonetwork://nodeapp/ii?del=again"))));
    EXPECT_EQ(repo.fetchAgentCalls, 2);
}

TEST_F(AppControllerTest, ALinkAfterTheAuthorizationAddressIsDropped)
{
    await(controller->internetIdentityLogin());
    const QString principal = controller->state().iid->principal;
    await(controller->twitterLoginV2());
    EXPECT_EQ(repo.callbackAsked, QStringLiteral("quenlonetwork://nodeapp"));
    EXPECT_EQ(controller->state().appAction, AppAction::requestTwitterLogin);
    EXPECT_EQ(controller->state().twitterAuthUrl, QStringLiteral("http://x.test/oauth/authorize?oauth_token=req-1"));
    EXPECT_EQ(controller->state().iid->principal, principal);
    EXPECT_FALSE(controller->state().newIdentity);

    await(controller->internetIdentityManualLogin(QUrl(QStringLiteral("quenlonetwork://nodeapp/ii?del=late"))));
    EXPECT_EQ(repo.fetchAgentCalls, 0);

    // A request-token reply without a token: logged, no state change, overlay gone.
    const AppState before = controller->state();
    repo.requestToken = {{QStringLiteral("oauth_callback_confirmed"), QStringLiteral("true")}};
    await(controller->twitterLoginV2());
    EXPECT_EQ(controller->state(), before);
    EXPECT_TRUE(logged(QStringLiteral("Failed to fetch Twitter oauth_token: ")));
    EXPECT_FALSE(LoadingOverlay::isShown());
}

TEST_F(AppControllerTest, CallbackCompletesSignInOrAsksForAReferral)
{
    reachReferralPage();
    EXPECT_EQ(repo.exchanged, std::make_pair(QStringLiteral("req-1"), QStringLiteral("v-9")));
    EXPECT_EQ(repo.stored, repo.account) << "the X account is stored before the referral decision";
    const AppState pending = controller->state();
    EXPECT_FALSE(pending.isLoggedIn);
    EXPECT_FALSE(pending.twitter.has_value());
    EXPECT_EQ(pending.tempTwitter, repo.account);
    EXPECT_EQ(pending.status, RequestStatus::success);
    ASSERT_TRUE(pending.iid.has_value());

    AppController registered(repo, *local);
    repo.registered = true;
    await(registered.twitterLoginData(QStringLiteral("quenlonetwork://nodeapp?oauth_token=t")));
    EXPECT_EQ(repo.exchanged, std::make_pair(QStringLiteral("t"), QString())) << "an absent verifier is empty";
    EXPECT_EQ(registered.state().appAction, AppAction::successLoginTwitter);
    EXPECT_TRUE(registered.state().isLoggedIn);
    EXPECT_EQ(registered.state().twitter, repo.account);

    // A failing exchange hides the overlay and is logged.
    repo.accessError = true;
    const AppState before = registered.state();
    await(registered.twitterLoginData(QStringLiteral("quenlonetwork://nodeapp?oauth_token=t&oauth_verifier=v")));
    EXPECT_EQ(registered.state(), before);
    EXPECT_FALSE(LoadingOverlay::isShown());
    EXPECT_TRUE(logged(QStringLiteral("401 from X")));
}

TEST_F(AppControllerTest, RefusedThenAcceptedReferralCodeShowsEachMessageOnce)
{
    reachReferralPage();
    const QString principal = controller->state().iid->principal;
    await(controller->submitReferralCode(QStringLiteral("BAD")));
    EXPECT_EQ(controller->state().status, RequestStatus::failure);
    EXPECT_EQ(controller->state().snackBarMessage, QStringLiteral("Invalid referral code"));
    EXPECT_EQ(controller->state().appAction, AppAction::requestReferralPage);
    EXPECT_FALSE(controller->state().isLoggedIn);

    await(controller->submitReferralCode(QStringLiteral("GOOD")));
    const AppState done = controller->state();
    EXPECT_EQ(done.status, RequestStatus::success);
    EXPECT_EQ(done.snackBarMessage, QStringLiteral("Referral code applied"));
    EXPECT_EQ(done.appAction, AppAction::successLoginTwitter);
    EXPECT_TRUE(done.isLoggedIn);
    EXPECT_EQ(done.twitter, repo.account);
    EXPECT_EQ(done.iid->principal, principal);
    EXPECT_EQ(repo.codes, (QStringList{"BAD", "GOOD"}));
    EXPECT_FALSE(LoadingOverlay::isShown());

    // The next state carries no message.
    await(controller->onLogout());
    for (size_t i = states.size() - 2; i < states.size(); ++i)
        EXPECT_FALSE(states[i].snackBarMessage.has_value());
}

TEST_F(AppControllerTest, SkipCompletesAndSignOutKeepsTheLinkedAccountAside)
{
    reachReferralPage();
    controller->skipReferral();
    EXPECT_EQ(controller->state().appAction, AppAction::successLoginTwitter);
    EXPECT_TRUE(controller->state().isLoggedIn);
    EXPECT_EQ(controller->state().twitter, repo.account);
    EXPECT_EQ(repo.codes, QStringList{}) << "no server call";

    const size_t before = states.size();
    await(controller->onLogout());
    ASSERT_EQ(states.size(), before + 2);
    const AppState& signingOut = states[before];
    EXPECT_EQ(signingOut.appAction, AppAction::successLogout);
    EXPECT_FALSE(signingOut.isLoggedIn);
    EXPECT_FALSE(signingOut.iid.has_value());
    EXPECT_FALSE(signingOut.twitter.has_value());
    EXPECT_EQ(states[before + 1].appAction, AppAction::none);
    EXPECT_EQ(controller->state().tempTwitter, repo.account) << "sign-out leaves tempTwitter";
    EXPECT_EQ(repo.logouts, 1);
}

TEST_F(AppControllerTest, TwoSignOutsAtOnceAreOneAndTheDevicesKeyPairSurvives)
{
    await(controller->internetIdentityLogin());
    const std::optional<QString> pub = store->get(StorageKeys::pubKeySaved);
    const std::optional<QString> priv = store->get(StorageKeys::privKeySaved);
    ASSERT_TRUE(pub && priv);
    std::vector<std::string> steps;
    controller->setSignOutStep([&steps]() -> QCoro::Task<> {
        steps.push_back("node stopped");
        co_return;
    });
    // Two 401s at the same moment (the user data and the chart): the keychain is slow to answer.
    store->heldKeys = {StorageKeys::principalId};
    store->readsOfHeldKeys.close();
    spawn(controller->onLogout());
    spawn(controller->onLogout());
    processEvents();
    EXPECT_TRUE(controller->signingOut());
    EXPECT_FALSE(controller->state().isLoggedIn) << "the signed-out screen shows before the erase ends";
    store->readsOfHeldKeys.open();
    ASSERT_TRUE(test::waitUntil([this] { return !controller->signingOut(); }));
    EXPECT_EQ(repo.logouts, 1) << "one sign-out";
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(store->get(StorageKeys::pubKeySaved), pub);
    EXPECT_EQ(store->get(StorageKeys::privKeySaved), priv);
    EXPECT_FALSE(store->get(StorageKeys::principalId).has_value());
    // The next sign-in takes the same key up again: the user keeps the principal.
    await(controller->internetIdentityLogin());
    EXPECT_EQ(store->get(StorageKeys::pubKeySaved), pub);
    EXPECT_EQ(store->get(StorageKeys::pubKey), pub);
}

TEST_F(AppControllerTest, ASignInAskedForWhileASignOutErasesWaitsForItAndItsSessionStays)
{
    await(controller->internetIdentityLogin());
    // The sign-out's erase of the browser data ends only once the job windows have closed.
    Wakeup windowsClosed;
    controller->setSignOutStep([&windowsClosed]() -> QCoro::Task<> { co_await windowsClosed.wait(); });
    spawn(controller->onLogout());
    processEvents();
    ASSERT_TRUE(controller->signingOut());
    ASSERT_FALSE(controller->state().isLoggedIn);
    // "Start" pressed twice on the signed-out screen meanwhile.
    spawn(controller->internetIdentityLogin());
    spawn(controller->internetIdentityLogin());
    processEvents();
    EXPECT_TRUE(LoadingOverlay::isShown()) << "the wait shows";
    EXPECT_EQ(controller->state().appAction, AppAction::successLogout) << "no new session before the erase ends";
    EXPECT_FALSE(controller->state().iid.has_value());

    windowsClosed.notify();
    ASSERT_TRUE(test::waitUntil([this] { return !controller->signingOut() && controller->state().appAction == AppAction::successLoginIID; }));
    ASSERT_TRUE(test::waitUntil([] { return !LoadingOverlay::isShown(); }));
    EXPECT_EQ(repo.logouts, 1);
    EXPECT_EQ(store->get(StorageKeys::pubKey), store->get(StorageKeys::pubKeySaved)) << "the new session was not erased";
    EXPECT_EQ(store->get(StorageKeys::principalId), controller->state().iid->principal);
}

TEST_F(AppControllerTest, AnEraseThatFailsIsToldAndFinishedAtTheNextStart)
{
    await(controller->internetIdentityLogin());
    store->mode = test::MemoryStore::Mode::failing;
    await(controller->onLogout());
    EXPECT_FALSE(controller->state().isLoggedIn);
    EXPECT_EQ(controller->state().snackBarMessage, QString::fromLatin1(AppController::kEraseFailed));
    EXPECT_TRUE(Platform::settings().signOutPending());
    EXPECT_TRUE(logged(QStringLiteral("Sign-out could not erase the session")));

    // The next start: the keychain answers again; the session left behind is erased before
    // anything could restore it, and the start ends signed out.
    store->mode = test::MemoryStore::Mode::working;
    repo.session = AuthSessionDto{repo.account, InternetIdentityEntity{}};
    AppController next(repo, *local);
    await(next.onStart());
    EXPECT_FALSE(Platform::settings().signOutPending());
    EXPECT_EQ(repo.logouts, 2);
    EXPECT_FALSE(store->get(StorageKeys::principalId).has_value());
}

} // namespace
} // namespace qn
