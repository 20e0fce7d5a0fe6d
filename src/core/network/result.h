#pragma once

#include "core/network/http_types.h"
#include "core/network/network_error.h"
#include "core/stack_trace.h"

#include <QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace qn {

template <typename T>
using Result = std::expected<T, NetworkError>;

// What a failure of the HTTP client tells the user; none gives "Something went wrong!".
using FailureMessage = std::function<std::optional<QString>(const HttpFailure&)>;

// Waits for `task` and turns its failure into a NetworkError (which logs itself): a failure of the
// HTTP client becomes type server with the failure's message (or what `messageOf` reads from it),
// anything else type unknown.
template <typename T>
QCoro::Task<Result<T>> toResult(QCoro::Task<T> task, FailureMessage messageOf = {})
{
    try {
        co_return co_await std::move(task);
    } catch (const HttpFailure& failure) {
        const std::optional<QString> message = messageOf ? messageOf(failure) : std::optional<QString>(failure.message());
        co_return std::unexpected(NetworkError::fromNetwork(failure, message, currentStackTrace()));
    } catch (const std::exception& error) {
        co_return std::unexpected(NetworkError::fromUnknown(error, currentStackTrace()));
    }
}

} // namespace qn
