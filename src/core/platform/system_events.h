#pragma once

#include "core/async/clock.h"

#include <QObject>

#include <chrono>

namespace qn {

// What the system tells the node about the machine: that it woke up from sleep, whether a network
// is there, whether it runs on battery and whether the connection is metered. Where the platform
// cannot tell, it reports nothing and says online, on mains power and unmetered.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether a network is reachable (true when it cannot be told).
    [[nodiscard]] virtual bool online() const = 0;
    [[nodiscard]] virtual bool onBattery() const = 0;
    [[nodiscard]] virtual bool metered() const = 0;

signals:
    // The machine has woken up from sleep (or its clock jumped as it does then).
    void resumed();
    void onlineChanged(bool online);
    void onBatteryChanged(bool onBattery);
    void meteredChanged(bool metered);
};

// Tells a wake-up from the clocks alone: the wall clock goes on during sleep, the steady one does
// not. Checks every few seconds on the installed clock; a gap of more than `threshold` between the
// two is a resume.
class ClockJumpWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckEvery{10};
    static constexpr std::chrono::seconds kThreshold{30};

    explicit ClockJumpWatcher(QObject* parent = nullptr);

signals:
    void jumped();

private:
    void check();

    qint64 m_wallMs = 0;
    qint64 m_steadyMs = 0;
    TimerHandle m_timer;
};

} // namespace qn
