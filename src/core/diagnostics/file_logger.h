#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace qn {

// The application's diagnostic files in <support dir>/QuenloNetwork/logs: a crash file, a scrape log
// and a job-channel log per local calendar day, and the error-log list "error_logs.json".
// Writing never fails towards the caller: an error while writing drops the record.
class FileLogger {
public:
    using Entry = nlohmann::ordered_json;

    static QCoro::Task<> logCrash(QString message, QString stackTrace);
    static QCoro::Task<> logError(QString message, QString stackTrace);
    static QCoro::Task<> logScrap(QString message, QString level = QStringLiteral("INFO"));
    static QCoro::Task<> logWebsocket(QString message, QString level = QStringLiteral("INFO"));
    // The error-log list, oldest first (one JSON object a line; a list of earlier versions, one
    // JSON array, is read too); empty when missing or unreadable.
    static QCoro::Task<std::vector<Entry>> readLogs();
    // Deletes the error-log list; throws std::runtime_error when it exists and cannot be deleted.
    static QCoro::Task<> clearLogs();
    // The error-log list's bound: a list this long is set aside (as "error_logs.json.1", replacing
    // the one set aside before) and a new one begins.
    static constexpr qint64 kMostErrorListBytes = 1024 * 1024;
    // How many days of daily logs are kept (today's among them): older ones go as the first record
    // of a day is written.
    static constexpr int kDailyLogDays = 14;
    // Removes the daily logs (crash, scrape, job channel) of `today` - kDailyLogDays and before.
    static void pruneDailyLogs(const QDate& today);

    // Path of `name` in the log directory, which is created (with its parents) when missing.
    [[nodiscard]] static QString getLogFile(const QString& name);

    // "2025-03-07": the year as is, month and day with two digits.
    [[nodiscard]] static QString datePart(const QDateTime& localTime);
    // "2025-03-07T14:05:09.123" (local time, no zone).
    [[nodiscard]] static QString timestamp(const QDateTime& localTime);
    // 31 × U+2500 and a line feed.
    [[nodiscard]] static QString separatorLine();

private:
    static QCoro::Task<> appendDaily(QString suffix, QString record);
};

} // namespace qn
