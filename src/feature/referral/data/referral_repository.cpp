#include "feature/referral/data/referral_repository.h"

#include "feature/referral/data/referral_data_source.h"

namespace qn {

ReferralRepositoryImpl::ReferralRepositoryImpl(ReferralDataSource& dataSource)
    : m_dataSource(dataSource)
{
}

QCoro::Task<Result<ReferralStatsEntity>> ReferralRepositoryImpl::getReferralStats()
{
    co_return co_await toResult(m_dataSource.getReferralStats());
}

} // namespace qn
