#include "feature/rewards/presentation/reward_controller.h"

#include "core/log/log.h"
#include "core/overlay/loading_overlay.h"
#include "core/stack_trace.h"
#include "feature/node/data/home_repository.h"

namespace qn {

RewardController::RewardController(HomeRepository& repository)
    : BaseController<RewardState>(RewardState{})
    , m_repository(repository)
{
}

QCoro::Task<> RewardController::getInitialPage()
{
    emitState(RewardState{});
    co_await getRewardHistory();
}

QCoro::Task<> RewardController::getRewardHistory(int limit, int page)
{
    const OverlayScope overlay;
    std::optional<CaughtError> caught;
    try {
        update({.currentPage = page, .limit = limit});
        const Result<RewardResponse> answer = co_await m_repository.getRewardHistory(limit, page);
        if (answer) {
            update({.pagination = std::optional<HistoryPagination>(answer->pagination), .rewardHistories = answer->rewards});
        } else {
            // The last good page stays on screen; the page says that this load failed.
            update({.status = RequestStatus::failure});
        }
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught) {
        Log::error(QStringLiteral("getRewardHistory error ") + caught->text, caught->trace);
        update({.status = RequestStatus::failure});
    }
}

} // namespace qn
