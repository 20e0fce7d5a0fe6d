#pragma once

#include "core/base_controller.h"
#include "feature/rewards/presentation/reward_state.h"

#include <QCoroTask>

namespace qn {

class HomeRepository;

// Loads the reward history page by page (the backend pages it).
class RewardController final : public BaseController<RewardState> {
public:
    explicit RewardController(HomeRepository& repository);

    // Starts over: page 1 with 30 rows.
    QCoro::Task<> getInitialPage();
    QCoro::Task<> getRewardHistory(int limit = 30, int page = 1);

private:
    void update(const RewardStateChanges& changes) { emitState(state().copyWith(changes)); }

    HomeRepository& m_repository;
};

} // namespace qn
