#pragma once

#include "core/async/spawn.h"
#include "core/async/virtual_clock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace qn::test {

// Lets real time pass on the event loop, 25 ms a turn, until `done` holds; false when `limitMs`
// passed first. With a clock, virtual time moves on by `step` each turn, for work that waits on
// real sockets or a real page and on the clock at once; a turn in which `hold` says true leaves the
// clock where it is.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 15000, VirtualClock* clock = nullptr,
                      std::chrono::milliseconds step = std::chrono::milliseconds(0), const std::function<bool()>& hold = {})
{
    QElapsedTimer real;
    real.start();
    while (!done()) {
        if (real.elapsed() > limitMs)
            return false;
        QEventLoop pace;
        QTimer::singleShot(25, &pace, &QEventLoop::quit);
        pace.exec();
        if (clock && !(hold && hold()))
            clock->advance(step);
    }
    return true;
}

// Runs `task` to completion while the virtual clock moves on at five times real time: a 30-second
// limit on one exchange stays far above what a local answer takes, and a back-off of a few hundred
// milliseconds passes in tens of milliseconds. Gives up after 20 real seconds.
template <typename T>
T awaitAdvancing(VirtualClock& clock, QCoro::Task<T> task)
{
    using namespace std::chrono_literals;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    spawn([](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e, bool& d) -> QCoro::Task<> {
        try {
            v = co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), value, error, done));
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000, &clock, 125ms)) << "the task did not finish";
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
// The same for a task without a value.
inline void awaitAdvancing(VirtualClock& clock, QCoro::Task<> task)
{
    awaitAdvancing(clock, [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

} // namespace qn::test
