#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/referral/data/referral_stats_entity.h"

#include <QString>

#include <optional>

namespace qn {

// The referral page's state: the figures of the last successful load and the user's code.
struct ReferralState : BaseState {
    RequestStatus status = RequestStatus::initial;
    std::optional<ReferralStatsEntity> referralStatsEntity;
    std::optional<QString> referralCode;

    bool operator==(const ReferralState&) const = default;

    // Sets the status; replaces the code and the figures only when given.
    [[nodiscard]] ReferralState copyWith(RequestStatus nextStatus, std::optional<QString> code = std::nullopt,
                                         std::optional<ReferralStatsEntity> stats = std::nullopt) const
    {
        ReferralState next = *this;
        next.status = nextStatus;
        if (code)
            next.referralCode = std::move(code);
        if (stats)
            next.referralStatsEntity = std::move(stats);
        return next;
    }
};

} // namespace qn
