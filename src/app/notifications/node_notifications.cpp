#include "app/notifications/node_notifications.h"

#include "feature/dashboard/presentation/views/paused_notice.h"
#include "feature/node/scraper/x_web.h"

#include <QCoreApplication>
#include <QPointer>

namespace qn {

namespace {

QPointer<NodeNotifications>& notifierInstance()
{
    static QPointer<NodeNotifications> notifications;
    return notifications;
}

QString noticeText(const char* text) { return QCoreApplication::translate("Notifications", text); }

const QString kXSlot = QStringLiteral("x-session");
const QString kSessionSlot = QStringLiteral("session");
const QString kLimitSlot = QStringLiteral("limits");
const QString kChannelSlot = QStringLiteral("channel");
const QString kSignInToX = QStringLiteral("sign-in-x");
const QString kOpenActivity = QStringLiteral("open-activity");

} // namespace

NodeNotifications::NodeNotifications(DesktopNotifications& desktop, AppSettings& settings, Actions actions, Fallback fallback, QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_settings(settings)
    , m_actions(std::move(actions))
    , m_fallback(std::move(fallback))
{
    notifierInstance() = this;
    connect(&m_desktop, &DesktopNotifications::actionInvoked, this, &NodeNotifications::onAction);
}

NodeNotifications::~NodeNotifications() = default;

NodeNotifications* NodeNotifications::instance() { return notifierInstance(); }

void NodeNotifications::follow(const HomeState& state)
{
    const HomeState last = std::exchange(m_last, state);
    if (state.xSessionLapsed && !last.xSessionLapsed)
        tell(AppSettings::Notice::xSession, kXSlot,
             {noticeText(QT_TRANSLATE_NOOP("Notifications", "Your X session has ended")), QCoreApplication::translate("Node", XWeb::kSessionEnded), {{kSignInToX, noticeText(QT_TRANSLATE_NOOP("Notifications", "Sign in to X"))}}});

    const std::optional<QString> paused = state.node.pausedBy();
    const std::optional<QString> wasPaused = last.node.pausedBy();
    if (paused && paused != wasPaused)
        tell(AppSettings::Notice::limits, kLimitSlot, {noticeText(QT_TRANSLATE_NOOP("Notifications", "The node paused")), PausedNotice::textFor(*paused), {{kOpenActivity, noticeText(QT_TRANSLATE_NOOP("Notifications", "Open activity"))}}});
    else if (!paused && wasPaused && state.node.isConnected())
        tell(AppSettings::Notice::limits, kLimitSlot, {noticeText(QT_TRANSLATE_NOOP("Notifications", "The node resumed")), noticeText(QT_TRANSLATE_NOOP("Notifications", "The limit no longer holds: the node takes jobs again.")), {{kOpenActivity, noticeText(QT_TRANSLATE_NOOP("Notifications", "Open activity"))}}});

    if (state.node.isConnected())
        m_signedOutTold = false;
    // The channel: told once it stayed down the whole while, and once it is back after that.
    if (!state.node.isSwitchedOn()) {
        m_downTimer.cancel();
        m_downTold = false;
    } else if (state.node.isConnected()) {
        m_downTimer.cancel();
        if (std::exchange(m_downTold, false))
            tell(AppSettings::Notice::channel, kChannelSlot, {noticeText(QT_TRANSLATE_NOOP("Notifications", "The node is back online")), noticeText(QT_TRANSLATE_NOOP("Notifications", "The job channel is open again: the node takes jobs.")), {{kOpenActivity, noticeText(QT_TRANSLATE_NOOP("Notifications", "Open activity"))}}});
    } else {
        m_downReason = state.node.reason;
        if (!m_downTold && !m_downTimer.isActive()) {
            m_downTimer = Clock::current().periodic(kChannelDownAfter, [this] {
                m_downTimer.cancel(); // once
                tellChannelDown();
            });
        }
    }
}

void NodeNotifications::tellChannelDown()
{
    m_downTold = true;
    const QString body = m_downReason ? PausedNotice::offlineTextFor(*m_downReason) : noticeText(QT_TRANSLATE_NOOP("Notifications", "The job channel is down. The node tries again on its own."));
    tell(AppSettings::Notice::channel, kChannelSlot, {noticeText(QT_TRANSLATE_NOOP("Notifications", "The node has been offline for 10 minutes")), body, {}});
}

void NodeNotifications::signedOut()
{
    // Every refused call of the ended session signs out: told once, until the node runs again.
    if (std::exchange(m_signedOutTold, true))
        return;
    tell(AppSettings::Notice::signedOut, kSessionSlot, {noticeText(QT_TRANSLATE_NOOP("Notifications", "You were signed out")), noticeText(QT_TRANSLATE_NOOP("Notifications", "The network no longer accepts this session. Sign in again to keep earning.")), {}});
}

void NodeNotifications::tell(AppSettings::Notice kind, const QString& slot, const DesktopNotifications::Notice& notice)
{
    if (!m_settings.notifies(kind))
        return;
    m_told << slot;
    if (m_desktop.available())
        m_desktop.show(slot, notice);
    else if (m_fallback)
        m_fallback(notice.summary, notice.body);
}

void NodeNotifications::onAction(const QString& slot, const QString& action)
{
    (void)slot;
    const std::function<void()>& run = action == kSignInToX ? m_actions.signInToX : action == kOpenActivity ? m_actions.openActivity : m_actions.openWindow;
    if (run)
        run();
}

} // namespace qn
