#pragma once

#include "core/async/clock.h"
#include "core/async/spawn.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qn {

class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <typename T>
struct Race {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }

    struct Awaiter {
        Race* race;
        bool await_ready() const noexcept { return race->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
        void await_resume() const noexcept {}
    };
};

} // namespace detail

// Waits for `task` at most `limit` on the installed clock. When the limit passes first, throws
// TimeoutError(`what`); the task itself goes on and its outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, std::string what)
{
    using Race = detail::Race<T>;
    auto race = std::make_shared<Race>();
    spawn([](QCoro::Task<T> t, std::shared_ptr<Race> r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                if (!r->done)
                    r->value = true;
            } else {
                auto v = co_await std::move(t);
                if (!r->done)
                    r->value = std::move(v);
            }
        } catch (...) {
            if (!r->done)
                r->error = std::current_exception();
        }
        r->finish();
    }(std::move(task), race));
    if (!race->done) {
        spawn([](std::chrono::milliseconds l, std::shared_ptr<Race> r, std::string w) -> QCoro::Task<> {
            co_await Clock::current().sleep(l);
            if (!r->done) {
                r->error = std::make_exception_ptr(TimeoutError(w));
                r->finish();
            }
        }(limit, race, std::move(what)));
    }
    co_await typename Race::Awaiter{race.get()};
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace qn
