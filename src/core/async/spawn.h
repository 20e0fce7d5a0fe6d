#pragma once

#include <QCoroTask>

#include <utility>

namespace qn {

namespace detail {
QCoro::Task<> guarded(QCoro::Task<> task);
}

// Starts `task` without waiting for it. An exception that escapes the task is recorded as a crash
// (the application keeps running). This is the one way to leave work running in the background.
inline void spawn(QCoro::Task<> task)
{
    (void)detail::guarded(std::move(task)); // eager: it runs to its first suspension right here
}

template <typename T>
void spawn(QCoro::Task<T> task)
{
    spawn([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)));
}

} // namespace qn
