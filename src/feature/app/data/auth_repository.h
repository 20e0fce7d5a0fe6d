#pragma once

#include "core/network/result.h"
#include "feature/app/data/auth_session_dto.h"
#include "feature/app/data/internet_identity_entity.h"
#include "feature/app/data/twitter_entity.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace qn {

class AppDataSource;
class AuthLocalDataSource;
class Ed25519KeyIdentity;
class InternetIdentityService;
class TwitterService;

// The sign-in flow's access to the session store, the Internet Identity service, X and the referral calls.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // The restored session: identity and X account both present, or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<AuthSessionDto>> getAuthSession() = 0;
    // Stores the pair's X account.
    [[nodiscard]] virtual QCoro::Task<> setAuthSession(AuthSessionDto session) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<InternetIdentityEntity>> fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters) = 0;
    // The agent and backend actor for a local key pair (no delegation).
    [[nodiscard]] virtual InternetIdentityEntity identityFor(const Ed25519KeyIdentity& identity) = 0;
    [[nodiscard]] virtual QCoro::Task<QMap<QString, QString>> getTwitterOauthToken(QString callback) = 0;
    [[nodiscard]] virtual QString twitterAuthorizeUrl(const QString& token) = 0;
    [[nodiscard]] virtual QCoro::Task<TwitterEntity> getTwitterAccessToken(QString token, QString verifier) = 0;
    // Whether the backend has a referral registration; any failure counts as not registered.
    [[nodiscard]] virtual QCoro::Task<bool> referralStatus() = 0;
    // The backend's message, or the failure (server kind with the reply's "message").
    [[nodiscard]] virtual QCoro::Task<Result<QString>> submitReferralCode(QString code) = 0;
    // The sign-out erase of the session store.
    [[nodiscard]] virtual QCoro::Task<> onLogout() = 0;
};

class AuthRepositoryImpl final : public AuthRepository {
public:
    AuthRepositoryImpl(TwitterService& twitter, InternetIdentityService& identity, AuthLocalDataSource& local, AppDataSource& app);

    QCoro::Task<std::optional<AuthSessionDto>> getAuthSession() override;
    QCoro::Task<> setAuthSession(AuthSessionDto session) override;
    QCoro::Task<std::optional<InternetIdentityEntity>> fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters) override;
    InternetIdentityEntity identityFor(const Ed25519KeyIdentity& identity) override;
    QCoro::Task<QMap<QString, QString>> getTwitterOauthToken(QString callback) override;
    QString twitterAuthorizeUrl(const QString& token) override;
    QCoro::Task<TwitterEntity> getTwitterAccessToken(QString token, QString verifier) override;
    QCoro::Task<bool> referralStatus() override;
    QCoro::Task<Result<QString>> submitReferralCode(QString code) override;
    QCoro::Task<> onLogout() override;

private:
    TwitterService& m_twitter;
    InternetIdentityService& m_identity;
    AuthLocalDataSource& m_local;
    AppDataSource& m_app;
};

} // namespace qn
