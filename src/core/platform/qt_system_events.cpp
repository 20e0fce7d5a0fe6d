#include "core/platform/qt_system_events.h"

#include "core/logger/log.h"

#include <QNetworkInformation>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#endif

namespace qn {

namespace {

bool reachable(QNetworkInformation::Reachability reachability)
{
    // Unknown counts as online: a node must not stop for want of a backend.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

QtSystemEvents::QtSystemEvents(QObject* parent)
    : SystemEvents(parent)
    , m_clocks(new ClockJumpWatcher(this))
{
    connect(m_clocks, &ClockJumpWatcher::jumped, this, &QtSystemEvents::reportResume);
#ifdef Q_OS_LINUX
    // logind says when the machine goes to sleep (true) and when it has woken (false).
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                                         SLOT(onPrepareForSleep(bool)));
#endif
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) { emit onlineChanged(reachable(reachability)); });
    } else {
        Log::debug(QStringLiteral("No network information on this system: the node counts as online"));
    }
}

bool QtSystemEvents::online() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || reachable(info->reachability());
}

void QtSystemEvents::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        reportResume();
}

void QtSystemEvents::reportResume()
{
    // logind and the clocks may both tell of one wake-up: once is enough.
    const qint64 now = Clock::current().steadyMs();
    if (m_lastResumeMs >= 0 && now - m_lastResumeMs < 5000)
        return;
    m_lastResumeMs = now;
    Log::info(QStringLiteral("The system woke up"));
    emit resumed();
}

} // namespace qn
