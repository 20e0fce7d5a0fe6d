#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/node/data/reward_history.h"

#include <QList>

#include <optional>

namespace qn {

// The fields a RewardState::copyWith may replace; the status is set to `initial` unless given.
struct RewardStateChanges {
    std::optional<std::optional<HistoryPagination>> pagination = std::nullopt;
    std::optional<QList<RewardHistoryEntity>> rewardHistories = std::nullopt;
    std::optional<int> currentPage = std::nullopt;
    std::optional<int> limit = std::nullopt;
    std::optional<RequestStatus> status = std::nullopt;
};

// The reward history page's state: the rows and paging of the last good answer, and the page and
// row count last asked for. `status` is `failure` after a load that failed (the last good page stays).
struct RewardState : BaseState {
    RequestStatus status = RequestStatus::initial;
    std::optional<HistoryPagination> pagination;
    QList<RewardHistoryEntity> rewardHistories;
    int currentPage = 1;
    int limit = 30;

    bool operator==(const RewardState&) const = default;

    [[nodiscard]] RewardState copyWith(const RewardStateChanges& changes = {}) const
    {
        RewardState next = *this;
        if (changes.pagination)
            next.pagination = *changes.pagination;
        if (changes.rewardHistories)
            next.rewardHistories = *changes.rewardHistories;
        if (changes.currentPage)
            next.currentPage = *changes.currentPage;
        if (changes.limit)
            next.limit = *changes.limit;
        next.status = changes.status.value_or(RequestStatus::initial);
        return next;
    }
};

} // namespace qn
