#include "core/platform/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

namespace qn {

namespace {
constexpr const char* kInterface = "org.freedesktop.Notifications";
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString desktopEntry, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_desktopEntry(std::move(desktopEntry))
{
    const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath), interface = QString::fromLatin1(kInterface);
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotifications::available() const
{
    const QDBusConnectionInterface* bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!bus)
        return false;
    const QString service = QString::fromLatin1(kService);
    if (bus->isServiceRegistered(service).value())
        return true;
    const QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> activatable = m_bus.call(list, QDBus::Block, 2000);
    return activatable.isValid() && activatable.value().contains(service);
}

void DesktopNotifications::show(const QString& slot, const Notice& notice)
{
    if (m_waiting.contains(slot)) {
        m_waiting[slot] = notice;
        return;
    }
    send(slot, notice);
}

void DesktopNotifications::send(const QString& slot, const Notice& notice)
{
    QStringList actions{QStringLiteral("default"), QCoreApplication::translate("Notifications", "Open Quenlo Network")};
    for (const auto& [key, label] : notice.actions)
        actions << key << label;
    QVariantMap hints;
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)); // normal
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                       QStringLiteral("Notify"));
    const uint replaces = m_shown.value(slot, 0);
    call << QStringLiteral("Quenlo Network") << replaces << (m_desktopEntry.isEmpty() ? QString() : m_desktopEntry) << notice.summary << notice.body
         << actions << hints << -1;
    m_waiting.insert(slot, std::nullopt);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, slot](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const std::optional<Notice> next = m_waiting.take(slot);
        const QDBusPendingReply<uint> reply = *finished;
        if (!reply.isError()) { // else a desktop that lost its service: the notice is gone, nothing else is
            if (const uint old = m_shown.value(slot, 0); old != 0 && old != reply.value())
                m_slotOf.remove(old);
            m_shown.insert(slot, reply.value());
            m_slotOf.insert(reply.value(), slot);
        }
        if (next)
            send(slot, *next);
    });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action)
{
    const auto it = m_slotOf.constFind(id);
    if (it != m_slotOf.constEnd())
        emit actionInvoked(*it, action);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    const QString slot = m_slotOf.take(id);
    if (!slot.isEmpty() && m_shown.value(slot) == id)
        m_shown.remove(slot);
}

} // namespace qn
