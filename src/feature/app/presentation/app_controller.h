#pragma once

#include "app/core/base_controller.h"
#include "feature/app/presentation/app_state.h"

#include <QCoroTask>
#include <QUrl>

namespace qn {

class AuthLocalDataSource;
class AuthRepository;

// The session flow: restore at start, local and delegation sign-in, X linking, the referral
// decision and sign-out. One per process.
class AppController final : public BaseController<AppState> {
public:
    AppController(AuthRepository& repository, AuthLocalDataSource& local);

    // Restores a complete session (identity and X account) or ends signed out.
    QCoro::Task<> onStart();
    // "Start": the local sign-in; a failure is logged.
    QCoro::Task<> internetIdentityLogin();
    // The device's key pair (created once, then reused) becomes the session's identity.
    QCoro::Task<> loginDummyUser();
    // A delegation link, accepted only right after a local sign-in.
    QCoro::Task<> internetIdentityManualLogin(QUrl link);
    // Fetches a request token and asks the screens to open X's authorization page.
    QCoro::Task<> twitterLoginV2();
    // The X login reached the callback address: exchanges the token and decides about the referral.
    QCoro::Task<> twitterLoginData(QString callbackUrl);
    QCoro::Task<> submitReferralCode(QString code);
    void skipReferral();
    QCoro::Task<> onLogout();

private:
    void update(const AppStateChanges& changes) { emitState(state().copyWith(changes)); }

    AuthRepository& m_repository;
    AuthLocalDataSource& m_local;
};

} // namespace qn
