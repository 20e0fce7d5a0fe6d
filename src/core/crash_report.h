#pragma once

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

    static void setToolkitHook(ToolkitHook hook);
    static void setPlatformHook(PlatformHook hook);
    [[nodiscard]] static const ToolkitHook& toolkitHook();
    [[nodiscard]] static const PlatformHook& platformHook();
    // Both hooks unset (tests).
    static void reset();
};

} // namespace qn
