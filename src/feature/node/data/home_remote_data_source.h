#pragma once

#include "feature/node/data/chart_entity.h"
#include "feature/node/data/reward_history.h"
#include "feature/node/data/user_data_entity.h"

#include <QCoroTask>
#include <QList>

namespace qn {

class Network;

// The node worker's REST calls. Failures pass through: HttpFailure from the client,
// ResponseShapeError for a body of the wrong shape.
class HomeRemoteDataSource {
public:
    explicit HomeRemoteDataSource(Network& network);

    [[nodiscard]] QCoro::Task<UserDataEntity> getUserData();
    // The 16 days up to today, one bar a day (fillers where the backend has none), in date order;
    // empty when the backend has no rows at all.
    [[nodiscard]] QCoro::Task<QList<ChartEntity>> getChartData();
    [[nodiscard]] QCoro::Task<RewardResponse> getRewardHistory(int page, int limit);
    // Elapsed whole milliseconds of a GET "/speed_check/ping".
    [[nodiscard]] QCoro::Task<qint64> getSpeedTestPing();
    // Megabits per second of a GET "/speed_check/download".
    [[nodiscard]] QCoro::Task<double> getSpeedTestNetworkQuality();

    // The chart window: day texts from `end` − 15 days to `end`, stepping exactly 24 hours.
    [[nodiscard]] static QStringList chartDays(const QDateTime& end);
    // The chart from the rows the backend sent, for the window ending at `end`.
    [[nodiscard]] static QList<ChartEntity> buildChart(const nlohmann::ordered_json& rows, const QDateTime& end);
    // bytes × 8 / seconds / 1e6, or 0.0 when either is 0.
    [[nodiscard]] static double downloadMbps(qint64 bytes, qint64 elapsedMs);

private:
    Network& m_network;
};

} // namespace qn
