#include "core/crash_report.h"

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

CrashReport::CrashWriter& crashWriter()
{
    static CrashReport::CrashWriter writer;
    return writer;
}

} // namespace

void CrashReport::recordUncaught(const std::exception_ptr& error)
{
    // Started and left to finish (a task may be let go of while it runs); writing never throws,
    // so nothing of it comes back here.
    (void)writeCrash(exceptionText(error), currentStackTrace(2));
}

void CrashReport::setCrashWriter(CrashWriter writer) { crashWriter() = std::move(writer); }

QCoro::Task<> CrashReport::writeCrash(QString message, QString stackTrace)
{
    if (const CrashWriter writer = crashWriter())
        co_await writer(std::move(message), std::move(stackTrace));
}

void CrashReport::setToolkitHook(ToolkitHook hook) { hooks().toolkit = std::move(hook); }

void CrashReport::setPlatformHook(PlatformHook hook) { hooks().platform = std::move(hook); }

const CrashReport::ToolkitHook& CrashReport::toolkitHook() { return hooks().toolkit; }

const CrashReport::PlatformHook& CrashReport::platformHook() { return hooks().platform; }

void CrashReport::reset() { hooks() = Hooks{}; }

} // namespace qn
