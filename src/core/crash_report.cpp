#include "core/crash_report.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/stack_trace.h"

namespace qn {

namespace {

struct Hooks {
    CrashReport::ToolkitHook toolkit;
    CrashReport::PlatformHook platform;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

void CrashReport::recordUncaught(const std::exception_ptr& error)
{
    // logCrash never throws, so this cannot come back here.
    spawn(FileLogger::logCrash(exceptionText(error), currentStackTrace(2)));
}

void CrashReport::setToolkitHook(ToolkitHook hook) { hooks().toolkit = std::move(hook); }

void CrashReport::setPlatformHook(PlatformHook hook) { hooks().platform = std::move(hook); }

const CrashReport::ToolkitHook& CrashReport::toolkitHook() { return hooks().toolkit; }

const CrashReport::PlatformHook& CrashReport::platformHook() { return hooks().platform; }

void CrashReport::reset() { hooks() = Hooks{}; }

} // namespace qn
