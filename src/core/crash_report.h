#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace qn {

// Where the ground floor sends the errors it cannot handle itself, and the hooks through which the
// start-up routes the toolkit's and the platform's errors (the application's crash capture reads
// them). The ground floor owns this; what sits above fills it in.
class CrashReport {
public:
    using ToolkitHook = std::function<void(const QString& error, const QString& trace)>;
    using PlatformHook = std::function<bool(const QString& error, const QString& trace)>;

    // An exception that escaped a task started with spawn(): a crash record; the process goes on.
    static void recordUncaught(const std::exception_ptr& error);

    // Where crash records are written: the diagnostic files set themselves here when the library
    // loads (they sit above every floor that records a crash). Writing never fails towards the caller.
    using CrashWriter = std::function<QCoro::Task<>(QString message, QString stackTrace)>;
    static void setCrashWriter(CrashWriter writer);
    // One crash record (nothing without a writer).
    static QCoro::Task<> writeCrash(QString message, QString stackTrace);

    static void setToolkitHook(ToolkitHook hook);
    static void setPlatformHook(PlatformHook hook);
    [[nodiscard]] static const ToolkitHook& toolkitHook();
    [[nodiscard]] static const PlatformHook& platformHook();
    // Both hooks unset (tests).
    static void reset();
};

} // namespace qn
