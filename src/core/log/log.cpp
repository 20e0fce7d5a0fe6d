/*
 * Formats log entries as boxed console blocks and passes errors on to two replaceable targets. The
 * levels below error go only to console(). An error is capped, printed, awaited into the
 * error-list writer and then handed to the remote sink, in that order. The writers and the sink
 * live in function-local statics that are empty until installed, so each use tests for that first.
 * configureLogger() ties the crash capture's hooks to the same console and error list.
 */
#include "core/log/log.h"

#include "core/async/spawn.h"
#include "core/stack_trace.h"
#include "core/crash_report.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace qn {

namespace {

Log::RemoteSink& remoteSink()
{
    static Log::RemoteSink sink;
    return sink;
}

Log::ConsoleWriter& consoleWriter()
{
    static Log::ConsoleWriter writer;
    return writer;
}

// A function-local static is built at its first use, so a setter can run during the static
// initialisation of another source file.
Log::ErrorListWriter& errorListWriter()
{
    static Log::ErrorListWriter writer;
    return writer;
}

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return "TRACE";
    case LogLevel::debug:
        return "DEBUG";
    case LogLevel::info:
        return "INFO";
    case LogLevel::warning:
        return "WARNING";
    case LogLevel::error:
        return "ERROR";
    }
    return "?";
}

// Keeps the first lines of a call stack for the console block.
QString excerpt(const QString& stack, int lines)
{
    const QStringList all = stack.split(QLatin1Char('\n'));
    // Ten lines with a limit of 8 give the first 8 and a line holding "…"; 8 or fewer come back
    // unchanged.
    return all.mid(0, lines).join(QLatin1Char('\n')) + (all.size() > lines ? QStringLiteral("\n…") : QString());
}

} // namespace

bool Log::consoleEnabled()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void Log::console(LogLevel level, const QString& message, const QString& details)
{
    if (!consoleEnabled())
        return;
    static const QString rule = QString(72, QChar(0x2500));
    QString block = QStringLiteral("┌") + rule + QLatin1Char('\n');
    block += QStringLiteral("│ ") + QString::fromLatin1(levelName(level)) + QLatin1Char('\n');
    // Every line of a multi-line text gets its own border, and an empty message still gives one
    // bordered line.
    const auto addLines = [&block](const QString& text) {
        for (const QString& line : text.split(QLatin1Char('\n')))
            block += QStringLiteral("│ ") + line + QLatin1Char('\n');
    };
    addLines(message);
    if (!details.isEmpty()) {
        block += QStringLiteral("├") + rule + QLatin1Char('\n');
        addLines(details);
    }
    block += QStringLiteral("└") + rule + QLatin1Char('\n');
    if (const ConsoleWriter& writer = consoleWriter()) {
        writer(block);
        return;
    }
    const QByteArray bytes = block.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void Log::trace(const QString& message) { console(LogLevel::trace, message); }
void Log::debug(const QString& message) { console(LogLevel::debug, message); }
void Log::info(const QString& message) { console(LogLevel::info, message); }
void Log::warning(const QString& message) { console(LogLevel::warning, message); }

void Log::error(const QString& message, std::optional<QString> trace)
{
    // errorAsync() takes its arguments by value, so the coroutine keeps its own copies after the
    // caller's strings are gone.
    spawn(errorAsync(message, std::move(trace)));
}

QString Log::capped(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    // A negative limit counts as 0. Sizes are UTF-16 units and the note comes on top of the limit:
    // five letters with a limit of 3 give three letters and "… (2 characters more)".
    qsizetype cut = std::max<qsizetype>(0, most);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QStringLiteral("\u2026 (%1 characters more)").arg(text.size() - cut);
}

QString Log::bounded(const QString& text, qsizetype most)
{
    QString line;
    line.reserve(std::min(text.size(), most) + 16);
    qsizetype taken = 0;
    // The limit applies to the escaped output: a, b, line break, c, d with a limit of 4 stops
    // after "ab\n" (four characters once escaped) and reports 2 left out. An escape begun below
    // the limit is written whole, so the line can run slightly past it.
    for (; taken < text.size() && line.size() < most; ++taken) {
        const QChar c = text.at(taken);
        if (c == QLatin1Char('\n'))
            line += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            line += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            line += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar(0x2028) || c == QChar(0x2029))
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else if (c.isHighSurrogate() && line.size() + 1 >= most)
            break; // never half a character
        else
            line += c;
    }
    if (taken < text.size())
        line += QStringLiteral("\u2026 (%1 characters more)").arg(text.size() - taken);
    return line;
}

QCoro::Task<> Log::errorAsync(QString message, std::optional<QString> trace)
{
    // No entry holds more than its share, whatever was handed in (a page's error can be megabytes).
    message = capped(message, kMostMessage);
    if (trace)
        trace = capped(*trace, kMostTrace);
    // Without a trace, the current stack is shown on the console only; the error list gets "null"
    // and the sink an empty optional.
    console(LogLevel::error, message, trace ? excerpt(*trace, 8) : excerpt(currentStackTrace(2), 8));
    // Copied because the coroutine may suspend in the await below, and a setter could replace the
    // stored function meanwhile.
    if (const ErrorListWriter writer = errorListWriter()) {
        const QString stackTrace = trace.value_or(QStringLiteral("null"));
        co_await writer(message, stackTrace);
    }
    // The remote log table (a sink installed at start-up once it exists).
    if (const RemoteSink& sink = remoteSink())
        sink(message, trace);
}

void Log::setConsoleWriter(ConsoleWriter writer) { consoleWriter() = std::move(writer); }

void Log::setRemoteSink(RemoteSink sink) { remoteSink() = std::move(sink); }

void Log::setErrorListWriter(ErrorListWriter writer) { errorListWriter() = std::move(writer); }

void Log::printToolkitError(const QString& error, const QString& stackTrace)
{
    console(LogLevel::error, QStringLiteral("EXCEPTION CAUGHT BY WIDGETS LIBRARY\n") + error, excerpt(stackTrace, 16));
}

void Log::configureLogger()
{
    // Toolkit errors go straight to the console and the error list, not through errorAsync(), so
    // this hook does not call the remote sink.
    CrashReport::setToolkitHook([](const QString& error, const QString& stackTrace) {
        printToolkitError(error, stackTrace);
        if (const ErrorListWriter& writer = errorListWriter())
            spawn(writer(error, stackTrace));
    });
    // Errors outside every other route are reported as handled, without a log entry.
    CrashReport::setPlatformHook([](const QString&, const QString&) { return true; });
}

} // namespace qn
