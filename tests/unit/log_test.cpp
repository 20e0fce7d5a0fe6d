/*
 * Checks what a log call leaves behind: an entry in the local error log, a row for the remote
 * sink, or neither. The sink is replaced by a lambda that collects rows, and processEvents lets
 * the queued work run before anything is examined. The entries are then read back through
 * FileLogger. Separate cases cover the escaping and cutting of texts, first on Log's helpers
 * directly and then through a whole error call.
 */
#include "await.h"
#include "app_fixture.h"

#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"

#include <optional>

namespace qn {
namespace {

using test::AppFixture;

class LogTest : public AppFixture {};

// One call to the remote sink, with the number of error-log entries that existed at that moment,
// which is what proves the order of the two writes.
struct RemoteRow {
    QString message;
    std::optional<QString> trace;
    size_t errorLogSizeAtQueueTime;
};

TEST_F(LogTest, ErrorWritesTheErrorLogThenQueuesTheRemoteRow)
{
    std::vector<RemoteRow> queued;
    Log::setRemoteSink([&queued](const QString& message, const std::optional<QString>& trace) {
        // The log is read inside the sink, not afterwards: by the end both entries exist and the
        // order could no longer be told.
        queued.push_back({message, trace, test::await(FileLogger::readLogs()).size()});
    });

    Log::error(QStringLiteral("connectWebSocket error refused"));
    Log::error(QStringLiteral("getUserData error 500"), QStringLiteral("#0 getUserData\n#1 onStart"));
    // Must run before the checks, as the writing and queueing finish through the event loop.
    processEvents();

    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["message"], "connectWebSocket error refused");
    // The file holds the text "null" for a missing trace, while the remote row below keeps an
    // empty optional.
    EXPECT_EQ(entries[0]["trace"], "null"); // no trace given
    EXPECT_EQ(entries[1]["trace"], "#0 getUserData\n#1 onStart");

    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].message, QStringLiteral("connectWebSocket error refused"));
    EXPECT_FALSE(queued[0].trace.has_value()); // a NULL stack trace in the remote row
    EXPECT_EQ(queued[1].trace, std::optional<QString>(QStringLiteral("#0 getUserData\n#1 onStart")));
    // Each row was queued only after its error-log entry was written.
    EXPECT_EQ(queued[0].errorLogSizeAtQueueTime, 1u);
    EXPECT_EQ(queued[1].errorLogSizeAtQueueTime, 2u);
}

// What comes from outside is logged as one bounded line: no line of its own can be forged into a
// log, and no text of megabytes goes on.
TEST(LogBoundedTest, AnOutsideTextBecomesOneBoundedLine)
{
    // Because it takes a surrogate pair, "ab" plus this is four units long. A limit of 3 falls
    // inside the pair, so the cut moves back to 2 and the note counts 2 units left out.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const struct {
        QString text;
        qsizetype most;
        QString expected;
    } cases[] = {
        {QStringLiteral("plain"), 100, QStringLiteral("plain")},
        {QStringLiteral("a\n[2025-03-07T00:00:00.000] INFO: forged\r\n"), 100, QStringLiteral("a\\n[2025-03-07T00:00:00.000] INFO: forged\\r\\n")},
        {QStringLiteral("tab\there \x1b[31mred\x7f"), 100, QStringLiteral("tab\\there \\u001b[31mred\\u007f")},
        {QStringLiteral("<b>markup</b> stays text"), 100, QStringLiteral("<b>markup</b> stays text")},
        {QStringLiteral("abcdefghij"), 4, QStringLiteral("abcd\u2026 (6 characters more)")},
        {QStringLiteral("ab") + emoji, 3, QStringLiteral("ab\u2026 (2 characters more)")}, // never half a character
    };
    // Control characters become visible escapes, while markup is left alone. The plain cut shows
    // the count: ten letters with a limit of 4 leave "abcd" and 6 characters more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Log::bounded(c.text, c.most), c.expected);
    }
    const QString huge = QStringLiteral("x\n").repeated(25 * 1024 * 1024); // 50 MB of lines
    const QString line = Log::bounded(huge);
    // The 40 extra characters leave room for the ellipsis and the note that tells how much was
    // dropped.
    EXPECT_LE(line.size(), Log::kMostRecorded + 40);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    // The other helper must keep the surrogate pair whole in the same way.
    EXPECT_EQ(Log::capped(QStringLiteral("ab") + emoji, 3), QStringLiteral("ab\u2026 (2 characters more)"));
}

TEST_F(LogTest, AnErrorOfMegabytesIsRecordedCut)
{
    std::vector<QString> queued;
    Log::setRemoteSink([&queued](const QString& message, const std::optional<QString>&) { queued.push_back(message); });
    // Message and trace are both far over their limits, and each has a limit of its own.
    Log::error(QStringLiteral("Job 1 failed: ") + QString(8 * 1024 * 1024, QLatin1Char('y')), QString(1024 * 1024, QLatin1Char('t')));
    processEvents();
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 1u);
    // These sizes are UTF-8 bytes, in which the ellipsis takes three; the margin of 64 covers it
    // and the note. The sink's text below is measured in UTF-16 units.
    EXPECT_LE(entries[0]["message"].get<std::string>().size(), static_cast<size_t>(Log::kMostMessage + 64));
    EXPECT_LE(entries[0]["trace"].get<std::string>().size(), static_cast<size_t>(Log::kMostTrace + 64));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_LE(queued[0].size(), Log::kMostMessage + 64) << "the remote table gets the cut text too";
    // The start of the message is kept, so the job that failed can still be told from the cut
    // text.
    EXPECT_TRUE(queued[0].startsWith(QStringLiteral("Job 1 failed: yyy")));
}

// Levels below error must create neither the error log nor a crash log, even after the event loop
// has run.
TEST_F(LogTest, LowerLevelsLeaveNoFile)
{
    Log::trace(QStringLiteral("t"));
    Log::debug(QStringLiteral("d"));
    Log::info(QStringLiteral("i"));
    Log::warning(QStringLiteral("w"));
    processEvents();
    EXPECT_FALSE(logExists(QStringLiteral("error_logs.json")));
    EXPECT_FALSE(logExists(QStringLiteral("2025-03-07_crash.log")));
}

} // namespace
} // namespace qn
