#include "await.h"
#include "app_fixture.h"

#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"

#include <optional>

namespace qn {
namespace {

using test::AppFixture;

class LogTest : public AppFixture {};

struct RemoteRow {
    QString message;
    std::optional<QString> trace;
    size_t errorLogSizeAtQueueTime;
};

TEST_F(LogTest, ErrorWritesTheErrorLogThenQueuesTheRemoteRow)
{
    std::vector<RemoteRow> queued;
    Log::setRemoteSink([&queued](const QString& message, const std::optional<QString>& trace) {
        queued.push_back({message, trace, test::await(FileLogger::readLogs()).size()});
    });

    Log::error(QStringLiteral("connectWebSocket error refused"));
    Log::error(QStringLiteral("getUserData error 500"), QStringLiteral("#0 getUserData\n#1 onStart"));
    processEvents();

    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["message"], "connectWebSocket error refused");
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
