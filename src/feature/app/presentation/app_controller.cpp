#include "feature/app/presentation/app_controller.h"

#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "core/stack_trace.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/auth_repository.h"
#include "feature/app/data/delegation_validation.h"
#include "core/overlay/loading_overlay.h"
#include "integration/ed25519_key_identity.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace qn {

AppController::AppController(AuthRepository& repository, AuthLocalDataSource& local)
    : BaseController<AppState>(AppState{})
    , m_repository(repository)
    , m_local(local)
{
}

QCoro::Task<> AppController::onStart()
{
    OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        update({.appAction = AppAction::none, .status = RequestStatus::loading});
        if (Platform::settings().signOutPending()) {
            // The last sign-out could not erase the session: it is erased now, and nothing is restored.
            co_await m_repository.onLogout();
            Platform::settings().setSignOutPending(false);
            Log::info(QStringLiteral("The session left by the last sign-out was erased"));
        }
        const std::optional<AuthSessionDto> session = co_await m_repository.getAuthSession();
        if (session)
            update({.iid = session->iid, .twitter = session->twitter, .status = RequestStatus::success, .isLoggedIn = true});
        else
            update({.status = RequestStatus::initial, .isLoggedIn = false});
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        Log::error(QStringLiteral("Failed to Validate Auth session ") + caught->text, caught->trace);
}

QCoro::Task<> AppController::internetIdentityLogin()
{
    std::optional<CaughtError> caught;
    try {
        if (m_signingOut) {
            // The last sign-out is still erasing its session (its browser data goes as the job
            // windows close): a session made now would be erased with it.
            OverlayScope overlay;
            while (m_signingOut)
                co_await m_signOutEnded.wait();
        }
        co_await loginDummyUser();
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        Log::error(QStringLiteral("Failed to launch ICP Auth ") + caught->text, caught->trace);
}

QCoro::Task<> AppController::loginDummyUser()
{
    const std::optional<QString> savedPublic = co_await m_local.readSecureData(StorageKeys::pubKeySaved);
    const std::optional<QString> savedSecret = co_await m_local.readSecureData(StorageKeys::privKeySaved);
    std::shared_ptr<const Ed25519KeyIdentity> key;
    if (savedPublic && savedSecret) {
        key = std::make_shared<const Ed25519KeyIdentity>(Ed25519KeyIdentity::fromKeyPairHex(*savedPublic, *savedSecret));
    } else {
        key = std::make_shared<const Ed25519KeyIdentity>(Ed25519KeyIdentity::generate());
    }
    const InternetIdentityEntity record = m_repository.identityFor(*key);
    const QString publicText = key->derPublicKeyHex();
    const QString secretText = key->secretKeyHex();
    co_await m_local.writeValue(StorageKeys::pubKeySaved, publicText);
    co_await m_local.writeValue(StorageKeys::privKeySaved, secretText);
    co_await m_local.writeValue(StorageKeys::pubKey, publicText);
    co_await m_local.writeValue(StorageKeys::privKey, secretText);
    co_await m_local.writeValue(StorageKeys::principalId, record.principal);
    update({.iid = record, .newIdentity = key, .appAction = AppAction::successLoginIID});
}

QCoro::Task<> AppController::internetIdentityManualLogin(QUrl link)
{
    const std::shared_ptr<const Ed25519KeyIdentity> key = state().newIdentity;
    if (!key)
        co_return; // no local sign-in pending: the link is dropped
    OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        const QUrlQuery query(link);
        const std::optional<InternetIdentityEntity> record = co_await m_repository.fetchAgent(*key, query);
        if (record)
            update({.iid = record, .appAction = AppAction::successLoginIID});
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        logFetchAgentError(caught->text, caught->trace);
}

QCoro::Task<> AppController::twitterLoginV2()
{
    OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        const QString callback = appEnv().oauthCallbackUrl();
        const QMap<QString, QString> fields = co_await m_repository.getTwitterOauthToken(callback);
        if (!fields.contains(QStringLiteral("oauth_token")))
            throw std::invalid_argument("the request-token reply has no oauth_token");
        const QString url = m_repository.twitterAuthorizeUrl(fields.value(QStringLiteral("oauth_token")));
        update({.iid = state().iid, .twitterAuthUrl = url, .appAction = AppAction::requestTwitterLogin});
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        Log::error(QStringLiteral("Failed to fetch Twitter oauth_token: ") + caught->text, caught->trace);
}

QCoro::Task<> AppController::twitterLoginData(QString callbackUrl)
{
    OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        const QUrlQuery query{QUrl(callbackUrl)};
        const QString token = query.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
        const QString verifier = query.queryItemValue(QStringLiteral("oauth_verifier"), QUrl::FullyDecoded);
        const TwitterEntity record = co_await m_repository.getTwitterAccessToken(token, verifier);
        AuthSessionDto session;
        session.twitter = record;
        co_await m_repository.setAuthSession(session);
        const bool registered = co_await m_repository.referralStatus();
        Log::debug(QStringLiteral("Referral Status: ") + (registered ? QStringLiteral("true") : QStringLiteral("false")));
        if (registered)
            update({.iid = state().iid, .twitter = record, .tempTwitter = record, .appAction = AppAction::successLoginTwitter,
                    .status = RequestStatus::success, .isLoggedIn = true});
        else
            update({.iid = state().iid, .tempTwitter = record, .appAction = AppAction::requestReferralPage, .status = RequestStatus::success,
                    .isLoggedIn = false});
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        Log::error(QStringLiteral("Failed to complete Twitter login: ") + caught->text, caught->trace);
}

QCoro::Task<> AppController::submitReferralCode(QString code)
{
    OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        const Result<QString> result = co_await m_repository.submitReferralCode(code);
        if (result)
            update({.iid = state().iid, .twitter = state().tempTwitter, .snackBarMessage = *result, .appAction = AppAction::successLoginTwitter,
                    .status = RequestStatus::success, .isLoggedIn = true});
        else
            update({.iid = state().iid, .snackBarMessage = result.error().message, .status = RequestStatus::failure});
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        Log::error(QStringLiteral("Failed to submit Referral Code: ") + caught->text, caught->trace);
}

void AppController::skipReferral()
{
    update({.iid = state().iid, .twitter = state().tempTwitter, .appAction = AppAction::successLoginTwitter, .isLoggedIn = true});
}

QCoro::Task<> AppController::onLogout()
{
    if (m_signingOut)
        co_return; // two 401s at once: one sign-out
    m_signingOut = true;
    update({.appAction = AppAction::successLogout, .isLoggedIn = false});
    QString failure;
    try {
        if (m_signOutStep)
            co_await m_signOutStep();
        co_await m_repository.onLogout();
    } catch (const std::exception& e) {
        failure = exceptionText(e);
    }
    // Never a sign-out that only looks done: a session left in the store is erased at the next
    // start, before anything could restore it, and the user is told.
    Platform::settings().setSignOutPending(!failure.isEmpty());
    if (!failure.isEmpty()) {
        Log::error(QStringLiteral("Sign-out could not erase the session ") + failure, currentStackTrace());
        update({.snackBarMessage = QCoreApplication::translate("Session", kEraseFailed), .appAction = AppAction::none});
    } else {
        update({.appAction = AppAction::none});
    }
    m_signingOut = false;
    m_signOutEnded.resumeAll();
}

} // namespace qn
