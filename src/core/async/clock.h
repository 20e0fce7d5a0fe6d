#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace qn {

// Handle of a periodic timer. Cancels the timer when cancel() is called or the handle is destroyed,
// so the owner of a timer only needs to hold its handle.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel);
    ~TimerHandle();
    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    void cancel();
    [[nodiscard]] bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// The one source of time: every reading of "now", every wait and every periodic timer goes through
// the installed clock. Production installs SystemClock; tests install a VirtualClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Current wall-clock time, in local time.
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Milliseconds of a steady counter, for measuring durations.
    [[nodiscard]] virtual qint64 steadyMs() const = 0;
    // Completes after `duration` has passed.
    [[nodiscard]] virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    // Calls `tick` every `interval` (first call after one interval) until the handle is cancelled.
    [[nodiscard]] virtual TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> tick) = 0;

    // The installed clock (SystemClock unless something else was installed).
    [[nodiscard]] static Clock& current();
    // Installs `clock` for the whole process and returns the one it replaces.
    static std::shared_ptr<Clock> install(std::shared_ptr<Clock> clock);
};

// Qt timers and the system clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 steadyMs() const override;
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    [[nodiscard]] TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> tick) override;
};

} // namespace qn
