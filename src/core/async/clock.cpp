#include "core/async/clock.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace qn {

TimerHandle::TimerHandle(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{
}

TimerHandle::~TimerHandle() { cancel(); }

TimerHandle::TimerHandle(TimerHandle&& other) noexcept
    : m_cancel(std::exchange(other.m_cancel, {}))
{
}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

void TimerHandle::cancel()
{
    if (auto c = std::exchange(m_cancel, {}))
        c();
}

namespace {

std::shared_ptr<Clock>& installedClock()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace

Clock& Clock::current() { return *installedClock(); }

std::shared_ptr<Clock> Clock::install(std::shared_ptr<Clock> clock)
{
    Q_ASSERT(clock);
    return std::exchange(installedClock(), std::move(clock));
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::steadyMs() const
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
}

TimerHandle SystemClock::periodic(std::chrono::milliseconds interval, std::function<void()> tick)
{
    QPointer<QTimer> timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start(interval);
    return TimerHandle([timer] {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    });
}

} // namespace qn
