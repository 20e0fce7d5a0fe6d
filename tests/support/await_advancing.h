#pragma once

#include "app/core/async/spawn.h"
#include "app/core/async/virtual_clock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>

namespace qn::test {

// Runs `task` to completion while the virtual clock moves on at five times real time, for work
// that waits on real sockets and on the clock at once (an agent polling with back-off): a 30-second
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
    QElapsedTimer real;
    real.start();
    while (!done && real.elapsed() < 20000) {
        QEventLoop pace;
        QTimer::singleShot(10, &pace, &QEventLoop::quit);
        pace.exec();
        clock.advance(50ms);
    }
    EXPECT_TRUE(done) << "the task did not finish";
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
