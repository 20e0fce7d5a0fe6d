// The activity database: records that survive a restart, its bounds, paging, CSV export, and a
// database that cannot be read (set aside, never a crash).
#include "app_fixture.h"
#include "core/utc.h"
#include "await.h"

#include "core/diagnostics/file_logger.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/scrap_job.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace qn {
namespace {

using test::await;

ScrapJob job(const QString& id, const QString& type, const QString& url, const QDateTime& at)
{
    ScrapJob j;
    j.jobId = id;
    j.type = type;
    j.url = url;
    j.receivedAt = at;
    return j;
}

class ActivityLogTest : public test::AppFixture {
protected:
    [[nodiscard]] QString dbPath() const { return QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")); }
    [[nodiscard]] QDateTime at(int seconds) const { return utcAt(QDate(2026, 3, 1), QTime(12, 0)).addSecs(seconds); }

    // The error lines the log has recorded so far.
    QStringList errorMessages()
    {
        processEvents();
        QStringList messages;
        for (const auto& entry : await(FileLogger::readLogs()))
            messages << QString::fromStdString(entry.value("message", std::string()));
        return messages;
    }
};

TEST_F(ActivityLogTest, RecordsKeepTheirFieldsAcrossARestartNewestFirst)
{
    {
        ActivityLog log(dbPath());
        log.jobStarted(job(QStringLiteral("j1"), QStringLiteral("TWITTER_PROFILE"), QStringLiteral("https://x.com/alice?lang=en#top"), at(0)));
        log.jobEnded(QStringLiteral("j1"), ActivityOutcome::sent, at(42), 17);
        log.rewardCredited(QStringLiteral("j1"), 0.5);
        log.jobStarted(job(QStringLiteral("j2"), QStringLiteral("HTML"), QStringLiteral("https://example.org/a/b"), at(60)));
        log.jobEnded(QStringLiteral("j2"), ActivityOutcome::refused, at(61), std::nullopt, QStringLiteral("private address"));
        log.jobStarted(job(QStringLiteral("j3"), QStringLiteral("TWITTER_FOLLOW_LIST"), QStringLiteral("https://x.com/bob/following"), at(120)));
    } // the app ends while j3 runs

    ActivityLog reopened(dbPath());
    const ActivitySlice page = await(reopened.page(1, 30));
    ASSERT_EQ(page.rows.size(), 3);
    EXPECT_EQ(page.totalRows, 3);
    const ActivityRecord& running = page.rows[0];
    EXPECT_EQ(running.jobId, QStringLiteral("j3"));
    EXPECT_EQ(running.kind, QStringLiteral("follow list"));
    EXPECT_EQ(running.outcome, ActivityOutcome::running);
    EXPECT_FALSE(running.durationMs.has_value());

    const ActivityRecord& refused = page.rows[1];
    EXPECT_EQ(refused.kind, QStringLiteral("page"));
    EXPECT_EQ(refused.host, QStringLiteral("example.org"));
    EXPECT_EQ(refused.outcome, ActivityOutcome::refused);
    EXPECT_EQ(refused.reason, QStringLiteral("private address"));
    EXPECT_EQ(refused.durationMs, 1000);
    EXPECT_FALSE(refused.records.has_value());

    const ActivityRecord& sent = page.rows[2];
    EXPECT_EQ(sent.kind, QStringLiteral("profile"));
    EXPECT_EQ(sent.host, QStringLiteral("x.com"));
    EXPECT_EQ(sent.path, QStringLiteral("/alice")); // no query, no fragment
    EXPECT_EQ(sent.startedAt, at(0));
    EXPECT_EQ(sent.durationMs, 42000);
    EXPECT_EQ(sent.records, 17);
    EXPECT_EQ(sent.outcome, ActivityOutcome::sent);
    EXPECT_EQ(sent.reward, 0.5);
}

TEST_F(ActivityLogTest, AJobIdSeenAgainChangesOnlyItsLatestRecord)
{
    ActivityLog log(dbPath());
    log.jobStarted(job(QStringLiteral("same"), QStringLiteral("TWITTER_POST"), QStringLiteral("https://x.com/a/status/1"), at(0)));
    log.jobEnded(QStringLiteral("same"), ActivityOutcome::failed, at(5), std::nullopt, QStringLiteral("no result"));
    log.jobStarted(job(QStringLiteral("same"), QStringLiteral("TWITTER_POST"), QStringLiteral("https://x.com/a/status/1"), at(10)));
    log.jobEnded(QStringLiteral("same"), ActivityOutcome::sent, at(12), 3);
    const ActivitySlice page = await(log.page(1, 30));
    ASSERT_EQ(page.rows.size(), 2);
    EXPECT_EQ(page.rows[0].outcome, ActivityOutcome::sent);
    EXPECT_EQ(page.rows[1].outcome, ActivityOutcome::failed);
    EXPECT_EQ(page.rows[1].reason, QStringLiteral("no result"));
}

TEST_F(ActivityLogTest, TheDatabaseKeepsTheNewestRowsAndNoneTooOld)
{
    ActivityLog log(dbPath(), ActivityLog::Bounds{.maxRows = 5, .maxAgeDays = 30});
    // One record 31 days older than the newest, then eight more.
    log.jobStarted(job(QStringLiteral("old"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(-31 * 24 * 3600)));
    log.jobStarted(job(QStringLiteral("recent"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(-29 * 24 * 3600)));
    for (int i = 0; i < 3; ++i)
        log.jobStarted(job(QStringLiteral("n%1").arg(i), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(i)));
    ActivitySlice page = await(log.page(1, 30));
    QStringList ids;
    for (const ActivityRecord& r : page.rows)
        ids << r.jobId;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("n2"), QStringLiteral("n1"), QStringLiteral("n0"), QStringLiteral("recent")}));

    for (int i = 3; i < 8; ++i)
        log.jobStarted(job(QStringLiteral("n%1").arg(i), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(i)));
    page = await(log.page(1, 30));
    ids.clear();
    for (const ActivityRecord& r : page.rows)
        ids << r.jobId;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("n7"), QStringLiteral("n6"), QStringLiteral("n5"), QStringLiteral("n4"), QStringLiteral("n3")}));
}

TEST_F(ActivityLogTest, PagesCountFromOneAndAPageBeyondTheLastGivesTheLast)
{
    ActivityLog log(dbPath());
    for (int i = 0; i < 7; ++i)
        log.jobStarted(job(QStringLiteral("j%1").arg(i), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(i)));
    struct Case {
        int page, limit;
        int currentPage, totalPages;
        QStringList ids;
    };
    const Case cases[] = {
        {1, 3, 1, 3, {QStringLiteral("j6"), QStringLiteral("j5"), QStringLiteral("j4")}},
        {3, 3, 3, 3, {QStringLiteral("j0")}},
        {9, 3, 3, 3, {QStringLiteral("j0")}},
        {0, 10, 1, 1, {QStringLiteral("j6"), QStringLiteral("j5"), QStringLiteral("j4"), QStringLiteral("j3"), QStringLiteral("j2"), QStringLiteral("j1"), QStringLiteral("j0")}},
    };
    for (const Case& c : cases) {
        const ActivitySlice page = await(log.page(c.page, c.limit));
        QStringList ids;
        for (const ActivityRecord& r : page.rows)
            ids << r.jobId;
        EXPECT_EQ(page.currentPage, c.currentPage) << c.page << "/" << c.limit;
        EXPECT_EQ(page.totalPages, c.totalPages) << c.page << "/" << c.limit;
        EXPECT_EQ(ids, c.ids) << c.page << "/" << c.limit;
    }
    await(log.clear());
    const ActivitySlice empty = await(log.page(1, 30));
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.totalPages, 1);
}

TEST_F(ActivityLogTest, CsvQuotesItsCellsAndDisarmsFormulas)
{
    ActivityRecord r;
    r.startedAt = at(0);
    r.kind = QStringLiteral("page");
    r.host = QStringLiteral("example.org");
    r.path = QStringLiteral("/a,b \"c\"");
    r.durationMs = 1500;
    r.records = 1;
    r.outcome = ActivityOutcome::failed;
    r.reason = QStringLiteral("=HYPERLINK(\"http://evil\")");
    r.reward = 0.25;
    const QByteArray text = ActivityLog::csv({r});
    EXPECT_EQ(text, QByteArray("time,kind,host,path,duration_seconds,records,outcome,reason,reward\r\n"
                               "2026-03-01T12:00:00.000Z,page,example.org,\"/a,b \"\"c\"\"\",1.500,1,failed,\"'=HYPERLINK(\"\"http://evil\"\")\",0.250\r\n"));
}

TEST_F(ActivityLogTest, ExportWritesEveryRecordAndAFolderThatCannotBeWrittenSaysSo)
{
    ActivityLog log(dbPath());
    for (int i = 0; i < 3; ++i)
        log.jobStarted(job(QStringLiteral("j%1").arg(i), QStringLiteral("TWITTER_PROFILE"), QStringLiteral("https://x.com/u%1").arg(i), at(i)));
    const QString file = QDir(supportDir()).filePath(QStringLiteral("activity.csv"));
    ASSERT_TRUE(await(log.exportCsv(file)));
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // header, three rows, the empty end
    EXPECT_TRUE(lines[1].contains("/u2"));
    EXPECT_TRUE(lines[3].contains("/u0"));

    EXPECT_FALSE(await(log.exportCsv(QDir(supportDir()).filePath(QStringLiteral("missing/folder/activity.csv")))));
    bool said = false;
    for (int i = 0; i < 50 && !said; ++i)
        said = errorMessages().join(QLatin1Char('\n')).contains(QStringLiteral("could not be exported"));
    EXPECT_TRUE(said);
}

TEST_F(ActivityLogTest, AnUnreadableDatabaseIsSetAsideAndAFreshOneStarts)
{
    const QByteArray garbage = QByteArray("this is not a database, ").repeated(400);
    {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    {
        ActivityLog log(dbPath());
        log.jobStarted(job(QStringLiteral("j1"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(0)));
        const ActivitySlice page = await(log.page(1, 30));
        ASSERT_EQ(page.rows.size(), 1);
    }
    const QStringList aside = QDir(supportDir()).entryList({QStringLiteral("activity.sqlite.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(supportDir()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage); // set aside as it was, not deleted
    QStringList errors;
    for (int i = 0; i < 50 && errors.isEmpty(); ++i)
        errors = errorMessages().filter(QStringLiteral("activity database"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("set aside as ") + aside.first()));

    ActivityLog again(dbPath()); // the fresh database opens without a word
    EXPECT_EQ(await(again.page(1, 30)).rows.size(), 1);
    EXPECT_EQ(errorMessages().filter(QStringLiteral("activity database")).size(), 1);
}

TEST_F(ActivityLogTest, ALockedDatabaseIsLeftAsItIsNotSetAside)
{
    {
        ActivityLog log(dbPath());
        log.jobStarted(job(QStringLiteral("kept"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(0)));
        ASSERT_EQ(await(log.page(1, 30)).rows.size(), 1);
    }
    // Another program holds the database for itself (as a second node on the same folder did).
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM activity WHERE 0;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        ActivityLog log(dbPath());
        log.jobStarted(job(QStringLiteral("meanwhile"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(1)));
        const ActivitySlice page = await(log.page(1, 30));
        ASSERT_EQ(page.rows.size(), 1) << "kept in memory meanwhile";
        EXPECT_EQ(page.rows[0].jobId, QStringLiteral("meanwhile"));
    }
    EXPECT_TRUE(QDir(supportDir()).entryList({QStringLiteral("activity.sqlite.corrupt-*")}).isEmpty()) << "a locked database is not corrupt";
    QStringList errors;
    for (int i = 0; i < 50 && errors.isEmpty(); ++i)
        errors = errorMessages().filter(QStringLiteral("activity database"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("left as it is"))) << errors.first().toStdString();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    ActivityLog again(dbPath()); // the database as it was, its record there
    const ActivitySlice page = await(again.page(1, 30));
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_EQ(page.rows[0].jobId, QStringLiteral("kept"));
}

TEST_F(ActivityLogTest, ADatabaseThatCannotBeCreatedKeepsTheActivityInMemory)
{
    // The database's folder is taken by a file: nothing can be created there (also for root).
    const QString blocked = QDir(supportDir()).filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ActivityLog log(blocked + QStringLiteral("/activity.sqlite"));
    log.jobStarted(job(QStringLiteral("j1"), QStringLiteral("HTML"), QStringLiteral("https://example.org/"), at(0)));
    log.jobEnded(QStringLiteral("j1"), ActivityOutcome::sent, at(2), 1);
    const ActivitySlice page = await(log.page(1, 30));
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_EQ(page.rows[0].outcome, ActivityOutcome::sent);
    QStringList errors;
    for (int i = 0; i < 50 && errors.isEmpty(); ++i)
        errors = errorMessages().filter(QStringLiteral("kept in memory"));
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
} // namespace qn
