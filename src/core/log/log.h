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

    // A text from outside (a page's error, a server's message) as it may be logged or recorded:
    // one line (line breaks and other control characters escaped as \n, \r, \u001b ...) of at
    // most `most` characters, a longer one cut with how much was left out.
    static constexpr qsizetype kMostRecorded = 4096;
    [[nodiscard]] static QString bounded(const QString& text, qsizetype most = kMostRecorded);
    // The most of a message (and of a stack trace) an entry keeps, whatever its source: a longer
    // one is cut, with how much was left out.
    static constexpr qsizetype kMostMessage = 16 * 1024;
    static constexpr qsizetype kMostTrace = 64 * 1024;
    [[nodiscard]] static QString capped(const QString& text, qsizetype most);

private:
    static void console(LogLevel level, const QString& message, const QString& details = {});
};

} // namespace qn
