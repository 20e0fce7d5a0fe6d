#include "feature/node/data/home_remote_data_source.h"

#include "core/async/clock.h"
#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/utils/timer_utils.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace qn {

namespace {

// The chart covers today and the 15 calendar days before it, in local time. Days are counted on the
// calendar, not in steps of 24 hours, so that a daylight-saving change neither skips nor repeats one.
constexpr int kWindowDays = 15;

QDateTime windowStart(const QDateTime& end)
{
    return QDateTime(end.date().addDays(-kWindowDays), QTime(12, 0), end.timeZone());
}

} // namespace

HomeRemoteDataSource::HomeRemoteDataSource(Network& network)
    : m_network(network)
{
}

QCoro::Task<UserDataEntity> HomeRemoteDataSource::getUserData()
{
    const HttpResponse user = co_await m_network.get(QStringLiteral("/node/user/data"));
    const UserDataEntity entity = UserDataEntity::fromJson(json::object(user.data, "data"));
    const HttpResponse uptime = co_await m_network.get(QStringLiteral("/node/user/uptime"));
    const auto& data = json::object(uptime.data, "data");
    co_return entity.copyWith(json::optionalText(data, "todayUptime"), json::optionalText(data, "totalUptime"));
}

QStringList HomeRemoteDataSource::chartDays(const QDateTime& end)
{
    QStringList days;
    for (QDate day = windowStart(end).date(); day <= end.date(); day = day.addDays(1))
        days << normalizeDate(QDateTime(day, QTime(12, 0), end.timeZone()));
    return days;
}

QList<ChartEntity> HomeRemoteDataSource::buildChart(const nlohmann::ordered_json& rows, const QDateTime& end)
{
    if (!rows.is_array() || rows.empty())
        return {};
    QHash<QString, ChartEntity> byDate;
    for (const auto& row : rows) {
        json::requireObject(row, "a chart element");
        const std::optional<QString> date = json::optionalText(row, "date");
        if (!date || byDate.contains(*date))
            continue; // the first element of a date wins
        byDate.insert(*date, ChartEntity::fromJson(row));
    }
    QList<ChartEntity> chart;
    for (const QString& day : chartDays(end))
        chart.append(byDate.value(day, ChartEntity::filler(day)));
    std::sort(chart.begin(), chart.end(), [](const ChartEntity& a, const ChartEntity& b) { return a.date < b.date; });
    return chart;
}

QCoro::Task<QList<ChartEntity>> HomeRemoteDataSource::getChartData()
{
    const QDateTime end = Clock::current().now();
    const QDateTime start = windowStart(end);
    nlohmann::ordered_json query = nlohmann::ordered_json::object();
    query["startDate"] = normalizeDate(start).toStdString();
    query["endDate"] = normalizeDate(end).toStdString();
    const HttpResponse response = co_await m_network.get(QStringLiteral("/node/user/reward-history/chart"), query);
    const auto* data = json::optionalObject(response.data, "data");
    const auto* rows = data ? json::optionalList(*data, "chartData") : nullptr;
    QList<ChartEntity> chart;
    if (rows)
        chart = buildChart(*rows, end);
    co_return chart;
}

QCoro::Task<RewardResponse> HomeRemoteDataSource::getRewardHistory(int page, int limit)
{
    nlohmann::ordered_json query = nlohmann::ordered_json::object();
    query["page"] = page;
    query["limit"] = limit;
    const HttpResponse response = co_await m_network.get(QStringLiteral("/node/user/reward-history"), std::move(query));
    co_return RewardResponse::fromJson(response.data);
}

QCoro::Task<qint64> HomeRemoteDataSource::getSpeedTestPing()
{
    const qint64 started = Clock::current().steadyMs();
    (void)co_await m_network.get(QStringLiteral("/speed_check/ping"));
    co_return Clock::current().steadyMs() - started;
}

double HomeRemoteDataSource::downloadMbps(qint64 bytes, qint64 elapsedMs)
{
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    if (seconds <= 0 || bytes <= 0)
        return 0.0;
    return static_cast<double>(bytes) * 8.0 / seconds / 1000000.0;
}

QCoro::Task<double> HomeRemoteDataSource::getSpeedTestNetworkQuality()
{
    const qint64 started = Clock::current().steadyMs();
    const HttpResponse response = co_await m_network.getBytes(QStringLiteral("/speed_check/download"));
    co_return downloadMbps(response.bytes.size(), Clock::current().steadyMs() - started);
}

} // namespace qn
