#include "core/async/virtual_clock.h"

namespace qn {

VirtualClock::VirtualClock(QDateTime start)
    : m_epochOffsetMs(start.toMSecsSinceEpoch())
{
}

QDateTime VirtualClock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(m_epochOffsetMs + m_steadyMs).toLocalTime();
}

VirtualClock::Key VirtualClock::schedule(qint64 due, Entry entry)
{
    Key key{due, m_sequence++};
    m_queue.emplace(key, std::move(entry));
    return key;
}

QCoro::Task<> VirtualClock::sleep(std::chrono::milliseconds duration)
{
    struct Awaiter {
        VirtualClock* clock;
        qint64 due;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { clock->schedule(due, Entry{h, nullptr}); }
        void await_resume() const noexcept {}
    };
    const auto self = shared_from_this(); // keeps the clock alive while this sleep is pending
    co_await Awaiter{self.get(), m_steadyMs + std::max<qint64>(0, duration.count())};
}

TimerHandle VirtualClock::periodic(std::chrono::milliseconds interval, std::function<void()> tick)
{
    auto p = std::make_shared<Periodic>(Periodic{std::max(interval, std::chrono::milliseconds(1)), std::move(tick)});
    schedule(m_steadyMs + p->interval.count(), Entry{{}, p});
    std::weak_ptr<VirtualClock> weakSelf = weak_from_this();
    std::weak_ptr<Periodic> weakP = p;
    return TimerHandle([weakSelf, weakP] {
        auto self = weakSelf.lock();
        auto target = weakP.lock();
        if (!self || !target)
            return;
        std::erase_if(self->m_queue, [&](const auto& kv) { return kv.second.periodic == target; });
    });
}

void VirtualClock::advance(std::chrono::milliseconds duration)
{
    const qint64 target = m_steadyMs + duration.count();
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        auto node = m_queue.extract(m_queue.begin());
        m_steadyMs = std::max(m_steadyMs, node.key().first);
        Entry& e = node.mapped();
        if (e.sleeper) {
            e.sleeper.resume();
        } else if (e.periodic) {
            auto p = e.periodic;
            schedule(m_steadyMs + p->interval.count(), Entry{{}, p});
            p->tick();
        }
    }
    m_steadyMs = std::max(m_steadyMs, target);
}

} // namespace qn
