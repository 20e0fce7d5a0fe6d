#include "core/async/spawn.h"

#include "core/crash_report.h"

#include <exception>

namespace qn::detail {

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        CrashReport::recordUncaught(std::current_exception());
    }
}

} // namespace qn::detail
