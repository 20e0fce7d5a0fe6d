#pragma once

#include "core/network/result.h"
#include "feature/referral/data/referral_stats_entity.h"

namespace qn {

class ReferralDataSource;

class ReferralRepository {
public:
    virtual ~ReferralRepository() = default;
    [[nodiscard]] virtual QCoro::Task<Result<ReferralStatsEntity>> getReferralStats() = 0;
};

class ReferralRepositoryImpl final : public ReferralRepository {
public:
    explicit ReferralRepositoryImpl(ReferralDataSource& dataSource);
    [[nodiscard]] QCoro::Task<Result<ReferralStatsEntity>> getReferralStats() override;

private:
    ReferralDataSource& m_dataSource;
};

} // namespace qn
