#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qn {

// The desktop's notifications: org.freedesktop.Notifications on the session bus, with the app's
// desktop entry as the "desktop-entry" hint (the desktop shows the app's name and icon, and groups
// and mutes them by it) and actions. One notice per slot is on the desktop at a time: a new one of
// the slot replaces the last.
class DesktopNotifications final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    struct Notice {
        QString summary;
        QString body;
        // The actions as key and label pairs; the notice itself ("default") opens the app anyway.
        QList<std::pair<QString, QString>> actions;
    };

    // `desktopEntry`: the desktop entry's name without ".desktop" (none: no hint).
    DesktopNotifications(QDBusConnection bus, QString desktopEntry, QObject* parent = nullptr);

    // Whether a notification service runs on the bus or would be started by it.
    [[nodiscard]] bool available() const;
    // Shows `notice` under `slot` (asynchronous: nothing waits for the service).
    void show(const QString& slot, const Notice& notice);

signals:
    // The user chose `action` ("default": the notice itself) of the notice shown under `slot`.
    void actionInvoked(const QString& slot, const QString& action);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_desktopEntry;
    void send(const QString& slot, const Notice& notice);

    QHash<QString, uint> m_shown;  // slot → id of its notice on the desktop
    QHash<uint, QString> m_slotOf; // and back
    // Slots whose notice the service has not numbered yet, with the newest notice for them meanwhile
    // (sent once the number is known, so that it replaces the last instead of standing beside it).
    QHash<QString, std::optional<Notice>> m_waiting;
};

} // namespace qn
