#include "app/core/async/spawn.h"

#include "app/crash_capture.h"

#include <exception>

namespace qn::detail {

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        CrashCapture::recordUncaught(std::current_exception());
    }
}

} // namespace qn::detail
