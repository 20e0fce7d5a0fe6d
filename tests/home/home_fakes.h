#pragma once

#include "core/platform/embedded_web_view.h"
#include "core/platform/system_events.h"
#include "feature/node/data/home_repository.h"
#include "feature/node/scrap_service.h"
#include "gate.h"

#include <QList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qn::test {

// Repository answers chosen by the test. Each answer is copied before it is returned: QCoro's
// co_return moves from any non-const lvalue, which would empty the member.
class FakeHomeRepository final : public HomeRepository {
public:
    QCoro::Task<Result<UserDataEntity>> getUserData() override
    {
        ++userDataCalls;
        co_return copy(userData);
    }
    QCoro::Task<Result<QList<ChartEntity>>> getChartData() override
    {
        ++chartCalls;
        co_return copy(chart);
    }
    QCoro::Task<Result<RewardResponse>> getRewardHistory(int limit, int page) override
    {
        rewardCalls.emplace_back(limit, page);
        co_return copy(rewards);
    }
    QCoro::Task<Result<qint64>> getSpeedTestPing() override
    {
        ++pingCalls;
        // The call is counted before it waits here, so pingCalls already includes a ping that is
        // still held at the gate.
        co_await pings.pass();
        co_return copy(ping);
    }
    QCoro::Task<Result<double>> getSpeedTestNetworkQuality() override { co_return copy(speed); }

    // Returning from a const reference makes a fresh object, and co_return consumes that one, so a
    // second call gets the same answer as the first.
    template <typename T>
    static T copy(const T& value)
    {
        return value;
    }
    static NetworkError failure() { return {ErrorType::server, QStringLiteral("Something went wrong!"), QStringLiteral("test"), {}}; }

    // User data, ping and speed start as failures, while the chart and the rewards start as empty
    // successes.
    Result<UserDataEntity> userData = std::unexpected(failure());
    Result<QList<ChartEntity>> chart = QList<ChartEntity>{};
    Result<qint64> ping = std::unexpected(failure());
    Result<double> speed = std::unexpected(failure());
    Result<RewardResponse> rewards = RewardResponse{};
    std::vector<std::pair<int, int>> rewardCalls; // (limit, page)
    int userDataCalls = 0;
    int chartCalls = 0;
    int pingCalls = 0;
    Gate pings; // closed: the speed test's ping waits
};

// Records the jobs it is given; each runs until the test gives its outcome.
class FakeScrapService final : public ScrapService {
public:
    QCoro::Task<JobOutcome> run(ScrapJob job) override
    {
        jobs.push_back(job);
        if (answerAtOnce)
            co_return *answerAtOnce;
        const auto pending = std::make_shared<Pending>();
        outcomes.push_back(pending);
        co_await Given{*pending};
        co_return *pending->outcome;
    }
    void deliver(size_t index, const QString& text) { give(index, JobRecords{text, QStringLiteral("application/json")}); }
    void fail(size_t index, JobFailure kind, const QString& reason) { give(index, failedOutcome(kind, reason)); }
    void stopAll() override { ++stops; }
    void setWindowLimit(int windows) override { windowLimit = windows; }
    [[nodiscard]] std::optional<QString> jobsRefused() const override { return refusesJobs; }

    std::vector<ScrapJob> jobs;
    // Set: no job can run here, for this reason.
    std::optional<QString> refusesJobs;
    int stops = 0;
    int windowLimit = 0;
    // Set: every job ends with this outcome at once, instead of when the test gives one.
    std::optional<JobOutcome> answerAtOnce;

private:
    // A job's outcome, once the test gives it; the job goes on at once, inside deliver() or fail().
    struct Pending {
        std::optional<JobOutcome> outcome;
        std::coroutine_handle<> waiter;
    };
    struct Given {
        Pending& pending;
        [[nodiscard]] bool await_ready() const noexcept { return pending.outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { pending.waiter = waiter; }
        void await_resume() const noexcept {}
    };
    void give(size_t index, JobOutcome outcome)
    {
        Pending& pending = *outcomes.at(index);
        pending.outcome = std::move(outcome);
        if (const std::coroutine_handle<> waiter = std::exchange(pending.waiter, {}))
            waiter.resume();
    }
    std::vector<std::shared_ptr<Pending>> outcomes;
};

class FakeWebView final : public EmbeddedWebView {
public:
    QCoro::Task<> clearCache() override
    {
        ++cacheClears;
        co_await clearing.pass();
    }
    int cacheClears = 0;
    test::Gate clearing; // closed: a clearing waits until it opens
};

// The machine as a test sets it: network, power and metering, and wake-ups.
class FakeSystemEvents final : public SystemEvents {
public:
    [[nodiscard]] bool online() const override { return m_online; }
    [[nodiscard]] bool onBattery() const override { return m_onBattery; }
    [[nodiscard]] bool metered() const override { return m_metered; }
    void setOnline(bool online)
    {
        // Stored before the signal goes out, so a slot that asks online() sees the new value.
        // Setting the same value again still emits.
        m_online = online;
        emit onlineChanged(online);
    }
    void setOnBattery(bool onBattery)
    {
        m_onBattery = onBattery;
        emit onBatteryChanged(onBattery);
    }
    void setMetered(bool metered)
    {
        m_metered = metered;
        emit meteredChanged(metered);
    }
    void wakeUp() { emit resumed(); }

private:
    bool m_online = true;
    bool m_onBattery = false;
    bool m_metered = false;
};

} // namespace qn::test
