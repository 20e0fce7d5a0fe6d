#include "feature/node/earnings_refresher.h"

#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/network/result.h"
#include "core/stack_trace.h"
#include "feature/node/data/home_repository.h"
#include "feature/node/job_channel.h"
#include "feature/node/job_runner.h"

#include <nlohmann/json.hpp>

namespace qn {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

QString numberText(double value) { return QString::fromStdString(nlohmann::ordered_json(value).dump()); }

} // namespace

EarningsRefresher::EarningsRefresher(HomeRepository& repository, JobChannel& channel)
    : m_repository(repository)
    , m_channel(channel)
{
}

QCoro::Task<> EarningsRefresher::checkSpeedTest()
{
    try {
        co_await _startSpeedTestCycle();
        if (!m_speedTestTimer.isActive())
            m_speedTestTimer = Clock::current().periodic(kSpeedTestPeriod, [this] { spawn(_startSpeedTestCycle()); });
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("checkSpeedTest error ") + exceptionText(e), currentStackTrace());
    }
}

QCoro::Task<> EarningsRefresher::_startSpeedTestCycle()
{
    const quint64 session = m_session;
    // A measurement downloads: while the node is switched on and paused by one of the user's limits
    // (a metered connection, the battery), it waits for the next period (while Off it goes on).
    if (m_channel.status().isSwitchedOn() && m_channel.pausedReason()) {
        Log::info(QStringLiteral("The network's quality is not measured while the node is paused: ") + *m_channel.pausedReason());
        co_return;
    }
    try {
        const Result<qint64> ping = co_await m_repository.getSpeedTestPing();
        if (session != m_session)
            co_return; // signed out meanwhile
        if (ping) {
            Log::info(QStringLiteral("Speed Test Ping: %1 ms").arg(*ping));
            if (*ping > 0) {
                m_internetPing = *ping;
                emit changed({.internetPing = *ping});
            }
        }
        const Result<double> speed = co_await m_repository.getSpeedTestNetworkQuality();
        if (session != m_session)
            co_return;
        m_lastSpeedTestMs = Clock::current().steadyMs();
        if (speed) {
            Log::info(QStringLiteral("Internet Speed: ") + numberText(*speed) + QStringLiteral(" Mbps"));
            if (*speed > 0) {
                m_internetSpeed = *speed;
                emit changed({.internetSpeed = *speed});
            }
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Failed to check speed test ") + exceptionText(e), currentStackTrace());
    }
}

QCoro::Task<> EarningsRefresher::sendSpeedTestMessage()
{
    try {
        Json data = Json::object();
        data["downloadSpeed"] = m_internetSpeed;
        data["ping"] = m_internetPing;
        Log::info(QStringLiteral("Sending Speed Test Message: ") + JobRunner::mapText(data));
        Json report = Json::object();
        report["data"] = data;
        report["text"] = "INTERNET_SPEED_TEST";
        report["client_id"] = m_channel.wsClientId() ? Json(m_channel.wsClientId()->toStdString()) : Json(nullptr);
        report["user_principal_id"] = m_channel.principalId().toStdString();
        m_channel.send(QString::fromStdString(report.dump()), false);
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("sendSpeedTestMessage error ") + exceptionText(e), currentStackTrace());
    }
    co_return;
}

QCoro::Task<> EarningsRefresher::onStart()
{
    // The dashboard waits for its first load from the moment it starts, in the same turn: an
    // operation that ended as it appeared (a sign-in) hides the overlay after this, never before.
    emit changed({.busy = true});
    // The identity the dashboard shows before the node is first switched on.
    co_await m_channel.readPrincipal();
    co_await getUserData();
    co_await checkSpeedTest();
}

QCoro::Task<> EarningsRefresher::getUserData() { co_await _getUserDataOnce(true); }

QCoro::Task<> EarningsRefresher::_getUserDataOnce(bool showOverlay, bool recheck)
{
    // Busy (for the screens' loading overlay) from the start of the load to every end of it.
    const auto idle = [this, showOverlay] {
        if (showOverlay)
            emit changed({.busy = false});
    };
    if (recheck && !m_channel.status().isConnected()) {
        idle();
        co_return;
    }
    std::optional<CaughtError> caught;
    const quint64 session = m_session;
    try {
        HomeStateChanges loading{.status = RequestStatus::loading};
        if (showOverlay)
            loading.busy = true;
        emit changed(loading);
        const Result<UserDataEntity> user = co_await m_repository.getUserData();
        if (session != m_session) {
            // Signed out while it was on its way: the record of an account that is gone is not kept.
            idle();
            co_return;
        }
        if (user)
            emit changed({.status = RequestStatus::success, .userDataEntity = *user});
        else
            emit changed({.status = RequestStatus::failure});
        co_await getChartData();
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught) {
        Log::error(QStringLiteral("getUserData error ") + caught->text, caught->trace);
        emit changed({.status = RequestStatus::failure});
    }
    idle();
}

void EarningsRefresher::_startUserDataAutoRefresh()
{
    m_userDataRefreshTimer = Clock::current().periodic(60s, [this] { spawn(_getUserDataOnce(false, true)); });
}

QCoro::Task<> EarningsRefresher::getChartData()
{
    const quint64 session = m_session;
    try {
        const Result<QList<ChartEntity>> chart = co_await m_repository.getChartData();
        if (session != m_session)
            co_return;
        HomeStateChanges changes{.chartData = QList<ChartEntity>{}};
        if (chart)
            changes.chartData = *chart;
        emit changed(changes);
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("getChartData error ") + exceptionText(e), currentStackTrace());
    }
}


QCoro::Task<> EarningsRefresher::onChannelOpened()
{
    const auto channel = m_channel.service();
    // A reconnection does not measure again unless the last measurement is old.
    const bool measure = !m_lastSpeedTestMs || Clock::current().steadyMs() - *m_lastSpeedTestMs >= qint64{kSpeedTestPeriod.count()} * 1000;
    if (measure)
        co_await checkSpeedTest();
    if (m_channel.service() != channel)
        co_return; // switched, or lost, meanwhile
    co_await sendSpeedTestMessage();
    // The next report a minute after this one: a timer of an earlier channel keeps no phase of its own.
    startReports();
}

void EarningsRefresher::startReports()
{
    m_speedReportTimer = Clock::current().periodic(60s, [this] { spawn(sendSpeedTestMessage()); });
}

void EarningsRefresher::signOut()
{
    ++m_session;
    m_speedReportTimer.cancel();
    m_userDataRefreshTimer.cancel();
    m_speedTestTimer.cancel();
    m_lastSpeedTestMs.reset();
    m_internetSpeed = 0.0;
    m_internetPing = 0;
}

} // namespace qn
