#include "core/async/spawn.h"
#include "core/async/virtual_clock.h"

#include "await.h"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

namespace qn {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<VirtualClock> makeClock()
{
    return std::make_shared<VirtualClock>(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

QCoro::Task<> sleeper(Clock& clock, std::chrono::milliseconds d, std::vector<int>& log, int id)
{
    co_await clock.sleep(d);
    log.push_back(id);
}

TEST(VirtualClockTest, SleepEndsOnlyWhenTimeReachesItsDueTime)
{
    auto clock = makeClock();
    std::vector<int> woke;
    spawn(sleeper(*clock, 5000ms, woke, 1));
    clock->advance(4999ms);
    EXPECT_TRUE(woke.empty());
    clock->advance(1ms);
    EXPECT_EQ(woke, std::vector<int>{1});
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(VirtualClockTest, SleepersWakeInDueOrderWithNowAtTheirDueTime)
{
    auto clock = makeClock();
    const QDateTime start = clock->now();
    std::vector<int> woke;
    std::vector<qint64> at;
    spawn(sleeper(*clock, 300ms, woke, 3));
    spawn(sleeper(*clock, 100ms, woke, 1));
    spawn(sleeper(*clock, 200ms, woke, 2));
    spawn(sleeper(*clock, 100ms, woke, 11)); // same due time: in the order of scheduling
    clock->periodic(150ms, [&] { at.push_back(start.msecsTo(clock->now())); }).cancel();
    auto timer = clock->periodic(150ms, [&] { at.push_back(start.msecsTo(clock->now())); });
    clock->advance(1s);
    EXPECT_EQ(woke, (std::vector<int>{1, 11, 2, 3}));
    EXPECT_EQ(at, (std::vector<qint64>{150, 300, 450, 600, 750, 900}));
    EXPECT_EQ(start.msecsTo(clock->now()), 1000);
}

TEST(VirtualClockTest, PeriodicTimerStopsWhenCancelledOrItsHandleIsDropped)
{
    auto clock = makeClock();
    int ticks = 0;
    {
        auto handle = clock->periodic(60s, [&] { ++ticks; });
        clock->advance(180s);
        EXPECT_EQ(ticks, 3);
    }
    clock->advance(180s);
    EXPECT_EQ(ticks, 3);

    TimerHandle handle = clock->periodic(60s, [&] { ++ticks; });
    TimerHandle moved = std::move(handle);
    EXPECT_FALSE(handle.isActive());
    EXPECT_TRUE(moved.isActive());
    clock->advance(60s);
    EXPECT_EQ(ticks, 4);
    moved.cancel();
    clock->advance(600s);
    EXPECT_EQ(ticks, 4);
}

TEST(VirtualClockTest, ATickMayCancelItsOwnTimer)
{
    auto clock = makeClock();
    int ticks = 0;
    TimerHandle handle;
    handle = clock->periodic(10ms, [&] {
        if (++ticks == 2)
            handle.cancel();
    });
    clock->advance(100ms);
    EXPECT_EQ(ticks, 2);
}

TEST(VirtualClockTest, NowIsLocalTime)
{
    auto clock = makeClock();
    EXPECT_EQ(clock->now().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(clock->now(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

} // namespace
} // namespace qn

namespace qn {
namespace {

// The production clock on real Qt timers, with intervals short enough not to slow the suite.
TEST(SystemClockTest, SleepAndPeriodicRunOnQtTimers)
{
    SystemClock clock;
    const qint64 before = clock.steadyMs();
    test::await(clock.sleep(20ms));
    EXPECT_GE(clock.steadyMs() - before, 19);

    int ticks = 0;
    TimerHandle handle = clock.periodic(5ms, [&ticks] { ++ticks; });
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }, 5000));
    handle.cancel();
    const int stopped = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stopped);
    EXPECT_LE(std::abs(clock.now().secsTo(QDateTime::currentDateTime())), 1);
}

} // namespace
} // namespace qn
