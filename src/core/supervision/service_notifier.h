#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace qn {

// Tells the service manager how the process is doing, over the notify socket it names in
// NOTIFY_SOCKET (a datagram socket: a path, or "@name" in the abstract namespace): "READY=1",
// "STATUS=...", "WATCHDOG=1", "STOPPING=1". Without that variable every message is a no-op, so the
// same binary runs under a service manager, in a container or by hand.
//
// Taking the settings from the environment also removes them from it, so the web engine's helper
// processes (which inherit it) can never speak for the node.
class ServiceNotifier {
public:
    ServiceNotifier() = default;
    ServiceNotifier(QByteArray socketAddress, std::optional<std::chrono::microseconds> watchdog);

    // NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID of the process (the watchdog only when its pid
    // is this process's or not given), then unset.
    [[nodiscard]] static ServiceNotifier fromEnvironment();

    [[nodiscard]] bool enabled() const { return !m_address.isEmpty(); }
    // The interval the service manager expects a "WATCHDOG=1" within, if it watches the process.
    [[nodiscard]] std::optional<std::chrono::microseconds> watchdogInterval() const { return m_watchdog; }

    // Sends one message of "KEY=value" lines; false when there is no socket or it cannot be sent.
    bool notify(const QByteArray& message) const;
    bool ready() const { return notify("READY=1"); }
    bool stopping() const { return notify("STOPPING=1"); }
    bool watchdog() const { return notify("WATCHDOG=1"); }
    // A "STATUS=" line; line breaks in `text` become spaces (one message, one line).
    bool status(const QString& text) const;

private:
    QByteArray m_address;
    std::optional<std::chrono::microseconds> m_watchdog;
};

} // namespace qn
