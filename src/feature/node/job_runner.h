#pragma once

#include "core/async/clock.h"
#include "feature/node/job_outcome.h"
#include "feature/node/job_table.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qn {

class ActivityLog;
class EmbeddedWebView;
class JobChannel;
class ScrapService;
enum class ActivityOutcome;

// The node's jobs: each job message becomes one task that awaits the job from its table entry to
// its result frame (`co_await scraper.run(job)` in the middle); results wait for a registered
// channel, and a job leaves the table when the backend confirms it. The channel carries the frames;
// the job table, the results that wait and X's session lapse are kept here.
class JobRunner final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // What a completed job refreshes (the user data, whose balance the reward raised), awaited
    // before the completion is checked.
    using Refresh = std::function<QCoro::Task<>()>;

    JobRunner(ScrapService& scraper, JobChannel& channel, Refresh refreshAfterReward);

    // At most this many jobs run (or wait for a window) at once: a job beyond them is declined,
    // recorded as such, and nothing is sent for it. A backend that floods the node meets this.
    static constexpr int kMostJobsAtOnce = 64;
    // A job with its result that the backend never confirms (its "JobComplete" lost, or without a
    // floating-point reward) leaves the table after this.
    static constexpr std::chrono::minutes kConfirmationWait{60};
    static constexpr const char* kTooManyJobsReason = QT_TRANSLATE_NOOP("Reasons", "too many jobs at once");
    // Jobs that run now (or wait for a window).
    [[nodiscard]] int jobsRunning() const { return m_running; }

    // The job a "TWITTER_SCRAPE" message describes, received at `receivedAt`. Throws on wrong types.
    [[nodiscard]] static ScrapJob jobFromMessage(const Json& message, const QDateTime& receivedAt);
    // "{key: value, ...}" with texts unquoted, as the logs write messages.
    [[nodiscard]] static QString mapText(const Json& value);

    // A switch of the node: every job of the last one ends (as stopped), the results that wait are
    // lost (`why`), the table is emptied. `webView`: the embedded web view whose cache each job
    // clears first (none while the node is off).
    void restart(const QString& why, std::shared_ptr<EmbeddedWebView> webView);
    // Sign-out: as a switch off, and X's session no longer lapsed (the next account has its own).
    void signOut(const QString& why);

    // A "TWITTER_SCRAPE" message: the job built, declined while the node is paused, otherwise run
    // to its end. Throws (before anything is logged for a wrong count) on wrong types.
    QCoro::Task<> handleJobMessage(Json message);
    // One job: the cache cleared, the job in the table, its window run, its result sent or its
    // failure recorded; completes when all that is done. A job of an earlier switch than `turn`
    // (one that Off or a sign-out ended meanwhile) does not begin.
    QCoro::Task<> startScraping(ScrapJob job) { return startScraping(std::move(job), m_turn); }
    QCoro::Task<> startScraping(ScrapJob job, quint64 turn);
    // A "JobComplete" message: logged, the user data refreshed, and the job confirmed. Throws on
    // a reward that is not a floating-point number or a job id that is not a text.
    QCoro::Task<> handleJobComplete(Json message);
    // A job's result: sent over a registered channel, or kept until the next registration.
    QCoro::Task<> sendScrapResult(QString data, QString jobId);
    // A confirmed job with a result leaves the table.
    QCoro::Task<> updateUserBalance(QString jobId);
    // A job that ended without a result (the scraper has said why) leaves the table. One that met
    // X's login wall marks the X session as lapsed (the screens tell the user once).
    QCoro::Task<> jobFailed(QString jobId, JobFailure kind, QString reason);
    // The user signed in to X again (in the X login sheet): the session is no longer lapsed.
    void xSessionRenewed();
    // The channel registered again: the results that waited go out under the new client id.
    void sendWaitingResults();

    void setActivityLog(std::shared_ptr<ActivityLog> log) { m_activity = std::move(log); }

    [[nodiscard]] const JobTable& jobs() const { return m_jobs; }
    [[nodiscard]] bool xSessionLapsed() const { return m_xSessionLapsed; }
    [[nodiscard]] int resultsWaiting() const { return static_cast<int>(m_outbox.size()); }
    [[nodiscard]] const std::shared_ptr<EmbeddedWebView>& webView() const { return m_webView; }

signals:
    // The table changed, X's session lapsed or came back, or a result was handled.
    void changed();
    // The table's entry of one job changed (added, given its result, removed); the whole table was
    // emptied. What follows the jobs one by one follows these, without walking the table.
    void jobChanged(const QString& jobId);
    void jobsCleared();
    // A job began to run; it ended (an outcome of `waiting` is followed by another); it was
    // declined without running.
    void jobStarted(const qn::ScrapJob& job);
    void jobEnded(const QString& jobId, qn::ActivityOutcome outcome, const QString& reason);
    void jobDeclined(const qn::ScrapJob& job, qn::ActivityOutcome outcome, const QString& reason);

private:
    // Changes the table's entry of `jobId`; the node's state follows (and, like any change of it,
    // drops a pending notice).
    template <typename Change>
    void updateJob(const QString& jobId, Change&& change)
    {
        if (std::forward<Change>(change)(m_jobs))
            emit jobChanged(jobId);
        emit changed();
    }
    void dropWaitingResults(const QString& why);
    [[nodiscard]] QString resultFrame(const QString& jobId, Json payload) const;
    void recordEnd(const QString& jobId, ActivityOutcome outcome, std::optional<int> records = std::nullopt, const QString& reason = {});

    struct WaitingResult {
        QString jobId;
        Json payload;
        int records = 0;
    };

    // A job's place among those at once, from its frame to its end.
    class Place {
    public:
        Place(JobRunner& runner, QString id);
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        JobRunner& m_runner;
        QString m_id;
    };

    // Confirmations that did not come: the jobs whose results were taken before `kConfirmationWait`
    // ago leave the table.
    void dropUnconfirmed();

    ScrapService& m_scraper;
    JobChannel& m_channel;
    Refresh m_refreshAfterReward;
    JobTable m_jobs;
    QList<WaitingResult> m_outbox;
    std::shared_ptr<EmbeddedWebView> m_webView;
    std::shared_ptr<ActivityLog> m_activity;
    bool m_xSessionLapsed = false;
    int m_running = 0;
    QSet<QString> m_idsRunning; // the ids of the jobs that hold a place
    quint64 m_turn = 0;         // the switch: every restart (Off, sign-out) turns it
    TimerHandle m_confirmationSweep;
};

} // namespace qn
