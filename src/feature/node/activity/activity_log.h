#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace qn {

struct ScrapJob;

// How a job ended, as the activity page says it.
enum class ActivityOutcome {
    running,   // not ended yet (or the app ended while it ran)
    sent,      // its records went to the backend
    waiting,   // its records wait for the job channel to come back
    failed,    // the page or the script failed, or the page gave nothing
    refused,   // the address policy refused its address
    loginWall, // X showed its login wall
    unknownLayout, // the page showed neither of X's markups: nothing on it could be read
    stopped,   // the node was switched off while it ran
    paused,    // declined: the node was paused by one of the user's limits
    declined,  // declined: too many jobs at once (a backend that floods the node)
    lost,      // its records waited for a channel that did not come back
};

[[nodiscard]] QString outcomeKey(ActivityOutcome outcome);
[[nodiscard]] std::optional<ActivityOutcome> outcomeFromKey(const QString& key);

// One job as the node ran it: what it read, how long it took, what it sent and what it earned.
struct ActivityRecord {
    qint64 id = 0;
    QString jobId;
    QDateTime startedAt; // UTC
    QString kind;        // "profile", "post", "follow list", "page"
    QString host;
    QString path; // without query or fragment
    std::optional<qint64> durationMs;
    std::optional<int> records;
    ActivityOutcome outcome = ActivityOutcome::running;
    QString reason;
    std::optional<double> reward;

    bool operator==(const ActivityRecord&) const = default;
};

// One page of the records, newest first.
struct ActivitySlice {
    QList<ActivityRecord> rows;
    int currentPage = 1;
    int totalPages = 1;
    int itemsPerPage = 30;
    qint64 totalRows = 0;

    bool operator==(const ActivitySlice&) const = default;
};

// The kind of a job's type, as the activity page names it.
[[nodiscard]] QString activityKind(const QString& jobType);

// How much the activity database keeps.
struct ActivityBounds {
    int maxRows = 10000;
    qint64 maxAgeDays = 30;
};

// What the node did with the user's account and connection, kept in a small SQLite database in the
// app's data folder. Writes go to a thread of their own and never wait on the caller's thread; reads
// are answered from that thread too, in order after every write asked for before them.
//
// The database is bounded (the newest `maxRows` rows, none older than `maxAge`). A database that
// cannot be read is set aside beside itself ("<name>.corrupt-<time>") with one error line, and a
// fresh one is started.
class ActivityLog final : public QObject {
    Q_OBJECT
signals:
    // A record was added or changed (emitted on the owner's thread).
    void changed();

public:
    using Bounds = ActivityBounds;

    explicit ActivityLog(QString path, QObject* parent = nullptr);
    ActivityLog(QString path, const Bounds& bounds, QObject* parent = nullptr);
    // Finishes every write asked for, then closes the database.
    ~ActivityLog() override;

    [[nodiscard]] QString path() const { return m_path; }

    void jobStarted(const ScrapJob& job);
    // The latest record of `jobId` ends; `endedAt` gives its duration.
    void jobEnded(const QString& jobId, ActivityOutcome outcome, const QDateTime& endedAt, std::optional<int> records = std::nullopt,
                  const QString& reason = {});
    // A job that was declined without running (the node is paused): one record, already ended.
    void jobDeclined(const ScrapJob& job, ActivityOutcome outcome, const QString& reason);
    // The backend credited the job's reward.
    void rewardCredited(const QString& jobId, double reward);

    // `page` (from 1) of `limit` rows; a page beyond the last gives the last.
    QCoro::Task<ActivitySlice> page(int page, int limit);
    // Writes every record, newest first, as CSV to `file`; false (and one error line) when it cannot.
    QCoro::Task<bool> exportCsv(QString file);
    QCoro::Task<> clear();
    // Waits until every write asked for so far is done (tests, shutdown).
    void flush();

    // The CSV text of `records` (with its header line). Text cells that a spreadsheet would take
    // for a formula are written with a leading apostrophe.
    [[nodiscard]] static QByteArray csv(const QList<ActivityRecord>& records);

    class Store; // lives on the log's thread

private:
    template <typename Work>
    void post(Work&& work);
    // Runs `work` (given the store) on the log's thread, after every write asked for before it.
    template <typename Work>
    auto ask(Work work) -> QFuture<std::invoke_result_t<Work, Store&>>;

    QString m_path;
    QThread* m_thread;
    QObject* m_context; // lives on m_thread
    Store* m_store;
};

} // namespace qn
