#include "feature/node/activity/activity_log.h"

#include "core/log/log.h"
#include "core/utc.h"
#include "feature/node/job_kinds.h"
#include "feature/node/scrap_job.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <sqlite3.h>

#include <cmath>
#include <functional>

namespace qn {

namespace {

struct OutcomeName {
    ActivityOutcome outcome;
    const char* key;
};

constexpr OutcomeName kOutcomes[] = {
    {ActivityOutcome::running, "running"}, {ActivityOutcome::sent, "sent"},       {ActivityOutcome::waiting, "waiting"},
    {ActivityOutcome::failed, "failed"},   {ActivityOutcome::refused, "refused"}, {ActivityOutcome::loginWall, "login wall"},
    {ActivityOutcome::stopped, "stopped"}, {ActivityOutcome::paused, "paused"}, {ActivityOutcome::declined, "declined"},   {ActivityOutcome::lost, "lost"},
    {ActivityOutcome::unknownLayout, "unknown layout"},
};

constexpr int kSchemaVersion = 1;

// Runs at each open, hence IF NOT EXISTS. AUTOINCREMENT keeps ids from being reused, so a higher
// id means a later insert; the newest-first order, the "latest row of a job" lookups and prune()
// rely on that. The nullable columns stay NULL until the job's end or reward supplies a value.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS activity (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  job_id TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  kind TEXT NOT NULL,
  host TEXT NOT NULL,
  path TEXT NOT NULL,
  duration_ms INTEGER,
  records INTEGER,
  outcome TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  reward REAL
);
CREATE INDEX IF NOT EXISTS activity_job ON activity(job_id);
CREATE INDEX IF NOT EXISTS activity_started ON activity(started_at);
)sql";

// recordFrom() reads by position, so this order and its column indexes must change together.
constexpr const char* kColumns = "id, job_id, started_at, kind, host, path, duration_ms, records, outcome, reason, reward";

// A prepared statement, finalized on every path.
class Statement {
public:
    // A failed prepare leaves the statement null and the code in m_rc, so callers check ok()
    // before they bind or step. Finalizing a null statement does nothing.
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool ok() const { return m_rc == SQLITE_OK; }
    [[nodiscard]] int rc() const { return m_rc; }
    Statement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, because utf8 is gone when this method
        // returns, before the statement is stepped. Parameter indexes start at 1, while the column
        // readers below count from 0.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, qint64 value)
    {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    Statement& bind(int index, double value)
    {
        sqlite3_bind_double(m_stmt, index, value);
        return *this;
    }
    // An empty optional is stored as NULL, which keeps "not known" apart from zero. The cast
    // widens an int to qint64 so that the call picks one of the two numeric overloads without
    // ambiguity.
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value)
    {
        if (value)
            return bind(index, static_cast<std::conditional_t<std::is_floating_point_v<T>, double, qint64>>(*value));
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step()
    {
        // The code is kept so that after a read loop rc() tells a finished result (SQLITE_DONE)
        // from an error that cut it short.
        m_rc = sqlite3_step(m_stmt);
        return m_rc;
    }
    [[nodiscard]] qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    [[nodiscard]] bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    [[nodiscard]] QString text(int column) const
    {
        // The text is fetched before its byte count, since that call may convert the value to
        // UTF-8 and the count has to match the converted form. A NULL column gives a null string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    [[nodiscard]] double real(int column) const { return sqlite3_column_double(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

bool corruption(int rc)
{
    // The low byte of an extended SQLite code is its primary code: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff gives 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

ActivityRecord recordFrom(const Statement& s)
{
    ActivityRecord r;
    r.id = s.integer(0);
    r.jobId = s.text(1);
    r.startedAt = utcFromMSecs(s.integer(2));
    r.kind = s.text(3);
    r.host = s.text(4);
    r.path = s.text(5);
    if (!s.isNull(6))
        r.durationMs = s.integer(6);
    if (!s.isNull(7))
        r.records = static_cast<int>(s.integer(7));
    r.outcome = outcomeFromKey(s.text(8)).value_or(ActivityOutcome::failed);
    r.reason = s.text(9);
    if (!s.isNull(10))
        r.reward = s.real(10);
    return r;
}

QByteArray csvCell(QString text, bool guardFormula)
{
    // A cell a spreadsheet would run as a formula starts with an apostrophe instead.
    if (guardFormula && !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    // Quoting comes after the formula guard, which has to see the text's own first character. For
    // example =A1,B1 first becomes '=A1,B1 and is then wrapped in double quotes because of its
    // comma; quotes inside the text are doubled.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text.toUtf8();
}

} // namespace

QString outcomeKey(ActivityOutcome outcome)
{
    for (const OutcomeName& name : kOutcomes)
        if (name.outcome == outcome)
            return QLatin1String(name.key);
    return QStringLiteral("failed");
}

std::optional<ActivityOutcome> outcomeFromKey(const QString& key)
{
    for (const OutcomeName& name : kOutcomes)
        if (key == QLatin1String(name.key))
            return name.outcome;
    return std::nullopt;
}

QString activityKind(const QString& jobType) { return QString::fromLatin1(jobKindOf(jobType).activityKind); }

QByteArray ActivityLog::csv(const QList<ActivityRecord>& records)
{
    // The header names must stay in the order in which the cells are added below.
    QByteArray out = "time,kind,host,path,duration_seconds,records,outcome,reason,reward\r\n";
    for (const ActivityRecord& r : records) {
        QList<QByteArray> cells;
        // Values that are not set become empty cells, and a duration of 1500 ms is written as
        // 1.500. The outcome needs no formula guard because its text comes from the fixed keys.
        cells << r.startedAt.toString(Qt::ISODateWithMs).toUtf8() << csvCell(r.kind, true) << csvCell(r.host, true) << csvCell(r.path, true)
              << (r.durationMs ? QByteArray::number(static_cast<double>(*r.durationMs) / 1000.0, 'f', 3) : QByteArray())
              << (r.records ? QByteArray::number(*r.records) : QByteArray()) << csvCell(outcomeKey(r.outcome), false) << csvCell(r.reason, true)
              << (r.reward ? QByteArray::number(*r.reward, 'f', 3) : QByteArray());
        out += cells.join(',') + "\r\n";
    }
    return out;
}

// The database, used only on the log's thread.
class ActivityLog::Store {
public:
    using Report = std::function<void(const QString& error)>;

    Store(QString path, Bounds bounds, Report report)
        : m_path(std::move(path))
        , m_bounds(bounds)
        , m_report(std::move(report))
    {
    }
    ~Store() { close(); }

    // Opens the database (once, on the log's thread); a corrupt one is set aside. One that cannot be
    // opened for another reason (locked, no permission) stays as it is, untouched, and the activity
    // is kept in memory meanwhile.
    void open()
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QString error;
        const int rc = tryOpen(m_path, &error);
        if (rc == SQLITE_OK)
            return;
        if (corruption(rc)) {
            setAside(error);
            return;
        }
        QString memoryError;
        tryOpen(QStringLiteral(":memory:"), &memoryError);
        report(QStringLiteral("The activity database %1 cannot be opened (%2); it is left as it is and activity is kept in memory "
                              "until the app ends")
                   .arg(m_path, error));
    }

    void insert(const ActivityRecord& r)
    {
        run([&] {
            Statement s(m_db, "INSERT INTO activity (job_id, started_at, kind, host, path, duration_ms, records, outcome, reason, reward) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            if (!s.ok())
                return s.rc();
            s.bind(1, r.jobId).bind(2, r.startedAt.toMSecsSinceEpoch()).bind(3, r.kind).bind(4, r.host).bind(5, r.path);
            s.bind(6, r.durationMs).bind(7, r.records).bind(8, outcomeKey(r.outcome)).bind(9, r.reason).bind(10, r.reward);
            if (s.step() != SQLITE_DONE)
                return s.rc();
            // Pruning belongs to the same unit of work, so its code is the one run() judges: an
            // error here is reported although the new row is already stored.
            return prune(r.startedAt.toMSecsSinceEpoch());
        });
    }

    void end(const QString& jobId, ActivityOutcome outcome, qint64 endedAtMs, std::optional<int> records, const QString& reason)
    {
        run([&] {
            // The end time is bound first and the duration computed from the stored start: start
            // 5000 and end 7500 give 2500, while an end of 4200, possible after a clock change,
            // gives 0. If a job id was started more than once, only its latest row changes. An
            // unknown id matches no row and still counts as success.
            Statement s(m_db, "UPDATE activity SET duration_ms = max(0, ? - started_at), records = ?, outcome = ?, reason = ? "
                              "WHERE id = (SELECT max(id) FROM activity WHERE job_id = ?)");
            if (!s.ok())
                return s.rc();
            s.bind(1, endedAtMs).bind(2, records).bind(3, outcomeKey(outcome)).bind(4, reason).bind(5, jobId);
            return s.step() == SQLITE_DONE ? SQLITE_OK : s.rc();
        });
    }

    void reward(const QString& jobId, double amount)
    {
        run([&] {
            // The amount replaces an earlier reward of that row; it is not added to it.
            Statement s(m_db, "UPDATE activity SET reward = ? WHERE id = (SELECT max(id) FROM activity WHERE job_id = ?)");
            if (!s.ok())
                return s.rc();
            s.bind(1, amount).bind(2, jobId);
            return s.step() == SQLITE_DONE ? SQLITE_OK : s.rc();
        });
    }

    ActivitySlice page(int page, int limit)
    {
        ActivitySlice result;
        // At least 1, because the page count below divides by it.
        result.itemsPerPage = std::max(1, limit);
        run([&] {
            Statement count(m_db, "SELECT count(*) FROM activity");
            if (!count.ok() || count.step() != SQLITE_ROW)
                return count.rc();
            result.totalRows = count.integer(0);
            // Rounds up, with at least one page even for an empty table: 45 rows at 20 per page
            // give (45 + 19) / 20 = 3. A request for page 9 is then clamped to 3 and reads from
            // offset 40, so a page that has vanished shows the last one.
            result.totalPages = static_cast<int>(std::max<qint64>(1, (result.totalRows + result.itemsPerPage - 1) / result.itemsPerPage));
            result.currentPage = std::clamp(page, 1, result.totalPages);
            const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM activity ORDER BY id DESC LIMIT ? OFFSET ?";
            Statement rows(m_db, sql.constData());
            if (!rows.ok())
                return rows.rc();
            rows.bind(1, static_cast<qint64>(result.itemsPerPage)).bind(2, static_cast<qint64>(result.currentPage - 1) * result.itemsPerPage);
            while (rows.step() == SQLITE_ROW)
                result.rows.append(recordFrom(rows));
            return rows.rc() == SQLITE_DONE ? SQLITE_OK : rows.rc();
        });
        return result;
    }

    std::optional<QList<ActivityRecord>> all()
    {
        QList<ActivityRecord> records;
        const bool ok = run([&] {
            const QByteArray sql = QByteArray("SELECT ") + kColumns + " FROM activity ORDER BY id DESC";
            Statement rows(m_db, sql.constData());
            if (!rows.ok())
                return rows.rc();
            while (rows.step() == SQLITE_ROW)
                records.append(recordFrom(rows));
            return rows.rc() == SQLITE_DONE ? SQLITE_OK : rows.rc();
        });
        // An empty list means an empty table and nullopt a failed read, so the export does not
        // write a file for a read that failed.
        return ok ? std::optional(records) : std::nullopt;
    }

    void clear()
    {
        run([&] { return exec("DELETE FROM activity"); });
    }

    void report(const QString& error) { m_report(error); }

private:
    // SQLITE_OK, or the code of the step that failed (with its words in `error`).
    int tryOpen(const QString& file, QString* error)
    {
        const QByteArray name = QFile::encodeName(file);
        int rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = exec("PRAGMA busy_timeout = 2000");
        if (rc == SQLITE_OK)
            rc = check();
        if (rc == SQLITE_OK)
            rc = exec("PRAGMA journal_mode = WAL");
        if (rc == SQLITE_OK)
            rc = exec(kSchema);
        if (rc == SQLITE_OK)
            rc = exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData());
        if (rc == SQLITE_OK)
            return rc;
        *error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        return rc;
    }

    // SQLITE_OK for a database that reads whole (or is new); an error code otherwise.
    int check()
    {
        Statement s(m_db, "PRAGMA quick_check");
        if (!s.ok())
            return s.rc();
        if (s.step() != SQLITE_ROW)
            return s.rc() == SQLITE_DONE ? SQLITE_OK : s.rc();
        return s.text(0) == QLatin1String("ok") ? SQLITE_OK : SQLITE_CORRUPT;
    }

    // The database could not be read: it moves aside and a fresh one starts (in memory when even
    // that fails, so the node runs on and records what it can).
    void setAside(const QString& error)
    {
        close();
        const QString aside = m_path + QStringLiteral(".corrupt-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const bool moved = !QFileInfo::exists(m_path) || QFile::rename(m_path, aside);
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
        QString freshError;
        if (moved && tryOpen(m_path, &freshError) == SQLITE_OK) {
            report(QStringLiteral("The activity database %1 could not be read (%2); it was set aside as %3 and a fresh one started")
                       .arg(m_path, error, QFileInfo(aside).fileName()));
            return;
        }
        tryOpen(QStringLiteral(":memory:"), &freshError);
        report(QStringLiteral("The activity database %1 could not be read or replaced (%2); activity is kept in memory until the app ends")
                   .arg(m_path, moved ? freshError : error));
    }

    // Runs `work` (which answers an SQLite code); a corrupt database is set aside, and the work
    // tried once more on the fresh one. False when the work failed.
    template <typename Work>
    bool run(Work&& work)
    {
        // There is no connection only when even the in-memory database could not be opened; work
        // is then skipped without another report.
        if (!m_db)
            return false;
        int rc = work();
        if (corruption(rc)) {
            setAside(QString::fromUtf8(sqlite3_errstr(rc)));
            // The work runs a second time against an empty database, so an insert is kept there,
            // while an update finds no row to change. A second corruption is reported, not
            // retried.
            if (m_db)
                rc = work();
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE)
            return true;
        report(QStringLiteral("The activity database: %1").arg(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))));
        return false;
    }

    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // The newest maxRows rows, none older than maxAgeDays before `nowMs`.
    int prune(qint64 nowMs)
    {
        // The row limit is a range of ids, not a count: with a highest id of 1200 and maxRows
        // 1000, ids up to 200 go. Gaps in the ids therefore leave fewer rows than maxRows. The age
        // is measured from the start time of the row just inserted, not from the clock.
        Statement s(m_db, "DELETE FROM activity WHERE started_at < ? OR id <= (SELECT max(id) FROM activity) - ?");
        if (!s.ok())
            return s.rc();
        s.bind(1, nowMs - m_bounds.maxAgeDays * 24 * 3600 * 1000).bind(2, static_cast<qint64>(m_bounds.maxRows));
        return s.step() == SQLITE_DONE ? SQLITE_OK : s.rc();
    }

    void close()
    {
        if (m_db)
            sqlite3_close(m_db);
        // Reset so that run() sees there is no connection and a second close() does nothing.
        m_db = nullptr;
    }

    QString m_path;
    Bounds m_bounds;
    Report m_report;
    sqlite3* m_db = nullptr;
};

ActivityLog::ActivityLog(QString path, QObject* parent)
    : ActivityLog(std::move(path), Bounds{}, parent)
{
}

ActivityLog::ActivityLog(QString path, const Bounds& bounds, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("activity log"));
    // Work invoked on m_context runs on the thread that object lives in, which makes it the
    // address for everything posted to the log's thread.
    m_context->moveToThread(m_thread);
    // Errors are logged on this object's thread: the logger is not for other threads.
    m_store = new Store(m_path, bounds, [this](const QString& error) {
        QMetaObject::invokeMethod(this, [error] { Log::error(error); }, Qt::QueuedConnection);
    });
    m_thread->start();
    // Posted first, so the database is open before any other work reaches it, and the constructor
    // does not wait for the disk.
    post([store = m_store] { store->open(); });
}

ActivityLog::~ActivityLog()
{
    // The order matters: queued work holds a plain pointer to the store, so it is run to its end
    // and the thread stopped before anything is deleted. The store closes its database from this
    // thread, which is fine once the other has finished.
    flush();
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
    delete m_store;
}

template <typename Work>
void ActivityLog::post(Work&& work)
{
    // The log's thread runs the work, in the order it was posted.
    QMetaObject::invokeMethod(m_context, std::forward<Work>(work), Qt::QueuedConnection);
}

void ActivityLog::jobStarted(const ScrapJob& job)
{
    const QUrl url(job.url);
    ActivityRecord record;
    record.jobId = job.jobId;
    record.startedAt = job.receivedAt.toUTC();
    record.kind = activityKind(job.type);
    // Only the host and path are kept; the query and fragment of the address are not recorded.
    record.host = url.host();
    record.path = url.path();
    post([store = m_store, record] { store->insert(record); });
    // The signal is queued after the insert was posted. It may arrive before the row is written,
    // but a page() call made in response is posted behind the insert and so includes the row.
    QMetaObject::invokeMethod(this, &ActivityLog::changed, Qt::QueuedConnection);
}

void ActivityLog::jobEnded(const QString& jobId, ActivityOutcome outcome, const QDateTime& endedAt, std::optional<int> records, const QString& reason)
{
    post([store = m_store, jobId, outcome, endedMs = endedAt.toMSecsSinceEpoch(), records, reason] { store->end(jobId, outcome, endedMs, records, reason); });
    QMetaObject::invokeMethod(this, &ActivityLog::changed, Qt::QueuedConnection);
}

void ActivityLog::jobDeclined(const ScrapJob& job, ActivityOutcome outcome, const QString& reason)
{
    // The row is inserted as a normal start and then ended at the same instant, so a declined job
    // has a duration of 0 and no record count.
    jobStarted(job);
    jobEnded(job.jobId, outcome, job.receivedAt, std::nullopt, reason);
}

void ActivityLog::rewardCredited(const QString& jobId, double reward)
{
    // NaN and infinity are dropped here, without a signal; SQLite would store NaN as NULL and wipe
    // a reward already set.
    if (!std::isfinite(reward))
        return;
    post([store = m_store, jobId, reward] { store->reward(jobId, reward); });
    QMetaObject::invokeMethod(this, &ActivityLog::changed, Qt::QueuedConnection);
}

// Runs `work` with the store on the log's thread and gives its result as a future. It waits its
// turn behind everything posted earlier, so a read reflects the changes made before it.
template <typename Work>
auto ActivityLog::ask(Work work) -> QFuture<std::invoke_result_t<Work, Store&>>
{
    using Result = std::invoke_result_t<Work, Store&>;
    // QPromise can only be moved; the shared pointer lets the posted lambda be copied and keeps
    // the promise alive until the work has run.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    post([store = m_store, promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work(*store);
        } else {
            promise->addResult(work(*store));
        }
        promise->finish();
    });
    return future;
}

// Each answer is held in a local before it is awaited: GCC 12 destroys a temporary awaited inside a
// coroutine too early.
QCoro::Task<ActivitySlice> ActivityLog::page(int page, int limit)
{
    QFuture<ActivitySlice> answer = ask([page, limit](Store& store) { return store.page(page, limit); });
    co_return co_await answer;
}

QCoro::Task<bool> ActivityLog::exportCsv(QString file)
{
    // Reading, formatting and writing all happen on the log's thread, so a large export does not
    // hold up the caller, though later log work waits behind it.
    QFuture<bool> answer = ask([file](Store& store) {
        const std::optional<QList<ActivityRecord>> records = store.all();
        if (!records)
            return false;
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure on the way leaves an existing file as it was. An empty table still gives a file
        // with the header line.
        QSaveFile out(file);
        const bool ok = out.open(QIODevice::WriteOnly) && out.write(csv(*records)) >= 0 && out.commit();
        if (!ok)
            store.report(QStringLiteral("The activity could not be exported to %1: %2").arg(file, out.errorString()));
        return ok;
    });
    co_return co_await answer;
}

QCoro::Task<> ActivityLog::clear()
{
    QFuture<void> answer = ask([](Store& store) { store.clear(); });
    // Waits for the delete to have run before listeners are told to read again.
    co_await answer;
    emit changed();
}

void ActivityLog::flush()
{
    // An empty call that blocks until the log's thread reaches it, by which time all work posted
    // earlier has run. Without the running check it would wait forever on a stopped thread, and
    // calling flush() from the log's own thread would deadlock.
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace qn
