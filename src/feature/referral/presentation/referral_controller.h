#pragma once

#include "core/base_controller.h"
#include "feature/referral/presentation/referral_state.h"

#include <QCoroTask>

namespace qn {

class HomeController;
class ReferralRepository;

// Loads the referral figures; the code comes from the node's user data.
class ReferralController final : public BaseController<ReferralState> {
public:
    ReferralController(HomeController& home, ReferralRepository& repository);

    QCoro::Task<> onStart();

private:
    HomeController& m_home;
    ReferralRepository& m_repository;
};

} // namespace qn
