#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace qn {

enum class LogLevel { trace, debug, info, warning, error };

// The logging facade. Console output is written in development builds only (assertions enabled);
// error() also appends to the error-log list and then queues the entry for the remote log table.
class Log {
public:
    using RemoteSink = std::function<void(const QString& message, const std::optional<QString>& stackTrace)>;

    static void trace(const QString& message);
    static void debug(const QString& message);
    static void info(const QString& message);
    static void warning(const QString& message);
    // Started and left to finish: the remote sink receives the entry after the error-log list was written.
    static void error(const QString& message, std::optional<QString> trace = std::nullopt);
    // The same, for callers that want to wait for the entry to be recorded.
    static QCoro::Task<> errorAsync(QString message, std::optional<QString> trace = std::nullopt);

    // Installs the toolkit's and the platform's error hooks into the crash capture.
    static void configureLogger();

    // Where error() queues its entries for the remote log table (none until the sink exists).
    static void setRemoteSink(RemoteSink sink);

    // Where error() appends its entries to the error-log list: the diagnostic files set themselves
    // here when the library loads (they sit above every floor that logs).
    using ErrorListWriter = std::function<QCoro::Task<>(QString message, QString stackTrace)>;
    static void setErrorListWriter(ErrorListWriter writer);

    // Where console entries go (standard error unless replaced; tests capture them here).
    using ConsoleWriter = std::function<void(const QString& block)>;
    static void setConsoleWriter(ConsoleWriter writer);

    // Whether console entries are written at all: true in development builds, false in release builds.
    [[nodiscard]] static bool consoleEnabled();

    // The toolkit's error dump for an exception while building a view (console only).
    static void printToolkitError(const QString& error, const QString& stackTrace);

private:
    static void console(LogLevel level, const QString& message, const QString& details = {});
};

} // namespace qn
