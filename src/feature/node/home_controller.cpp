// HomeController: the switch, the channel's messages and the machine's limits.
#include "feature/node/home_controller.h"

#include "core/async/spawn.h"
#include "core/log/log.h"
#include "core/platform/system_events.h"
#include "core/storage/app_settings.h"
#include "feature/node/node_status.h"

#include <QCoreApplication>

namespace qn {


HomeController::HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl)
    : BaseController(HomeState{})
    , m_scrapService(scrapService)
    , m_channel(authLocal, std::move(wsUrl))
    , m_earnings(repository, m_channel)
    , m_jobs(scrapService, m_channel, [this] { return m_earnings._getUserDataOnce(false, false); })
{
    m_channel.setListener(this);
    connect(&m_channel, &JobChannel::statusChanged, this, [this](const NodeStatus& status) { update({.node = status}); });
    connect(&m_channel, &JobChannel::registrationAccepted, this, &HomeController::channelRegistered);
    connect(&m_channel, &JobChannel::notice, this, [this](const QString& text) { update({.snackbarMessage = text}); });
    connect(&m_earnings, &EarningsRefresher::changed, this, [this](const HomeStateChanges& changes) { update(changes); });
    // Like any update, a change of the jobs clears a pending notice. (Most changes of the jobs change
    // nothing of the state: those cost no copy of it.)
    connect(&m_jobs, &JobRunner::changed, this, [this] {
        if (state().snackbarMessage || state().xSessionLapsed != m_jobs.xSessionLapsed())
            update({.xSessionLapsed = m_jobs.xSessionLapsed()});
    });
    connect(&m_jobs, &JobRunner::jobStarted, this, &HomeController::jobStarted);
    connect(&m_jobs, &JobRunner::jobEnded, this, &HomeController::jobEnded);
    connect(&m_jobs, &JobRunner::jobDeclined, this, &HomeController::jobDeclined);
}

HomeController::~HomeController() { m_channel.setListener(nullptr); }

QCoro::Task<> HomeController::setActive(bool active, std::shared_ptr<EmbeddedWebView> webView)
{
    m_earnings.stopReports();
    // Built before any co_await: GCC 12 mishandles conditional temporaries in coroutines.
    const QString why = QString::fromLatin1(active ? QT_TRANSLATE_NOOP("Reasons", "the node was switched on anew") : QT_TRANSLATE_NOOP("Reasons", "the node was switched off"));
    if (!active)
        webView.reset();
    m_jobs.restart(why, std::move(webView));
    emitState(state().setOff());
    if (!co_await m_channel.setActive(active))
        co_return; // off, or switched again meanwhile: that switch takes it from here
    m_earnings._startUserDataAutoRefresh(); // the reports started with the registration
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
    connect(&events, &SystemEvents::resumed, this, [this] { spawn(m_earnings._getUserDataOnce(false)); });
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
    if (const std::optional<QString> refused = m_scrapService.jobsRefused())
        reason = refused; // no job can run here (the log says why): the screens say so under the switch
    else if (m_draining)
        reason = QString::fromLatin1(nodeReason::stopping);
    else if (m_events && m_limits.pauseOnBattery && m_events->onBattery())
        reason = QString::fromLatin1(nodeReason::onBattery);
    else if (m_events && m_limits.pauseOnMetered && m_events->metered())
        reason = QString::fromLatin1(nodeReason::metered);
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
    m_channel.signOut();
    m_earnings.signOut();
    m_jobs.signOut(QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the user signed out")));
    emitState(HomeState{});
    co_return;
}

} // namespace qn
