#pragma once

#include "app/core/network/http_types.h"
#include "app/core/network/network_error.h"
#include "app/core/stack_trace.h"

#include <QCoroTask>

#include <expected>

namespace qn {

template <typename T>
using Result = std::expected<T, NetworkError>;

// Waits for `task` and turns its failure into a NetworkError (which logs itself): a failure of the
// HTTP client becomes type server with the failure's message, anything else type unknown.
template <typename T>
QCoro::Task<Result<T>> toResult(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const HttpFailure& failure) {
        co_return std::unexpected(NetworkError::fromNetwork(failure, failure.message(), currentStackTrace()));
    } catch (const std::exception& error) {
        co_return std::unexpected(NetworkError::fromUnknown(error, currentStackTrace()));
    }
}

} // namespace qn
