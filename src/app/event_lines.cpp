#include "app/event_lines.h"

#include "feature/app/presentation/app_controller.h"
#include "feature/node/home_controller.h"
#include "feature/node/scraper/x_web.h"

#include <QCoreApplication>

#include <cstdio>

namespace qn {

EventLines::EventLines(HomeController& home, AppController* session, QObject* parent)
    : QObject(parent)
    , m_home(home)
    , m_session(session != nullptr)
{
    home.listen(this, [this](const HomeState& state) {
        if (m_session)
            onNode(state);
        else
            onStatus(state);
        onLapse();
    });
    connect(&home.jobRunner(), &JobRunner::changed, this, [this] { onLapse(); });
    connect(&home.jobRunner(), &JobRunner::jobChanged, this, [this](const QString& jobId) { onJob(jobId); });
    connect(&home.jobRunner(), &JobRunner::jobsCleared, this, [this] { onJobsCleared(); });
    connect(&home, &HomeController::channelRegistered, this, [this] {
        if (m_session)
            onNode(m_home.state());
    });
    if (session)
        session->listen(this, [this](const AppState& state) { onSession(state); });
}

void EventLines::line(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void EventLines::onSession(const AppState& state)
{
    const std::optional<QString> principal = state.isLoggedIn && state.iid ? std::optional(state.iid->principal) : std::nullopt;
    const std::optional<QString> account = state.isLoggedIn && state.twitter ? std::optional(state.twitter->screenName) : std::nullopt;
    if (principal && principal != m_principal)
        line(QStringLiteral("signed in: principal %1").arg(*principal));
    if (account && account != m_account)
        line(QStringLiteral("X account linked: @%1").arg(*account));
    if (!principal && m_principal)
        line(QStringLiteral("signed out"));
    m_principal = principal;
    m_account = account;
}

void EventLines::onNode(const HomeState& state)
{
    // On once the backend confirmed the registration; Off when the user switched it off; a channel
    // lost while the node stays on says what the node does about it.
    const std::optional<QString>& clientId = m_home.channel().wsClientId();
    const bool connected = state.node.isConnected();
    const bool on = connected && clientId.has_value();
    if (on && !m_on)
        line(QStringLiteral("node On: registered on the job channel as %1").arg(*clientId));
    if (!connected && m_on)
        line(state.node.isSwitchedOn() ? QStringLiteral("node ") + state.node.text() : QStringLiteral("node Off"));
    if (on || !connected)
        m_on = on;
    if (!state.userDataEntity)
        return;
    const double balance = state.userDataEntity->balance;
    if (m_balance && balance > *m_balance)
        line(QStringLiteral("reward: +%1, balance %2").arg(balance - *m_balance, 0, 'f', 2).arg(balance, 0, 'f', 2));
    m_balance = balance;
}

void EventLines::onStatus(const HomeState& state)
{
    if (state.node == m_status)
        return;
    m_status = state.node;
    line(QStringLiteral("node status: ") + m_status.text());
}

void EventLines::onJob(const QString& jobId)
{
    // One job at a time, as its entry changes: a node with thousands of jobs pays for each change
    // once, not for the whole table at every change.
    const ScrapJob* job = m_home.jobs().find(jobId);
    if (!job) {
        if (m_seen.remove(jobId))
            line(QStringLiteral("job %1 completed").arg(jobId));
        m_sent.remove(jobId);
        return;
    }
    // A new job, or one whose id came again once its result went (a new run of it).
    const bool again = !job->completed && m_sent.remove(jobId);
    if (!m_seen.contains(jobId) || again) {
        m_seen.insert(jobId);
        line(QStringLiteral("job %1 received: %2 %3").arg(job->jobId, job->type, job->url));
    }
    if (job->completed && !m_sent.contains(jobId)) {
        m_sent.insert(jobId);
        line(QStringLiteral("job %1 result sent").arg(jobId));
    }
}

void EventLines::onJobsCleared()
{
    for (const QString& id : std::as_const(m_seen))
        line(QStringLiteral("job %1 completed").arg(id));
    m_seen.clear();
    m_sent.clear();
}

void EventLines::onLapse()
{
    // Once per lapse; the node goes on. A headless node's X session is the browser data of a
    // desktop sign-in on this account, or the one its session file carried: sign in to X in
    // the desktop app again (and export the session again).
    const bool lapsed = m_home.state().xSessionLapsed;
    if (lapsed && !m_lapseTold)
        line(QStringLiteral("quenlonetwork: ") + QCoreApplication::translate("Node", XWeb::kSessionEnded));
    m_lapseTold = lapsed;
}

} // namespace qn
