#pragma once

#include "core/network/result.h"
#include "feature/node/data/chart_entity.h"
#include "feature/node/data/reward_history.h"
#include "feature/node/data/user_data_entity.h"

#include <QList>

namespace qn {

class HomeRemoteDataSource;

// The node worker's backend calls as results: the value, or a NetworkError (never an exception).
class HomeRepository {
public:
    virtual ~HomeRepository() = default;
    [[nodiscard]] virtual QCoro::Task<Result<UserDataEntity>> getUserData() = 0;
    // Never empty: 16 bars, or one filler bar for today when the backend has no rows.
    [[nodiscard]] virtual QCoro::Task<Result<QList<ChartEntity>>> getChartData() = 0;
    [[nodiscard]] virtual QCoro::Task<Result<RewardResponse>> getRewardHistory(int limit, int page) = 0;
    [[nodiscard]] virtual QCoro::Task<Result<qint64>> getSpeedTestPing() = 0;
    [[nodiscard]] virtual QCoro::Task<Result<double>> getSpeedTestNetworkQuality() = 0;
};

class HomeRepositoryImpl final : public HomeRepository {
public:
    explicit HomeRepositoryImpl(HomeRemoteDataSource& dataSource);

    [[nodiscard]] QCoro::Task<Result<UserDataEntity>> getUserData() override;
    [[nodiscard]] QCoro::Task<Result<QList<ChartEntity>>> getChartData() override;
    [[nodiscard]] QCoro::Task<Result<RewardResponse>> getRewardHistory(int limit, int page) override;
    [[nodiscard]] QCoro::Task<Result<qint64>> getSpeedTestPing() override;
    [[nodiscard]] QCoro::Task<Result<double>> getSpeedTestNetworkQuality() override;

private:
    HomeRemoteDataSource& m_dataSource;
};

} // namespace qn
