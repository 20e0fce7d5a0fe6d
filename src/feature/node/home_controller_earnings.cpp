// HomeController: network quality probe and earnings refresh.
#include "feature/node/home_controller.h"

#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/stack_trace.h"
#include "feature/node/data/home_repository.h"
#include "core/overlay/loading_overlay.h"

namespace qn {

using namespace std::chrono_literals;

namespace {

QString numberText(double value) { return QString::fromStdString(nlohmann::ordered_json(value).dump()); }

} // namespace

QCoro::Task<> HomeController::checkSpeedTest()
{
    try {
        co_await _startSpeedTestCycle();
        if (!m_speedTestTimer.isActive())
            m_speedTestTimer = Clock::current().periodic(kSpeedTestPeriod, [this] { spawn(_startSpeedTestCycle()); });
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("checkSpeedTest error ") + exceptionText(e), currentStackTrace());
    }
}

QCoro::Task<> HomeController::_startSpeedTestCycle()
{
    const quint64 session = m_session;
    try {
        const Result<qint64> ping = co_await m_repository.getSpeedTestPing();
        if (session != m_session)
            co_return; // signed out meanwhile
        if (ping) {
            Log::info(QStringLiteral("Speed Test Ping: %1 ms").arg(*ping));
            if (*ping > 0)
                update({.internetPing = *ping});
        }
        const Result<double> speed = co_await m_repository.getSpeedTestNetworkQuality();
        if (session != m_session)
            co_return;
        m_lastSpeedTestMs = Clock::current().steadyMs();
        if (speed) {
            Log::info(QStringLiteral("Internet Speed: ") + numberText(*speed) + QStringLiteral(" Mbps"));
            if (*speed > 0)
                update({.internetSpeed = *speed});
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Failed to check speed test ") + exceptionText(e), currentStackTrace());
    }
}

QCoro::Task<> HomeController::sendSpeedTestMessage()
{
    try {
        Json data = Json::object();
        data["downloadSpeed"] = state().internetSpeed;
        data["ping"] = state().internetPing;
        Log::info(QStringLiteral("Sending Speed Test Message: ") + mapText(data));
        Json report = Json::object();
        report["data"] = data;
        report["text"] = "INTERNET_SPEED_TEST";
        report["client_id"] = m_channel.wsClientId() ? Json(m_channel.wsClientId()->toStdString()) : Json(nullptr);
        report["user_principal_id"] = principalId().toStdString();
        m_channel.send(QString::fromStdString(report.dump()), false);
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("sendSpeedTestMessage error ") + exceptionText(e), currentStackTrace());
    }
    co_return;
}

QCoro::Task<> HomeController::onStart()
{
    // The identity the dashboard shows before the node is first switched on.
    co_await m_channel.readPrincipal();
    co_await getUserData();
    co_await checkSpeedTest();
}

QCoro::Task<> HomeController::getUserData() { co_await _getUserDataOnce(true); }

QCoro::Task<> HomeController::_getUserDataOnce(bool showOverlay, bool recheck)
{
    if (recheck && !state().node.isConnected()) {
        if (showOverlay)
            LoadingOverlay::dismiss();
        co_return;
    }
    QString failure;
    QString trace;
    const quint64 session = m_session;
    try {
        if (showOverlay)
            LoadingOverlay::show();
        update({.status = RequestStatus::loading});
        const Result<UserDataEntity> user = co_await m_repository.getUserData();
        if (session != m_session) {
            // Signed out while it was on its way: the record of an account that is gone is not kept.
            if (showOverlay)
                LoadingOverlay::dismiss();
            co_return;
        }
        if (user)
            update({.status = RequestStatus::success, .userDataEntity = *user});
        else
            update({.status = RequestStatus::failure});
        co_await getChartData();
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty()) {
        Log::error(QStringLiteral("getUserData error ") + failure, trace);
        update({.status = RequestStatus::failure});
    }
    if (showOverlay)
        LoadingOverlay::dismiss();
}

void HomeController::_startUserDataAutoRefresh()
{
    m_userDataRefreshTimer = Clock::current().periodic(60s, [this] { spawn(_getUserDataOnce(false, true)); });
}

QCoro::Task<> HomeController::getChartData()
{
    const quint64 session = m_session;
    try {
        const Result<QList<ChartEntity>> chart = co_await m_repository.getChartData();
        if (session != m_session)
            co_return;
        update({.chartData = chart ? *chart : QList<ChartEntity>{}});
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("getChartData error ") + exceptionText(e), currentStackTrace());
    }
}

} // namespace qn
