#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/app/data/internet_identity_entity.h"
#include "feature/app/data/twitter_entity.h"

#include <QString>

#include <memory>
#include <optional>

namespace qn {

class Ed25519KeyIdentity;

// One-shot instruction from the session flow to the screens.
enum class AppAction { none, successLoginIID, requestTwitterLogin, requestReferralPage, successLoginTwitter, successLogout };

// The fields of an AppState::copyWith. The first five are taken as passed (absent = none), so a
// message, an authorization address or a pending key identity lives for one state unless named
// again; the other four keep their value when absent.
struct AppStateChanges {
    std::optional<InternetIdentityEntity> iid = std::nullopt;
    std::shared_ptr<const Ed25519KeyIdentity> newIdentity = nullptr;
    std::optional<TwitterEntity> twitter = std::nullopt;
    std::optional<QString> twitterAuthUrl = std::nullopt;
    std::optional<QString> snackBarMessage = std::nullopt;

    std::optional<TwitterEntity> tempTwitter = std::nullopt;
    std::optional<AppAction> appAction = std::nullopt;
    std::optional<RequestStatus> status = std::nullopt;
    std::optional<bool> isLoggedIn = std::nullopt;
};

// The session flow's state. A key identity is equal only to itself.
struct AppState : BaseState {
    std::optional<InternetIdentityEntity> iid;
    std::shared_ptr<const Ed25519KeyIdentity> newIdentity;
    std::optional<TwitterEntity> twitter;
    std::optional<TwitterEntity> tempTwitter;
    AppAction appAction = AppAction::none;
    bool isLoggedIn = false;
    std::optional<QString> twitterAuthUrl;
    std::optional<QString> snackBarMessage;
    RequestStatus status = RequestStatus::initial;

    bool operator==(const AppState& other) const
    {
        return status == other.status && appAction == other.appAction && iid == other.iid && newIdentity == other.newIdentity
            && twitter == other.twitter && tempTwitter == other.tempTwitter && isLoggedIn == other.isLoggedIn
            && twitterAuthUrl == other.twitterAuthUrl && snackBarMessage == other.snackBarMessage;
    }

    [[nodiscard]] AppState copyWith(const AppStateChanges& changes = {}) const
    {
        AppState next;
        next.iid = changes.iid;
        next.newIdentity = changes.newIdentity;
        next.twitter = changes.twitter;
        next.twitterAuthUrl = changes.twitterAuthUrl;
        next.snackBarMessage = changes.snackBarMessage;
        next.tempTwitter = changes.tempTwitter ? changes.tempTwitter : tempTwitter;
        next.appAction = changes.appAction.value_or(appAction);
        next.status = changes.status.value_or(status);
        next.isLoggedIn = changes.isLoggedIn.value_or(isLoggedIn);
        return next;
    }
};

} // namespace qn
