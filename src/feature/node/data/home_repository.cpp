#include "feature/node/data/home_repository.h"

#include "core/async/clock.h"
#include "feature/node/data/home_remote_data_source.h"
#include "feature/utils/timer_utils.h"

namespace qn {

HomeRepositoryImpl::HomeRepositoryImpl(HomeRemoteDataSource& dataSource)
    : m_dataSource(dataSource)
{
}

QCoro::Task<Result<UserDataEntity>> HomeRepositoryImpl::getUserData() { co_return co_await toResult(m_dataSource.getUserData()); }

QCoro::Task<Result<QList<ChartEntity>>> HomeRepositoryImpl::getChartData()
{
    Result<QList<ChartEntity>> result = co_await toResult(m_dataSource.getChartData());
    if (result && result->isEmpty())
        result->append(ChartEntity::filler(normalizeDate(Clock::current().now())));
    co_return result;
}

QCoro::Task<Result<RewardResponse>> HomeRepositoryImpl::getRewardHistory(int limit, int page)
{
    co_return co_await toResult(m_dataSource.getRewardHistory(page, limit));
}

QCoro::Task<Result<qint64>> HomeRepositoryImpl::getSpeedTestPing() { co_return co_await toResult(m_dataSource.getSpeedTestPing()); }

QCoro::Task<Result<double>> HomeRepositoryImpl::getSpeedTestNetworkQuality()
{
    co_return co_await toResult(m_dataSource.getSpeedTestNetworkQuality());
}

} // namespace qn
