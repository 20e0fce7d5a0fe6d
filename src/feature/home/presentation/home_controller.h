#pragma once

#include "app/core/async/clock.h"
#include "app/core/base_controller.h"
#include "feature/home/home_state.h"
#include "feature/home/scrap_service.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

namespace qn {

class AuthLocalDataSource;
class EmbeddedWebView;
class HomeRepository;
class WebSocketService;

// The node worker: switches the node on and off, keeps the job channel, runs the jobs it receives
// and sends their results, measures the network and refreshes the user's earnings.
class HomeController final : public BaseController<HomeState> {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // `wsUrl`: the job channel's base address (the environment's unless given).
    HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl = {});
    ~HomeController() override;

    // The node's identity: the user principal id of the loaded user data, or "".
    [[nodiscard]] QString principalId() const;

    // Connection
    QCoro::Task<> setActive(bool active, std::shared_ptr<EmbeddedWebView> webView = nullptr);
    QCoro::Task<> connectWebSocket();
    QCoro::Task<> onWebsocketMessage(Json message);
    // One frame of the channel: logged, decoded (it must be a JSON object) and dispatched without
    // waiting. Throws for a frame that is not a JSON object.
    QCoro::Task<> onFrame(QString frame);
    QCoro::Task<> _retryConnection();
    [[nodiscard]] static int _getRetryDelay(int attempt);

    // Jobs
    QCoro::Task<> startScraping(ScrapJob job);
    QCoro::Task<> sendScrapResult(QString data, QString jobId);
    QCoro::Task<> updateUserBalance(QString jobId);
    // A job that ended without a result (its scraper has said why) leaves the table.
    QCoro::Task<> jobFailed(QString jobId, JobFailure kind, QString reason);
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

    // Tests read the timers' state.
    [[nodiscard]] bool retryPending() const { return m_retryTimer.isActive(); }
    [[nodiscard]] bool speedReportRunning() const { return m_speedReportTimer.isActive(); }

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
    void subscribe(const std::shared_ptr<WebSocketService>& service);
    QCoro::Task<> onChannelError(QString error);
    QCoro::Task<> onChannelEnd(std::shared_ptr<WebSocketService> service);
    QCoro::Task<> handleJobMessage(Json message);
    QCoro::Task<> handleJobComplete(Json message);

    HomeRepository& m_repository;
    ScrapService& m_scrapService;
    AuthLocalDataSource& m_authLocal;
    QString m_wsUrl;
    TimerHandle m_retryTimer;
    TimerHandle m_speedReportTimer;
    TimerHandle m_userDataRefreshTimer;
    TimerHandle m_speedTestTimer;
    std::shared_ptr<EmbeddedWebView> m_lastWebView;
};

} // namespace qn
