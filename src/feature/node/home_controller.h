#pragma once

#include "core/async/clock.h"
#include "core/base_controller.h"
#include "feature/node/earnings_refresher.h"
#include "feature/node/home_state.h"
#include "feature/node/job_channel.h"
#include "feature/node/job_runner.h"
#include "feature/node/scrap_service.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace qn {

class ActivityLog;
class AppSettings;

// The limits the user sets on the node.
struct NodeLimits {
    bool pauseOnBattery = false;
    bool pauseOnMetered = false;
    int maxJobWindows = 0; // 0: as many as the machine takes

    bool operator==(const NodeLimits&) const = default;
    [[nodiscard]] static NodeLimits fromSettings(const AppSettings& settings);
};
enum class ActivityOutcome;
class AuthLocalDataSource;
class EmbeddedWebView;
class HomeRepository;
class SystemEvents;

// The node worker: switches the node on and off, runs the jobs its job channel brings and sends
// their results, measures the network and refreshes the user's earnings. Its rooms: the channel
// (JobChannel) keeps the connection and says what the node is doing; the job runner (JobRunner)
// takes each job from its message to its result; the earnings refresher (EarningsRefresher) loads
// the figures and reports the network's quality. This façade switches them together, hands the
// channel's messages on and gathers what the screens show into one state.
class HomeController final : public BaseController<HomeState>, private JobChannel::Listener {
    Q_OBJECT
signals:
    // A job began to run; it ended (an outcome of `waiting` is followed by another); it was declined
    // without running. What the node's activity records and its metrics follow.
    void jobStarted(const qn::ScrapJob& job);
    void jobEnded(const QString& jobId, qn::ActivityOutcome outcome, const QString& reason);
    void jobDeclined(const qn::ScrapJob& job, qn::ActivityOutcome outcome, const QString& reason);
    // The server confirmed the node's registration on its channel (see JobChannel::registrationAccepted).
    void channelRegistered();

public:
    using Json = nlohmann::ordered_json;

    // `wsUrl`: the job channel's base address (the environment's unless given).
    HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl = {});
    ~HomeController() override;

    // The node's identity: the principal of the signed-in session (read from the secure store at
    // the start and at each switch on), or "" when nobody is signed in.
    [[nodiscard]] QString principalId() const { return m_channel.principalId(); }
    // What the node is doing; the same value as state().node.
    [[nodiscard]] const NodeStatus& nodeStatus() const { return m_channel.status(); }
    // The rooms, for what reads them (tests, tools, the headless runner's job lines).
    [[nodiscard]] const JobChannel& channel() const { return m_channel; }
    [[nodiscard]] const JobRunner& jobRunner() const { return m_jobs; }
    [[nodiscard]] const JobTable& jobs() const { return m_jobs.jobs(); }
    [[nodiscard]] static QUrl channelAddress(const QString& wsUrl, const QString& principal) { return JobChannel::channelAddress(wsUrl, principal); }

    // The user's switch (dashboard, tray, headless, remembered On): every job of the last switch
    // ends, and the channel is opened (or closed) anew. `webView`: the embedded web view whose
    // cache each job clears first.
    QCoro::Task<> setActive(bool active, std::shared_ptr<EmbeddedWebView> webView = nullptr);
    QCoro::Task<> connectWebSocket() { return m_channel.connectWebSocket(); }
    // One message of the channel: a registration confirmation, a job, a job's completion. A job
    // message's task ends when the job has ended.
    QCoro::Task<> onWebsocketMessage(Json message) override;
    // One frame of the channel, as the channel hands it on (see JobChannel::onFrame).
    QCoro::Task<> onFrame(QString frame) { return m_channel.onFrame(std::move(frame)); }
    QCoro::Task<> _retryConnection() { return m_channel._retryConnection(); }
    [[nodiscard]] static int _getRetryDelay(int attempt) { return JobChannel::_getRetryDelay(attempt); }
    // Sign-out: the node off, every timer stopped, the results that wait dropped (and logged as
    // lost), and the state as at the start.
    QCoro::Task<> signOut();
    // Follows the machine: the channel follows its sleep and network (see JobChannel::watchSystem),
    // the earnings are refreshed after a wake-up, and the limits follow its power and metering.
    void watchSystem(SystemEvents& events, JobChannel::NetworkWatch network = JobChannel::NetworkWatch::on);
    [[nodiscard]] bool offline() const { return m_channel.offline(); }
    // The user's limits: while one holds (on battery, on a metered connection) the node is paused:
    // it stays connected, says why, and declines the jobs that come (nothing is sent). The window
    // cap goes to the scraper.
    void setLimits(const NodeLimits& limits);
    [[nodiscard]] const NodeLimits& limits() const { return m_limits; }
    // The node is stopping: it stays connected, declines the jobs that come (as a paused node does)
    // and lets the running ones finish. There is no way back: a drained node ends.
    void drain();
    [[nodiscard]] bool draining() const { return m_draining; }
    // Where every job's start, end and reward are recorded (none: nothing is recorded).
    void setActivityLog(std::shared_ptr<ActivityLog> log) { m_jobs.setActivityLog(std::move(log)); }

    // Jobs (see JobRunner)
    QCoro::Task<> startScraping(ScrapJob job) { return m_jobs.startScraping(std::move(job)); }
    QCoro::Task<> sendScrapResult(QString data, QString jobId) { return m_jobs.sendScrapResult(std::move(data), std::move(jobId)); }
    QCoro::Task<> updateUserBalance(QString jobId) { return m_jobs.updateUserBalance(std::move(jobId)); }
    void xSessionRenewed() { m_jobs.xSessionRenewed(); }
    [[nodiscard]] static ScrapJob jobFromMessage(const Json& message, const QDateTime& receivedAt) { return JobRunner::jobFromMessage(message, receivedAt); }
    [[nodiscard]] static QString mapText(const Json& value) { return JobRunner::mapText(value); }

    // Network quality probe (see EarningsRefresher)
    QCoro::Task<> checkSpeedTest() { return m_earnings.checkSpeedTest(); }
    QCoro::Task<> _startSpeedTestCycle() { return m_earnings._startSpeedTestCycle(); }
    QCoro::Task<> sendSpeedTestMessage() { return m_earnings.sendSpeedTestMessage(); }

    // Earnings refresh (see EarningsRefresher)
    QCoro::Task<> onStart() { return m_earnings.onStart(); }
    QCoro::Task<> getUserData() { return m_earnings.getUserData(); }
    QCoro::Task<> _getUserDataOnce(bool showOverlay, bool recheck = false) { return m_earnings._getUserDataOnce(showOverlay, recheck); }
    void _startUserDataAutoRefresh() { m_earnings._startUserDataAutoRefresh(); }
    QCoro::Task<> getChartData() { return m_earnings.getChartData(); }

    // Tests read the timers' state and the results that wait for a channel.
    [[nodiscard]] bool retryPending() const { return m_channel.retryPending(); }
    [[nodiscard]] bool speedReportRunning() const { return m_earnings.reporting(); }
    [[nodiscard]] int resultsWaiting() const { return m_jobs.resultsWaiting(); }

    // How old the last speed measurement may be for a reconnection to go without a new one.
    static constexpr std::chrono::seconds kSpeedTestPeriod = EarningsRefresher::kSpeedTestPeriod;

private:
    void update(const HomeStateChanges& changes) { emitState(state().copyWith(changes)); }
    QCoro::Task<> onChannelOpened() override { return m_earnings.onChannelOpened(); }
    // Tells the channel which of the user's limits holds, from the limits and the machine's power and network.
    void refreshPause();

    ScrapService& m_scrapService;
    JobChannel m_channel;
    EarningsRefresher m_earnings;
    JobRunner m_jobs;
    bool m_draining = false;
    NodeLimits m_limits;
    SystemEvents* m_events = nullptr;
};

} // namespace qn
