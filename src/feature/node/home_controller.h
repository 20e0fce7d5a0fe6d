#pragma once

#include "core/async/clock.h"
#include "core/base_controller.h"
#include "feature/node/home_state.h"
#include "feature/node/job_channel.h"
#include "feature/node/scrap_service.h"

#include <QCoroTask>
#include <QList>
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
// their results, measures the network and refreshes the user's earnings. The channel (JobChannel)
// keeps the connection and says what the node is doing; this façade hands its messages to the
// jobs and the earnings, and gathers what the screens show into one state.
class HomeController final : public BaseController<HomeState>, private JobChannel::Listener {
    Q_OBJECT
signals:
    // The screen part of the state changed.
    void screenChanged();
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
    // The job channel (tests and tools read its client id, attempts and connection).
    [[nodiscard]] const JobChannel& channel() const { return m_channel; }
    [[nodiscard]] static QUrl channelAddress(const QString& wsUrl, const QString& principal) { return JobChannel::channelAddress(wsUrl, principal); }

    // The user's switch (dashboard, tray, headless, remembered On): every job of the last switch
    // ends, and the channel is opened (or closed) anew.
    QCoro::Task<> setActive(bool active, std::shared_ptr<EmbeddedWebView> webView = nullptr);
    QCoro::Task<> connectWebSocket() { return m_channel.connectWebSocket(); }
    // One message of the channel: a registration confirmation, a job, a job's completion.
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
    void setActivityLog(std::shared_ptr<ActivityLog> log) { m_activity = std::move(log); }

    // Jobs
    QCoro::Task<> startScraping(ScrapJob job);
    QCoro::Task<> sendScrapResult(QString data, QString jobId);
    QCoro::Task<> updateUserBalance(QString jobId);
    // A job that ended without a result (its scraper has said why) leaves the table. One that met
    // X's login wall marks the X session as lapsed (the screens tell the user once).
    QCoro::Task<> jobFailed(QString jobId, JobFailure kind, QString reason);
    // The user signed in to X again (in the X login sheet): the session is no longer lapsed.
    void xSessionRenewed();
    // The job a "TWITTER_SCRAPE" message describes, received at `receivedAt`. Throws on wrong types.
    [[nodiscard]] static ScrapJob jobFromMessage(const Json& message, const QDateTime& receivedAt);

    // Network quality probe
    QCoro::Task<> checkSpeedTest();
    QCoro::Task<> _startSpeedTestCycle();
    QCoro::Task<> sendSpeedTestMessage();

    // Earnings refresh
    QCoro::Task<> onStart();
    QCoro::Task<> getUserData();
    QCoro::Task<> _getUserDataOnce(bool showOverlay, bool recheck = false);
    void _startUserDataAutoRefresh();
    QCoro::Task<> getChartData();

    // "{key: value, ...}" with texts unquoted, as the logs write messages.
    [[nodiscard]] static QString mapText(const Json& value);

    // What the screens show: the part of the state they follow, and a listener that runs only when
    // that part changes (never for the job table or the handles alone).
    [[nodiscard]] const HomeScreenState& screenState() const { return m_screenState; }
    QMetaObject::Connection listenScreen(QObject* context, std::function<void(const HomeScreenState&)> listener);

    // Tests read the timers' state and the results that wait for a channel.
    [[nodiscard]] bool retryPending() const { return m_channel.retryPending(); }
    [[nodiscard]] bool speedReportRunning() const { return m_speedReportTimer.isActive(); }
    [[nodiscard]] int resultsWaiting() const { return static_cast<int>(m_outbox.size()); }

    // How old the last speed measurement may be for a reconnection to go without a new one.
    static constexpr std::chrono::seconds kSpeedTestPeriod{300};

private:
    void update(const HomeStateChanges& changes) { emitState(state().copyWith(changes)); }
    // Changes the job table in place (a copy per frame would cost as much as the table); like any
    // update, it clears a pending notice.
    template <typename Change>
    void updateJobs(Change&& change)
    {
        changeState([&](HomeState& s) {
            bool changed = std::forward<Change>(change)(s.jobs);
            if (s.snackbarMessage) {
                s.snackbarMessage.reset();
                changed = true;
            }
            return changed;
        });
    }
    // A new channel is up: measured (when the last measurement is old) and reported on.
    QCoro::Task<> onChannelOpened() override;
    // Tells the channel which of the user's limits holds, from the limits and the machine's power and network.
    void refreshPause();
    QCoro::Task<> handleJobMessage(Json message);
    QCoro::Task<> handleJobComplete(Json message);
    // Sends the results that waited for a channel, under the new client id.
    void sendWaitingResults();
    void dropWaitingResults(const QString& why);
    QString resultFrame(const QString& jobId, Json payload) const;

    struct WaitingResult {
        QString jobId;
        Json payload;
        int records = 0;
    };
    void recordEnd(const QString& jobId, ActivityOutcome outcome, std::optional<int> records = std::nullopt, const QString& reason = {});

    HomeRepository& m_repository;
    ScrapService& m_scrapService;
    JobChannel m_channel;
    quint64 m_session = 0; // the signed-in session: every sign-out turns it
    bool m_draining = false;
    std::optional<qint64> m_lastSpeedTestMs;
    QList<WaitingResult> m_outbox;
    HomeScreenState m_screenState;
    TimerHandle m_speedReportTimer;
    TimerHandle m_userDataRefreshTimer;
    TimerHandle m_speedTestTimer;
    std::shared_ptr<EmbeddedWebView> m_lastWebView;
    std::shared_ptr<ActivityLog> m_activity;
    NodeLimits m_limits;
    SystemEvents* m_events = nullptr;
};

} // namespace qn
