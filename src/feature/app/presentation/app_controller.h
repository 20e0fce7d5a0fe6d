#pragma once

#include "core/async/waiters.h"
#include "core/base_controller.h"
#include "feature/app/presentation/app_state.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>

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
    // "Start": the local sign-in, once a sign-out under way has ended; a failure is logged.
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
    // Sign-out (profile, side bar, a 401): the signed-out screen at once, the node stopped, then the
    // session erased from the store. One at a time: a sign-out asked for while one runs joins it.
    // When the erase fails the user is told, and it is finished at the next start.
    QCoro::Task<> onLogout();
    // What must stop before the session is erased (the node worker); set by the composition root.
    void setSignOutStep(std::function<QCoro::Task<>()> step) { m_signOutStep = std::move(step); }
    [[nodiscard]] bool signingOut() const { return m_signingOut; }

    static constexpr const char* kEraseFailed = QT_TRANSLATE_NOOP(
        "Session", "Signing out could not remove your session from the system keychain. It will be removed when the app starts again.");

private:
    void update(const AppStateChanges& changes) { emitState(state().copyWith(changes)); }

    AuthRepository& m_repository;
    AuthLocalDataSource& m_local;
    std::function<QCoro::Task<>()> m_signOutStep;
    bool m_signingOut = false;
    Waiters m_signOutEnded;
};

} // namespace qn
