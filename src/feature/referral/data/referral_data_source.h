#pragma once

#include "feature/referral/data/referral_stats_entity.h"

#include <QCoroTask>

namespace qn {

class Network;

class ReferralDataSource {
public:
    explicit ReferralDataSource(Network& network);
    // The object at "data" of GET "/referral/stats".
    [[nodiscard]] QCoro::Task<ReferralStatsEntity> getReferralStats();

private:
    Network& m_network;
};

} // namespace qn
