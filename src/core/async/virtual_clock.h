#pragma once

#include "core/async/clock.h"

#include <coroutine>
#include <map>
#include <memory>

namespace qn {

// A clock whose time moves only when advance() is called. Sleeps and periodic timers that fall due
// run inside advance(), in the order of their due time, with now() reading that due time.
class VirtualClock final : public Clock, public std::enable_shared_from_this<VirtualClock> {
public:
    explicit VirtualClock(QDateTime start);

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] qint64 steadyMs() const override { return m_steadyMs; }
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    [[nodiscard]] TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> tick) override;

    // Moves time forward by `duration`, running everything that falls due on the way.
    void advance(std::chrono::milliseconds duration);
    // Moves the wall clock alone (the steady one stands still), as a machine's sleep does.
    void jumpWallClock(std::chrono::milliseconds duration) { m_epochOffsetMs += duration.count(); }
    // Sleeps and periodic timers waiting to run.
    [[nodiscard]] int pendingCount() const { return static_cast<int>(m_queue.size()); }

private:
    struct Periodic {
        std::chrono::milliseconds interval;
        std::function<void()> tick;
    };
    struct Entry {
        std::coroutine_handle<> sleeper;
        std::shared_ptr<Periodic> periodic;
    };
    using Key = std::pair<qint64, quint64>; // due (steady ms), insertion sequence

    Key schedule(qint64 due, Entry entry);

    qint64 m_epochOffsetMs; // wall-clock ms = m_epochOffsetMs + m_steadyMs
    qint64 m_steadyMs = 0;
    quint64 m_sequence = 0;
    std::map<Key, Entry> m_queue;
};

} // namespace qn
