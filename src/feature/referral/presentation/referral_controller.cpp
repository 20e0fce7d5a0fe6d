#include "feature/referral/presentation/referral_controller.h"

#include "feature/node/home_controller.h"
#include "feature/referral/data/referral_repository.h"

namespace qn {

ReferralController::ReferralController(HomeController& home, ReferralRepository& repository)
    : BaseController<ReferralState>(ReferralState{})
    , m_home(home)
    , m_repository(repository)
{
}

QCoro::Task<> ReferralController::onStart()
{
    std::optional<QString> code;
    if (const std::optional<UserDataEntity>& user = m_home.state().userDataEntity)
        code = user->referralCode;
    emitState(state().copyWith(RequestStatus::initial, code));
    const Result<ReferralStatsEntity> stats = co_await m_repository.getReferralStats();
    if (stats)
        emitState(state().copyWith(RequestStatus::success, std::nullopt, *stats));
    else
        emitState(state().copyWith(RequestStatus::failure));
}

} // namespace qn
