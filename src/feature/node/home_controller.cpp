// HomeController: the switch, the channel's messages and the machine's limits.
#include "feature/node/home_controller.h"

#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/platform/system_events.h"
#include "core/storage/app_settings.h"

#include <QCoreApplication>

namespace qn {

using namespace std::chrono_literals;

HomeController::HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl)
    : BaseController(HomeState{})
    , m_repository(repository)
    , m_scrapService(scrapService)
    , m_channel(authLocal, std::move(wsUrl))
    , m_jobs(scrapService, m_channel, [this] { return _getUserDataOnce(false, false); })
{
    m_channel.setListener(this);
    connect(&m_channel, &JobChannel::statusChanged, this, [this](const NodeStatus& status) { update({.node = status}); });
    connect(&m_channel, &JobChannel::registrationAccepted, this, &HomeController::channelRegistered);
    connect(&m_channel, &JobChannel::notice, this, [this](const QString& text) { update({.snackbarMessage = text}); });
    // Like any update, a change of the jobs clears a pending notice.
    connect(&m_jobs, &JobRunner::changed, this, [this] { update({.xSessionLapsed = m_jobs.xSessionLapsed()}); });
    connect(&m_jobs, &JobRunner::jobStarted, this, &HomeController::jobStarted);
    connect(&m_jobs, &JobRunner::jobEnded, this, &HomeController::jobEnded);
    connect(&m_jobs, &JobRunner::jobDeclined, this, &HomeController::jobDeclined);
}

HomeController::~HomeController() { m_channel.setListener(nullptr); }

QCoro::Task<> HomeController::setActive(bool active, std::shared_ptr<EmbeddedWebView> webView)
{
    m_speedReportTimer.cancel();
    m_jobs.restart(QString::fromLatin1(active ? QT_TRANSLATE_NOOP("Reasons", "the node was switched on anew") : QT_TRANSLATE_NOOP("Reasons", "the node was switched off")),
                   active ? std::move(webView) : nullptr);
    emitState(state().setOff());
    if (!co_await m_channel.setActive(active))
        co_return; // off, or switched again meanwhile: that switch takes it from here
    _startUserDataAutoRefresh();
    m_speedReportTimer = Clock::current().periodic(60s, [this] { spawn(sendSpeedTestMessage()); });
}

QCoro::Task<> HomeController::onChannelOpened()
{
    const auto channel = m_channel.service();
    // A reconnection does not measure again unless the last measurement is old.
    const bool measure = !m_lastSpeedTestMs || Clock::current().steadyMs() - *m_lastSpeedTestMs >= qint64{kSpeedTestPeriod.count()} * 1000;
    if (measure)
        co_await checkSpeedTest();
    if (m_channel.service() != channel)
        co_return; // switched, or lost, meanwhile
    co_await sendSpeedTestMessage();
}

QCoro::Task<> HomeController::onWebsocketMessage(Json message)
{
    if (m_channel.registrationConfirmed(message))
        m_jobs.sendWaitingResults();
    const auto function = message.find("function");
    const bool isText = function != message.end() && function->is_string();
    if (isText && function->get<std::string>() == "TWITTER_SCRAPE")
        co_await m_jobs.handleJobMessage(message);
    if (isText && function->get<std::string>() == "JobComplete")
        co_await m_jobs.handleJobComplete(message);
}

void HomeController::watchSystem(SystemEvents& events, JobChannel::NetworkWatch network)
{
    m_channel.watchSystem(events, network);
    m_events = &events;
    // The earnings and the chart moved on while the machine slept.
    connect(&events, &SystemEvents::resumed, this, [this] { spawn(_getUserDataOnce(false)); });
    connect(&events, &SystemEvents::onBatteryChanged, this, [this] { refreshPause(); });
    connect(&events, &SystemEvents::meteredChanged, this, [this] { refreshPause(); });
    connect(&events, &QObject::destroyed, this, [this] { m_events = nullptr; });
    refreshPause();
}

NodeLimits NodeLimits::fromSettings(const AppSettings& settings)
{
    return {settings.pauseOnBattery(), settings.pauseOnMetered(), settings.maxJobWindows()};
}

void HomeController::setLimits(const NodeLimits& limits)
{
    m_limits = limits;
    m_scrapService.setWindowLimit(limits.maxJobWindows);
    refreshPause();
}

void HomeController::refreshPause()
{
    std::optional<QString> reason;
    if (m_draining)
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the node is stopping"));
    else if (m_events && m_limits.pauseOnBattery && m_events->onBattery())
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "on battery power"));
    else if (m_events && m_limits.pauseOnMetered && m_events->metered())
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "on a metered connection"));
    if (reason == m_channel.pausedReason())
        return;
    Log::info(reason ? QStringLiteral("The node is paused: ") + *reason : QStringLiteral("The node takes jobs again"));
    m_channel.setPause(reason);
}

void HomeController::drain()
{
    m_draining = true;
    refreshPause();
}

QCoro::Task<> HomeController::signOut()
{
    ++m_session;
    m_channel.signOut();
    m_speedReportTimer.cancel();
    m_userDataRefreshTimer.cancel();
    m_speedTestTimer.cancel();
    m_jobs.signOut(QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the user signed out")));
    m_lastSpeedTestMs.reset();
    emitState(HomeState{});
    co_return;
}

} // namespace qn
