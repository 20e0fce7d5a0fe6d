#include "await.h"
#include "app_fixture.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString kSeparator = QString(31, QChar(0x2500)) + QLatin1Char('\n');

TEST(FileLoggerFormat, DatePartPadsMonthAndDayButNotTheYear)
{
    struct Case {
        QDate date;
        const char* expected;
    };
    const Case cases[] = {
        {QDate(2025, 3, 7), "2025-03-07"},
        {QDate(2025, 12, 31), "2025-12-31"},
        {QDate(2026, 10, 1), "2026-10-01"},
        {QDate(987, 1, 9), "987-01-09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileLogger::datePart(QDateTime(c.date, QTime(12, 0))), QString::fromLatin1(c.expected));
}

TEST(FileLoggerFormat, TimestampIsIsoLocalWithMilliseconds)
{
    EXPECT_EQ(FileLogger::timestamp(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123))), QStringLiteral("2025-03-07T14:05:09.123"));
    EXPECT_EQ(FileLogger::timestamp(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6))), QStringLiteral("2025-01-02T03:04:05.006"));
    EXPECT_EQ(FileLogger::timestamp(QDateTime(QDate(2025, 1, 2), QTime(0, 0))), QStringLiteral("2025-01-02T00:00:00.000"));
}

class FileLoggerTest : public AppFixture {};

TEST_F(FileLoggerTest, CrashRecordHasThreeLinesAndAppends)
{
    test::await(FileLogger::logCrash(QStringLiteral("boom"), QStringLiteral("#0 main\n#1 start")));
    clock->advance(1s);
    test::await(FileLogger::logCrash(QStringLiteral("again"), QStringLiteral("trace")));
    EXPECT_EQ(readLog(QStringLiteral("2025-03-07_crash.log")),
              QStringLiteral("[2025-03-07T14:05:09.123] ERROR: boom\nStackTrace: #0 main\n#1 start\n") + kSeparator
                  + QStringLiteral("[2025-03-07T14:05:10.123] ERROR: again\nStackTrace: trace\n") + kSeparator);
}

TEST_F(FileLoggerTest, ScrapeAndChannelRecordsCarryTheirLevel)
{
    test::await(FileLogger::logScrap(QStringLiteral("job started")));
    test::await(FileLogger::logScrap(QStringLiteral("slow page"), QStringLiteral("WARNING")));
    test::await(FileLogger::logWebsocket(QStringLiteral("closed"), QStringLiteral("ERROR")));
    EXPECT_EQ(readLog(QStringLiteral("2025-03-07_scrap.log")),
              QStringLiteral("[2025-03-07T14:05:09.123] INFO: job started\n") + kSeparator
                  + QStringLiteral("[2025-03-07T14:05:09.123] WARNING: slow page\n") + kSeparator);
    EXPECT_EQ(readLog(QStringLiteral("2025-03-07_websocket.log")),
              QStringLiteral("[2025-03-07T14:05:09.123] ERROR: closed\n") + kSeparator);
}

TEST_F(FileLoggerTest, ARecordLandsInTheFileItsPathNamesAfterTheFileWasRemovedOrReplaced)
{
    // The daily files stay open between records: a removed or replaced file must not swallow the next one.
    const QString path = QDir(logDir()).filePath(QStringLiteral("2025-03-07_scrap.log"));
    test::await(FileLogger::logScrap(QStringLiteral("first")));
    ASSERT_TRUE(QFile::remove(path));
    test::await(FileLogger::logScrap(QStringLiteral("second")));
    EXPECT_EQ(readLog(QStringLiteral("2025-03-07_scrap.log")), QStringLiteral("[2025-03-07T14:05:09.123] INFO: second\n") + kSeparator);

    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".old")));
    writeFile(path, "kept\n");
    test::await(FileLogger::logScrap(QStringLiteral("third")));
    EXPECT_EQ(readLog(QStringLiteral("2025-03-07_scrap.log")), QStringLiteral("kept\n[2025-03-07T14:05:09.123] INFO: third\n") + kSeparator);
    EXPECT_FALSE(readLog(QStringLiteral("2025-03-07_scrap.log.old")).contains(QStringLiteral("third")));
}

class FileLoggerMidnightTest : public AppFixture {
protected:
    [[nodiscard]] QDateTime startTime() const override { return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 500)); }
};

TEST_F(FileLoggerMidnightTest, FirstRecordAfterLocalMidnightGoesToTheNewDaysFile)
{
    test::await(FileLogger::logCrash(QStringLiteral("before"), QStringLiteral("t")));
    test::await(FileLogger::logWebsocket(QStringLiteral("before")));
    clock->advance(500ms);
    test::await(FileLogger::logCrash(QStringLiteral("after"), QStringLiteral("t")));
    test::await(FileLogger::logWebsocket(QStringLiteral("after")));

    EXPECT_TRUE(readLog(QStringLiteral("2025-12-31_crash.log")).contains(QStringLiteral("ERROR: before")));
    EXPECT_FALSE(readLog(QStringLiteral("2025-12-31_crash.log")).contains(QStringLiteral("after")));
    EXPECT_TRUE(readLog(QStringLiteral("2026-01-01_crash.log")).startsWith(QStringLiteral("[2026-01-01T00:00:00.000] ERROR: after")));
    EXPECT_TRUE(readLog(QStringLiteral("2026-01-01_websocket.log")).contains(QStringLiteral("INFO: after")));
    EXPECT_FALSE(readLog(QStringLiteral("2025-12-31_websocket.log")).contains(QStringLiteral("after")));
}

TEST_F(FileLoggerTest, ErrorLogEntriesAreAppendedAsCompactLinesWithKeysInOrder)
{
    EXPECT_FALSE(logExists(QStringLiteral("error_logs.json")));
    test::await(FileLogger::logError(QStringLiteral("getUserData error \"x\""), QStringLiteral("null")));
    const QString first = QStringLiteral(R"({"message":"getUserData error \"x\"","timestamp":"2025-03-07T14:05:09.123","trace":"null"})") + QLatin1Char('\n');
    EXPECT_EQ(readLog(QStringLiteral("error_logs.json")), first);

    clock->advance(2ms);
    test::await(FileLogger::logError(QStringLiteral("second"), QStringLiteral("#0 f\n#1 g")));
    EXPECT_TRUE(readLog(QStringLiteral("error_logs.json")).startsWith(first)) << "appended, the first line as it was";
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["message"], "getUserData error \"x\"");
    EXPECT_EQ(entries[1]["message"], "second");
    EXPECT_EQ(entries[1]["timestamp"], "2025-03-07T14:05:09.125");
    EXPECT_EQ(entries[1]["trace"], "#0 f\n#1 g");
}

TEST_F(FileLoggerTest, AnErrorLogOfAnEarlierVersionIsReadAndContinuedAsLines)
{
    writeFile(QDir(logDir()).filePath(QStringLiteral("error_logs.json")), R"([{"message":"old","timestamp":"t","trace":"null"}])");
    ASSERT_EQ(test::await(FileLogger::readLogs()).size(), 1u);
    test::await(FileLogger::logError(QStringLiteral("new"), QStringLiteral("null")));
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["message"], "old");
    EXPECT_EQ(entries[1]["message"], "new");
    EXPECT_TRUE(readLog(QStringLiteral("error_logs.json")).startsWith(QStringLiteral(R"({"message":"old")"))) << "lines from now on";
}

TEST_F(FileLoggerTest, UnreadableErrorLogLinesAreSkippedAndTheNextEntryStillLands)
{
    const struct {
        QByteArray content;
        size_t readable;
    } cases[] = {
        {"{not json", 0},                                // a line cut short by a crash
        {"{\"message\":\"one\"}\n{\"message\":\"tw", 1}, // the last one cut short
        {"42\n\"text\"\n", 0},                           // lines that are no entries
        {R"([{"message":"ok"}, 42])", 0},                // an earlier version's list, broken
        {R"([1,2,3])", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        test::await(FileLogger::clearLogs());
        writeFile(QDir(logDir()).filePath(QStringLiteral("error_logs.json")), c.content);
        EXPECT_EQ(test::await(FileLogger::readLogs()).size(), c.readable);
        test::await(FileLogger::logError(QStringLiteral("fresh"), QStringLiteral("null")));
        const auto entries = test::await(FileLogger::readLogs());
        ASSERT_EQ(entries.size(), c.readable + 1);
        EXPECT_EQ(entries.back()["message"], "fresh");
    }
}

// The list stays bounded however many errors come, and no entry holds more than its share: a page's
// error of megabytes is cut.
TEST_F(FileLoggerTest, TheErrorLogIsBoundedAndSoIsEachEntry)
{
    const QString huge = QStringLiteral("<b>boom</b>\n").repeated(400000); // some 5 MB
    const QString path = QDir(logDir()).filePath(QStringLiteral("error_logs.json"));
    for (int i = 0; i < 40; ++i) // some 80 KiB an entry: the list is set aside three times
        test::await(FileLogger::logError(QStringLiteral("%1 ").arg(i) + huge, huge));
    EXPECT_LE(QFileInfo(path).size(), FileLogger::kMostErrorListBytes + 128 * 1024);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), FileLogger::kMostErrorListBytes + 128 * 1024);
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back()["message"].get<std::string>().substr(0, 3), "39 ");
    for (const auto& entry : entries) {
        EXPECT_LE(entry["message"].get<std::string>().size(), static_cast<size_t>(Log::kMostMessage + 64));
        EXPECT_LE(entry["trace"].get<std::string>().size(), static_cast<size_t>(Log::kMostTrace + 64));
    }
    test::await(FileLogger::clearLogs());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".1")));
    EXPECT_TRUE(test::await(FileLogger::readLogs()).empty());
}

// The daily logs of the last 14 days are kept; older ones go as the first record of a day is
// written; other files of the folder stay.
TEST_F(FileLoggerTest, DailyLogsOlderThanFourteenDaysArePruned)
{
    const QStringList old{QStringLiteral("2025-02-20_crash.log"), QStringLiteral("2025-02-21_scrap.log"), QStringLiteral("2024-12-31_websocket.log")};
    const QStringList kept{QStringLiteral("2025-02-21_crash.log.bak"), QStringLiteral("2025-02-22_scrap.log"), QStringLiteral("2025-03-06_websocket.log"),
                           QStringLiteral("notes.txt")};
    for (const QString& name : old + kept)
        writeFile(QDir(logDir()).filePath(name), "x\n");
    test::await(FileLogger::logScrap(QStringLiteral("today")));
    for (const QString& name : old)
        EXPECT_FALSE(logExists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(logExists(name)) << name.toStdString();
}

TEST_F(FileLoggerTest, OverlappingErrorLogWritesLoseNothing)
{
    constexpr int count = 40;
    for (int i = 0; i < count; ++i)
        Log::error(QStringLiteral("error %1").arg(i)); // started, not awaited
    processEvents();
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(entries[static_cast<size_t>(i)]["message"], QStringLiteral("error %1").arg(i).toStdString());
}

TEST_F(FileLoggerTest, ClearLogsRemovesOnlyTheErrorLog)
{
    test::await(FileLogger::logError(QStringLiteral("e"), QStringLiteral("null")));
    test::await(FileLogger::logCrash(QStringLiteral("c"), QStringLiteral("t")));
    test::await(FileLogger::clearLogs());
    EXPECT_TRUE(test::await(FileLogger::readLogs()).empty());
    EXPECT_FALSE(logExists(QStringLiteral("error_logs.json")));
    EXPECT_TRUE(logExists(QStringLiteral("2025-03-07_crash.log")));
    test::await(FileLogger::clearLogs()); // nothing to delete: no error
}

TEST_F(FileLoggerTest, ClearLogsReportsAFailureToDelete)
{
    // A non-empty directory in place of the list cannot be removed as a file.
    writeFile(QDir(logDir()).filePath(QStringLiteral("error_logs.json/inner")), "x");
    EXPECT_THROW(test::await(FileLogger::clearLogs()), std::runtime_error);
}

TEST_F(FileLoggerTest, WritesFailSilentlyWhenTheLogDirectoryCannotBeMade)
{
    // A file where the "QuenloNetwork" directory should be.
    writeFile(QDir(supportDir()).filePath(QStringLiteral("QuenloNetwork")), "in the way");
    test::await(FileLogger::logCrash(QStringLiteral("lost"), QStringLiteral("t")));
    test::await(FileLogger::logError(QStringLiteral("lost"), QStringLiteral("t")));
    test::await(FileLogger::logScrap(QStringLiteral("lost")));
    EXPECT_TRUE(test::await(FileLogger::readLogs()).empty());
}

} // namespace
} // namespace qn
