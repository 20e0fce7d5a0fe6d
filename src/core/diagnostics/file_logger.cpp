#include "core/diagnostics/file_logger.h"

#include "core/async/clock.h"
#include "core/crash_report.h"
#include "core/log/log.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QCoroFuture>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace qn {

namespace {

// The floors below hand their records to the files here: the log facade its error-log entries,
// the crash record its crashes. Set as the library loads, before anything runs.
const bool kWritersSet = [] {
    Log::setErrorListWriter([](QString message, QString stackTrace) { return FileLogger::logError(std::move(message), std::move(stackTrace)); });
    CrashReport::setCrashWriter([](QString message, QString stackTrace) { return FileLogger::logCrash(std::move(message), std::move(stackTrace)); });
    return true;
}();

const QString kErrorLogFile = QStringLiteral("error_logs.json");

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QDateTime localNow() { return Clock::current().now().toLocalTime(); }

// The log files written lately stay open between records: opening and closing a file per record
// costs more than the write. Every record is flushed at once, and a file deleted, moved or replaced
// meanwhile is opened afresh at its path, so a record always lands in the file the path names.
class OpenLogFiles {
public:
    bool append(const QString& path, const QByteArray& bytes)
    {
        auto it = m_files.find(path);
        if (it != m_files.end() && !stillAt(*it->second, path)) {
            m_files.erase(it);
            it = m_files.end();
        }
        if (it == m_files.end()) {
            if (m_files.size() >= kMaxOpen) // yesterday's files, or another log folder
                m_files.clear();
            auto file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
                return false;
            it = m_files.emplace(path, std::move(file)).first;
        }
        QFile& file = *it->second;
        const bool ok = file.write(bytes) == bytes.size() && file.flush();
        if (!ok)
            m_files.erase(it);
        return ok;
    }

private:
    static constexpr size_t kMaxOpen = 4;

    static bool stillAt(const QFile& file, const QString& path)
    {
#ifdef Q_OS_UNIX
        struct stat atPath {};
        struct stat open {};
        return ::stat(QFile::encodeName(path).constData(), &atPath) == 0 && ::fstat(file.handle(), &open) == 0
            && atPath.st_dev == open.st_dev && atPath.st_ino == open.st_ino;
#else
        return QFile::exists(path) && file.handle() >= 0;
#endif
    }

    std::map<QString, std::unique_ptr<QFile>> m_files;
};

bool appendTo(const QString& path, const QString& record)
{
    static OpenLogFiles files; // written from the event loop's thread only
    return files.append(path, record.toUtf8());
}

// The entries of one file of the error-log list: one JSON object a line (a line that is not one, as
// a write cut short by a crash leaves it, is skipped), or the whole file one JSON array, as earlier
// versions wrote it.
void readErrorLogFile(const QString& path, std::vector<FileLogger::Entry>& entries)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    if (data.trimmed().startsWith('[')) {
        auto parsed = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_array() || !std::ranges::all_of(parsed, [](const auto& e) { return e.is_object(); }))
            return;
        for (auto& element : parsed)
            entries.push_back(std::move(element));
        return;
    }
    for (const QByteArray& line : data.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        auto parsed = nlohmann::ordered_json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object())
            entries.push_back(std::move(parsed));
    }
}

// The list, oldest first: the file given up last (when the current one grew past its bound), then
// the current one.
std::vector<FileLogger::Entry> readErrorLogList(const QString& path)
{
    std::vector<FileLogger::Entry> entries;
    readErrorLogFile(path + QStringLiteral(".1"), entries);
    readErrorLogFile(path, entries);
    return entries;
}

// One entry as its line of the list.
QByteArray errorLogLine(const FileLogger::Entry& entry)
{
    const std::string text = entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())) + '\n';
}

} // namespace

QString FileLogger::datePart(const QDateTime& t)
{
    const QDate d = t.date();
    return QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day());
}

QString FileLogger::timestamp(const QDateTime& t)
{
    // Qt keeps milliseconds only, so the optional microsecond digits never apply.
    const QDate d = t.date();
    const QTime c = t.time();
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(d.month()), twoDigits(d.day()), twoDigits(c.hour()), twoDigits(c.minute()), twoDigits(c.second()))
        .arg(c.msec(), 3, 10, QLatin1Char('0'));
}

QString FileLogger::separatorLine() { return QString(31, QChar(0x2500)) + QLatin1Char('\n'); }

QString FileLogger::getLogFile(const QString& name)
{
    const QString dir = QDir(Platform::paths().applicationSupportDirectory()).filePath(QStringLiteral("QuenloNetwork/logs"));
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

void FileLogger::pruneDailyLogs(const QDate& today)
{
    static const QRegularExpression daily(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})_(crash|scrap|websocket)\\.log$"));
    const QDate lastGone = today.addDays(-kDailyLogDays); // today and the 13 days before it stay
    const QDir dir(QFileInfo(getLogFile(kErrorLogFile)).absolutePath());
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = daily.match(name);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day <= lastGone)
            QFile::remove(dir.filePath(name)); // a link is removed itself, never what it names
    }
}

namespace {

// The first record of a day in a log folder prunes that folder's daily logs (the folder is the
// data folder's: another one, as after a change of the support directory, is pruned on its own).
void pruneOnceADay(const QDate& today)
{
    struct Pruned {
        QString folder;
        QDate day;
    };
    static Pruned pruned; // written from the event loop's thread only
    const QString folder = Platform::paths().applicationSupportDirectory();
    if (pruned.day == today && pruned.folder == folder)
        return;
    pruned = {folder, today};
    FileLogger::pruneDailyLogs(today);
}

} // namespace

QCoro::Task<> FileLogger::appendDaily(QString suffix, QString record)
{
    try {
        pruneOnceADay(localNow().date());
        const QString path = getLogFile(datePart(localNow()) + suffix);
        appendTo(path, record);
    } catch (...) {
        // A diagnostic record that cannot be written is dropped.
    }
    co_return;
}

QCoro::Task<> FileLogger::logCrash(QString message, QString stackTrace)
{
    // The file is chosen by the date when writing starts; the timestamp is read afresh.
    const QDateTime day = localNow();
    try {
        pruneOnceADay(day.date());
        message = Log::capped(message, Log::kMostMessage);
        stackTrace = Log::capped(stackTrace, Log::kMostTrace);
        const QString path = getLogFile(datePart(day) + QStringLiteral("_crash.log"));
        const QString record = QLatin1Char('[') + timestamp(localNow()) + QStringLiteral("] ERROR: ") + message + QLatin1Char('\n')
            + QStringLiteral("StackTrace: ") + stackTrace + QLatin1Char('\n') + separatorLine();
        appendTo(path, record);
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> FileLogger::logScrap(QString message, QString level)
{
    co_await appendDaily(QStringLiteral("_scrap.log"),
                         QLatin1Char('[') + timestamp(localNow()) + QStringLiteral("] ") + level + QStringLiteral(": ") + Log::capped(message, Log::kMostMessage)
                             + QLatin1Char('\n') + separatorLine());
}

QCoro::Task<> FileLogger::logWebsocket(QString message, QString level)
{
    co_await appendDaily(QStringLiteral("_websocket.log"),
                         QLatin1Char('[') + timestamp(localNow()) + QStringLiteral("] ") + level + QStringLiteral(": ") + Log::capped(message, Log::kMostMessage)
                             + QLatin1Char('\n') + separatorLine());
}

QCoro::Task<> FileLogger::logError(QString message, QString stackTrace)
{
    // Each entry is one line appended: nothing of the list is read to add to it. A list past its
    // bound is set aside whole (replacing the one set aside before) and a new one begins, so the
    // list never holds much more than twice the bound.
    try {
        const QString path = getLogFile(kErrorLogFile);
        QFile current(path);
        bool lineOpen = false; // the file ends inside a line (a write cut short): the entry starts a new one
        if (current.exists() && current.open(QIODevice::ReadOnly)) {
            const bool legacy = current.peek(1) == "[";
            const qint64 size = current.size();
            lineOpen = size > 0 && current.seek(size - 1) && current.read(1) != "\n";
            current.close();
            if (legacy) {
                // A list as earlier versions wrote it (one JSON array) becomes lines, once.
                std::vector<Entry> entries;
                readErrorLogFile(path, entries);
                QByteArray lines;
                for (const Entry& entry : entries)
                    lines += errorLogLine(entry);
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly)) {
                    file.write(lines);
                    file.commit();
                }
                lineOpen = false;
            } else if (size >= kMostErrorListBytes) {
                QFile::remove(path + QStringLiteral(".1"));
                QFile::rename(path, path + QStringLiteral(".1"));
                lineOpen = false;
            }
        }
        Entry entry = Entry::object();
        entry["message"] = Log::capped(message, Log::kMostMessage).toStdString();
        entry["timestamp"] = timestamp(localNow()).toStdString();
        entry["trace"] = Log::capped(stackTrace, Log::kMostTrace).toStdString();
        appendTo(path, QString::fromUtf8((lineOpen ? QByteArray("\n") : QByteArray()) + errorLogLine(entry)));
    } catch (...) {
    }
    co_return;
}

QCoro::Task<std::vector<FileLogger::Entry>> FileLogger::readLogs()
{
    QString path;
    try {
        path = getLogFile(kErrorLogFile);
    } catch (...) {
        co_return std::vector<Entry>{};
    }
    // The list can be megabytes long: it is read and parsed on a pool thread, so the window stays
    // responsive. Writers replace the file atomically, so the reader never sees half a list.
    auto promise = std::make_shared<QPromise<std::vector<Entry>>>();
    QFuture<std::vector<Entry>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        try {
            promise->addResult(readErrorLogList(path));
        } catch (...) {
            promise->addResult(std::vector<Entry>{});
        }
        promise->finish();
    });
    co_return co_await future;
}

QCoro::Task<> FileLogger::clearLogs()
{
    const QStringList names{kErrorLogFile + QStringLiteral(".1"), kErrorLogFile};
    for (const QString& name : names) {
        QFile file(getLogFile(name));
        if (file.exists() && !file.remove())
            throw std::runtime_error("Cannot delete " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    }
    co_return;
}

} // namespace qn
