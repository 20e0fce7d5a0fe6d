/*
 * Joins the sign-in services behind one interface, mostly by handing calls on. Its own decisions
 * are that a session needs both halves, and that referral failures come back as values instead of
 * exceptions. It holds only references, so the four collaborators must outlive it and its running
 * coroutines.
 */
#include "feature/app/data/auth_repository.h"

#include "feature/app/data/app_data_source.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/delegation_validation.h"
#include "feature/app/data/internet_identity_service.h"
#include "feature/app/data/twitter_service.h"
#include "integration/ed25519_key_identity.h"

namespace qn {

AuthRepositoryImpl::AuthRepositoryImpl(TwitterService& twitter, InternetIdentityService& identity, AuthLocalDataSource& local, AppDataSource& app)
    : m_twitter(twitter)
    , m_identity(identity)
    , m_local(local)
    , m_app(app)
{
}

QCoro::Task<std::optional<AuthSessionDto>> AuthRepositoryImpl::getAuthSession()
{
    // The identity comes first: without a stored key pair the X entry is not even read. An
    // exception from either step passes to the caller.
    const std::optional<InternetIdentityEntity> iid = co_await m_identity.loginDummyUser();
    if (!iid)
        co_return std::nullopt;
    const std::optional<TwitterEntity> twitter = co_await m_local.getTwitterSession();
    if (!twitter)
        co_return std::nullopt;
    co_return AuthSessionDto{*twitter, *iid};
}

// The identity half is dropped here; its key pair is written by
// InternetIdentityService::fetchAgent.
QCoro::Task<> AuthRepositoryImpl::setAuthSession(AuthSessionDto session) { co_await m_local.setTwitterSession(session.twitter); }

QCoro::Task<std::optional<InternetIdentityEntity>> AuthRepositoryImpl::fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters)
{
    co_return co_await m_identity.fetchAgent(std::move(identity), std::move(parameters));
}

InternetIdentityEntity AuthRepositoryImpl::identityFor(const Ed25519KeyIdentity& identity)
{
    // No delegation is passed, so the key itself becomes the signer.
    return DelegationValidation::entityFor(m_identity.settings(), identity);
}

QCoro::Task<QMap<QString, QString>> AuthRepositoryImpl::getTwitterOauthToken(QString callback)
{
    co_return co_await m_twitter.getTwitterOauthToken(std::move(callback));
}

QString AuthRepositoryImpl::twitterAuthorizeUrl(const QString& token) { return m_twitter.getAuthorizeUrl(token); }

QCoro::Task<TwitterEntity> AuthRepositoryImpl::getTwitterAccessToken(QString token, QString verifier)
{
    co_return co_await m_twitter.getTwitterAccessToken(std::move(token), std::move(verifier));
}

QCoro::Task<bool> AuthRepositoryImpl::referralStatus()
{
    bool registered = false; // a failure offers the user the referral screen
    try {
        registered = co_await m_app.referralStatus();
    } catch (const std::exception&) {
    }
    co_return registered;
}

QCoro::Task<Result<QString>> AuthRepositoryImpl::submitReferralCode(QString code)
{
    // The server's own words: the "message" of the reply body.
    const FailureMessage serverMessage = [](const HttpFailure& failure) -> std::optional<QString> {
        // Without a response there is no server text to quote.
        if (!failure.response())
            return std::nullopt;
        const auto& data = failure.response()->data;
        // The type is checked before get, which throws on anything but a string:
        // {"message":"used"} gives "used", while {"message":5} gives none.
        if (data.is_object() && data.contains("message") && data["message"].is_string())
            return QString::fromStdString(data["message"].get<std::string>());
        return std::nullopt;
    };
    // The task is passed on without being awaited here, so its outcome, good or bad, reaches
    // toResult.
    co_return co_await toResult(m_app.submitReferral(std::move(code)), serverMessage);
}

QCoro::Task<> AuthRepositoryImpl::onLogout() { co_await m_local.eraseSession(); }

} // namespace qn
