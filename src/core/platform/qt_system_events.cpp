#include "core/platform/qt_system_events.h"

#include "core/log/log.h"

#include <QNetworkInformation>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

namespace {

constexpr const char* kUPowerService = "org.freedesktop.UPower";
constexpr const char* kUPowerPath = "/org/freedesktop/UPower";

} // namespace

namespace qn {

namespace {

bool reachable(QNetworkInformation::Reachability reachability)
{
    // Unknown counts as online. This is the system's own view: a machine with no default route
    // is "disconnected" here, and the job channel decides what that means for a backend on the
    // loopback (JobChannel::networkWatchFor).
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
    // UPower says whether the machine runs on battery, and when that changes.
    QDBusConnection::systemBus().connect(QLatin1String(kUPowerService), QLatin1String(kUPowerPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("PropertiesChanged"), this,
                                         SLOT(onPowerPropertiesChanged(QString,QVariantMap,QStringList)));
    readOnBattery();
#endif
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) { emit onlineChanged(reachable(reachability)); });
        connect(QNetworkInformation::instance(), &QNetworkInformation::isMeteredChanged, this, &SystemEvents::meteredChanged);
    } else {
        Log::debug(QStringLiteral("No network information on this system: the node counts as online"));
    }
}

bool QtSystemEvents::online() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || reachable(info->reachability());
}

bool QtSystemEvents::metered() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    return info && info->supports(QNetworkInformation::Feature::Metered) && info->isMetered();
}

void QtSystemEvents::readOnBattery()
{
#ifdef Q_OS_LINUX
    if (!QDBusConnection::systemBus().isConnected())
        return;
    // Asked without waiting: a slow or missing UPower leaves the machine on mains power.
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kUPowerService), QLatin1String(kUPowerPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.UPower") << QStringLiteral("OnBattery");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            Log::debug(QStringLiteral("No power information on this system (%1): the machine counts as on mains power").arg(reply.error().message()));
            return;
        }
        setOnBattery(reply.value().variant().toBool());
    });
#endif
}

void QtSystemEvents::onPowerPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != QLatin1String("org.freedesktop.UPower"))
        return;
    if (changed.contains(QStringLiteral("OnBattery")))
        setOnBattery(changed.value(QStringLiteral("OnBattery")).toBool());
    else if (invalidated.contains(QStringLiteral("OnBattery")))
        readOnBattery();
}

void QtSystemEvents::setOnBattery(bool onBattery)
{
    if (std::exchange(m_onBattery, onBattery) == onBattery)
        return;
    Log::info(onBattery ? QStringLiteral("The machine runs on battery") : QStringLiteral("The machine runs on mains power"));
    emit onBatteryChanged(onBattery);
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
