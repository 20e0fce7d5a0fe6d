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
    QString failure;
    QString trace;
    try {
        update({.currentPage = page, .limit = limit});
        LoadingOverlay::show();
        const Result<RewardResponse> answer = co_await m_repository.getRewardHistory(limit, page);
        if (answer) {
            update({.pagination = std::optional<HistoryPagination>(answer->pagination), .rewardHistories = answer->rewards});
        } else {
            // The last good page stays on screen; the page says that this load failed.
            update({.status = RequestStatus::failure});
        }
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty()) {
        Log::error(QStringLiteral("getRewardHistory error ") + failure, trace);
        update({.status = RequestStatus::failure});
    }
    LoadingOverlay::dismiss();
}

} // namespace qn
