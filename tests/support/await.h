#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

namespace qn::test {

// Runs `task` to completion on a local event loop and returns its value; an exception of the task
// is rethrown here. (QCoro::waitFor never returns when the task throws.)
template <typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    auto wrapper = [](QCoro::Task<T> t, std::exception_ptr& e, auto& v) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                v = true;
            } else {
                v = co_await std::move(t);
            }
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error, value));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace qn::test
