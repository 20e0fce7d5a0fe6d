#include "feature/node/job_runner.h"

#include "core/async/clock.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/network/json_reader.h"
#include "core/platform/embedded_web_view.h"
#include "core/stack_trace.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/job_channel.h"
#include "feature/node/job_kinds.h"
#include "feature/node/scrap_service.h"

#include <QStringList>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qn {

namespace {

using Json = nlohmann::ordered_json;

// A JSON array whose elements are all objects, or an exception.
Json arrayOfObjects(const QString& data)
{
    const QByteArray utf8 = data.toUtf8();
    Json list = Json::parse(utf8.constBegin(), utf8.constEnd());
    if (!list.is_array())
        throw std::invalid_argument("result is not a JSON array");
    for (const auto& element : list)
        if (!element.is_object())
            throw std::invalid_argument("result holds an element that is not an object");
    return list;
}

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
// The job's fields are ints, and the page's timers take at most 2^31 - 1 ms.
constexpr qint64 kJobFieldMax = std::numeric_limits<int>::max();

// A JSON integer as a 64-bit value, saturated at the ends of that range; none for anything else. The
// JSON parser keeps an integer literal too long for 64 bits as a floating-point number, so a whole
// number beyond the 64-bit range counts as such a literal.
std::optional<qint64> saturatedInteger(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() > static_cast<std::uint64_t>(kInt64Max) ? kInt64Max : value.get<qint64>();
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == std::trunc(d) && std::fabs(d) >= 9223372036854775808.0)
            return d > 0 ? kInt64Max : std::numeric_limits<qint64>::min();
    }
    return std::nullopt;
}

// "post_count" or "replies_count": an integer (saturated), none when absent or null; any other type throws.
std::optional<qint64> countOf(const Json& message, const char* key)
{
    if (message.is_object()) {
        const auto it = message.find(key);
        if (it != message.end())
            if (const std::optional<qint64> value = saturatedInteger(*it))
                return value;
    }
    return json::optionalInteger(message, key);
}

// `value` (at least 1) as a job field; a larger value than a job field holds becomes the largest, with a notice.
int jobField(qint64 value, const char* what)
{
    if (value <= kJobFieldMax)
        return static_cast<int>(value);
    Log::warning(QStringLiteral("Job field %1 = %2 is beyond %3; %3 is used").arg(QLatin1String(what)).arg(value).arg(kJobFieldMax));
    return static_cast<int>(kJobFieldMax);
}

// How many records a result holds: the elements of a JSON array, else one.
int recordCount(const QString& data)
{
    const QByteArray utf8 = data.toUtf8();
    const Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    return parsed.is_array() ? static_cast<int>(parsed.size()) : 1;
}

} // namespace

namespace {

// A post job's records as its result frame carries them: the post (the first record whose
// "tweetId" is the last segment of the job's address; an empty object when none is) and the
// other records as its replies, in their order, cut to the job's limit.
struct PostAndReplies {
    nlohmann::ordered_json payload;
    int replies = 0;
    bool hasPost = false;
};

PostAndReplies postAndReplies(const nlohmann::ordered_json& list, const ScrapJob& job)
{
    const QString path = QUrl(job.url).path();
    if (path.isEmpty())
        throw std::invalid_argument("the job's address has no path: " + job.url.toStdString());
    const std::string target = path.section(QLatin1Char('/'), -1).toStdString();
    std::optional<size_t> postIndex;
    for (size_t i = 0; i < list.size() && !postIndex; ++i) {
        const auto id = list[i].find("tweetId");
        if (id != list[i].end() && ((id->is_string() && id->get<std::string>() == target) || (!id->is_string() && id->dump() == target)))
            postIndex = i;
    }
    nlohmann::ordered_json replies = nlohmann::ordered_json::array();
    for (size_t i = 0; i < list.size() && static_cast<int>(replies.size()) < job.limit; ++i)
        if (!postIndex || i != *postIndex)
            replies.push_back(list[i]);
    PostAndReplies out;
    out.replies = static_cast<int>(replies.size());
    out.hasPost = postIndex.has_value();
    out.payload = nlohmann::ordered_json::object();
    out.payload["post"] = postIndex ? list[*postIndex] : nlohmann::ordered_json::object();
    out.payload["reply"] = std::move(replies);
    return out;
}

// Every kind's count field is read, whatever the job's kind: a count of the wrong type fails the message.
void checkCounts(const nlohmann::ordered_json& message)
{
    for (const JobKind& kind : jobKinds())
        if (kind.limitField)
            (void)countOf(message, kind.limitField);
}

} // namespace

JobRunner::JobRunner(ScrapService& scraper, JobChannel& channel, Refresh refreshAfterReward)
    : m_scraper(scraper)
    , m_channel(channel)
    , m_refreshAfterReward(std::move(refreshAfterReward))
    , m_confirmationSweep(Clock::current().periodic(std::chrono::minutes(1), [this] { dropUnconfirmed(); }))
{
}

JobRunner::Place::Place(JobRunner& runner, QString id)
    : m_runner(runner)
    , m_id(std::move(id))
{
    ++m_runner.m_running;
    if (!m_id.isEmpty())
        m_runner.m_idsRunning.insert(m_id);
}

JobRunner::Place::~Place()
{
    --m_runner.m_running;
    if (!m_id.isEmpty())
        m_runner.m_idsRunning.remove(m_id);
}

void JobRunner::dropUnconfirmed()
{
    const QDateTime before = Clock::current().now().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(kConfirmationWait).count());
    QStringList expired;
    for (const ScrapJob& job : m_jobs)
        if (job.resultAt && *job.resultAt <= before)
            expired << job.jobId;
    if (expired.isEmpty())
        return;
    for (const QString& jobId : std::as_const(expired))
        Log::warning(QStringLiteral("Job %1 leaves the table: its result was taken %2 minutes ago and the backend has not confirmed it")
                         .arg(jobId)
                         .arg(kConfirmationWait.count()));
    for (const QString& jobId : std::as_const(expired))
        updateJob(jobId, [&](JobTable& jobs) { return jobs.remove(jobId); });
}

QString JobRunner::mapText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_object()) {
        QStringList entries;
        for (const auto& [key, item] : value.items())
            entries << QString::fromStdString(key) + QStringLiteral(": ") + mapText(item);
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList items;
        for (const auto& item : value)
            items << mapText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QString::fromStdString(value.dump());
}

ScrapJob JobRunner::jobFromMessage(const Json& message, const QDateTime& receivedAt)
{
    const auto typeIt = message.find("type");
    const bool typeIsText = typeIt != message.end() && typeIt->is_string();
    // The type in a local of its own: GCC 14 takes a reference from a call given a temporary for a
    // dangling one (the kinds are a table that lives as long as the program).
    const QString type = typeIsText ? QString::fromStdString(typeIt->get<std::string>()) : QString();
    const JobKind& kind = jobKindOf(type);
    int limit = 20;
    for (const JobKind& each : jobKinds()) {
        if (!each.limitField)
            continue;
        const std::optional<qint64> count = countOf(message, each.limitField);
        if (&each == &kind && count && *count >= 1)
            limit = jobField(*count, each.limitField);
    }

    ScrapJob job;
    job.type = json::text(message, "type");
    job.url = json::text(message, "url");
    job.jobId = json::text(message, "job_id");
    job.receivedAt = receivedAt;
    job.limit = limit;
    const auto pause = message.find("scrollPauseTime");
    const std::optional<qint64> pauseMs = pause == message.end() ? std::nullopt : saturatedInteger(*pause);
    job.scrollPauseTime = pauseMs && *pauseMs >= 1000 ? jobField(*pauseMs, "scrollPauseTime") : 1000;
    // In floating point: a limit and a pause up to 2^31 - 1 give at most about 1.2e15 seconds, held exactly.
    const double wait = std::ceil(job.limit / 4.0 * job.scrollPauseTime / 1000.0) + 3;
    job.baseWaitSeconds = jobField(static_cast<qint64>(wait), "baseWaitSeconds");
    return job;
}

void JobRunner::restart(const QString& why, std::shared_ptr<EmbeddedWebView> webView)
{
    ++m_turn; // a frame read before now starts no job
    m_scraper.stopAll();
    dropWaitingResults(why);
    m_webView = std::move(webView);
    if (!std::exchange(m_jobs, {}).isEmpty()) {
        emit jobsCleared();
        emit changed();
    }
}

void JobRunner::signOut(const QString& why)
{
    restart(why, nullptr);
    m_xSessionLapsed = false;
    emit changed();
}

QCoro::Task<> JobRunner::handleJobMessage(Json message)
{
    // Counts are checked before anything is logged; type, url and job id after.
    checkCounts(message);
    const quint64 turn = m_turn;
    // A job holds its place among those at once from the moment its frame is read, before any wait:
    // a flood of frames read in one turn meets the bound, and the same id twice is seen as such.
    const auto idIt = message.find("job_id");
    const QString id = idIt != message.end() && idIt->is_string() ? QString::fromStdString(idIt->get<std::string>()) : QString();
    const bool duplicate = !id.isEmpty() && m_idsRunning.contains(id);
    const bool tooMany = !duplicate && m_running >= kMostJobsAtOnce;
    std::optional<Place> place;
    if (!duplicate && !tooMany)
        place.emplace(*this, id);
    co_await FileLogger::logScrap(QStringLiteral("Received TWITTER_SCRAPE job: ") + mapText(message));
    const ScrapJob job = jobFromMessage(message, Clock::current().now());
    if (duplicate) {
        // The same job again while it runs: it is not run twice (nor recorded again: its record is
        // the running one's).
        co_await FileLogger::logScrap(QStringLiteral("Job %1 declined: a job with this id runs already").arg(job.jobId), QStringLiteral("WARNING"));
        Log::warning(QStringLiteral("A job with an id that runs already was declined: ") + job.jobId);
        co_return;
    }
    if (tooMany) {
        const QString reason = QString::fromLatin1(kTooManyJobsReason);
        co_await FileLogger::logScrap(QStringLiteral("Job %1 declined: %2 (%3 run or wait)").arg(job.jobId, reason).arg(kMostJobsAtOnce), QStringLiteral("WARNING"));
        if (m_activity)
            m_activity->jobDeclined(job, ActivityOutcome::declined, reason);
        emit jobDeclined(job, ActivityOutcome::declined, reason);
        co_return;
    }
    if (turn != m_turn) {
        // Switched (or signed out) while the frame was logged: its job belongs to a node that is off.
        co_await FileLogger::logScrap(QStringLiteral("Job %1 not started: the node was switched since its frame came").arg(job.jobId), QStringLiteral("WARNING"));
        co_return;
    }
    if (const std::optional<QString> paused = m_channel.pausedReason()) {
        // Declined the way a failed job ends: nothing is sent, and the job is not kept.
        co_await FileLogger::logScrap(QStringLiteral("Job %1 declined: the node is paused (%2)").arg(job.jobId, *paused), QStringLiteral("WARNING"));
        if (m_activity)
            m_activity->jobDeclined(job, ActivityOutcome::paused, *paused);
        emit jobDeclined(job, ActivityOutcome::paused, *paused);
        co_return;
    }
    co_await startScraping(job, turn);
}

QCoro::Task<> JobRunner::startScraping(ScrapJob job, quint64 turn)
{
    if (m_webView)
        co_await m_webView->clearCache();
    if (turn != m_turn)
        co_return; // switched while the cache was cleared: the job never began
    updateJob(job.jobId, [&](JobTable& jobs) { return jobs.insert(job); });
    if (m_activity)
        m_activity->jobStarted(job);
    emit jobStarted(job);
    co_await FileLogger::logScrap(QStringLiteral("Start Scrapping: ID: %1, Type: %2, URL: %3, Limit: %4").arg(job.jobId, job.type, job.url).arg(job.limit));
    // Switched while its start was logged: the job ends as stopped, without a window.
    JobOutcome outcome = stoppedOutcome();
    if (turn == m_turn)
        outcome = co_await m_scraper.run(job);
    if (outcome)
        co_await sendScrapResult(outcome->text, job.jobId);
    else
        co_await jobFailed(job.jobId, outcome.error().kind, outcome.error().reason);
}

QCoro::Task<> JobRunner::handleJobComplete(Json message)
{
    const auto jobIdIt = message.find("jobId");
    const auto rewardIt = message.find("reward");
    // Built before the co_await: GCC 12 mishandles conditional temporaries inside co_await expressions.
    const QString jobIdText = jobIdIt == message.end() ? QStringLiteral("null") : mapText(*jobIdIt);
    const QString rewardText = rewardIt == message.end() ? QStringLiteral("null") : mapText(*rewardIt);
    co_await FileLogger::logScrap(QStringLiteral("JobComplete: ") + jobIdText + QStringLiteral(" with reward ") + rewardText);
    if (m_refreshAfterReward)
        co_await m_refreshAfterReward();
    if (rewardIt == message.end() || !rewardIt->is_number_float())
        throw std::invalid_argument("type error: \"reward\" is not a floating-point number");
    const QString jobId = json::text(message, "jobId");
    if (m_activity)
        m_activity->rewardCredited(jobId, rewardIt->get<double>());
    co_await updateUserBalance(jobId);
}

QCoro::Task<> JobRunner::jobFailed(QString jobId, JobFailure kind, QString reason)
{
    // A job stopped by a switch has left the table already; nothing more to say.
    const ScrapJob* job = m_jobs.find(jobId);
    if (kind == JobFailure::stopped)
        recordEnd(jobId, ActivityOutcome::stopped);
    if (kind == JobFailure::stopped || !job || job->resultAt)
        co_return;
    const ActivityOutcome outcome = kind == JobFailure::refused ? ActivityOutcome::refused
        : kind == JobFailure::loginWall                        ? ActivityOutcome::loginWall
        : kind == JobFailure::unknownLayout                    ? ActivityOutcome::unknownLayout
                                                               : ActivityOutcome::failed;
    recordEnd(jobId, outcome, std::nullopt, reason);
    // The scraper has logged what went wrong; the job holds nothing more and leaves the table.
    const QString what = kind == JobFailure::refused ? QStringLiteral("refused") : QStringLiteral("failed");
    co_await FileLogger::logScrap(QStringLiteral("Job %1 %2 without a result: %3").arg(jobId, what, reason), QStringLiteral("WARNING"));
    updateJob(jobId, [&](JobTable& jobs) {
        const ScrapJob* current = jobs.find(jobId);
        return current && !current->resultAt && jobs.remove(jobId);
    });
    if (kind == JobFailure::loginWall && !m_xSessionLapsed) {
        Log::warning(QStringLiteral("The X session on this computer has ended: X's pages need a new sign-in"));
        m_xSessionLapsed = true;
        emit changed();
    }
}

void JobRunner::recordEnd(const QString& jobId, ActivityOutcome outcome, std::optional<int> records, const QString& reason)
{
    if (m_activity)
        m_activity->jobEnded(jobId, outcome, Clock::current().now(), records, reason);
    emit jobEnded(jobId, outcome, reason);
}

void JobRunner::xSessionRenewed()
{
    if (m_xSessionLapsed) {
        Log::info(QStringLiteral("Signed in to X again"));
        m_xSessionLapsed = false;
        emit changed();
    }
}

QString JobRunner::resultFrame(const QString& jobId, Json payload) const
{
    // A page's result can be megabytes: the payload moves into the frame, and the frame's JSON
    // text is let go once it is a QString, before the channel makes its own copy.
    Json result = Json::object();
    result["data"] = std::move(payload);
    result["text"] = "TWITTER_SCRAPE_RESULT";
    result["client_id"] = m_channel.wsClientId().value_or(QStringLiteral("null")).toStdString();
    result["job_id"] = jobId.toStdString();
    result["user_principal_id"] = m_channel.principalId().toStdString();
    return QString::fromStdString(result.dump());
}

void JobRunner::sendWaitingResults()
{
    if (m_outbox.isEmpty() || !m_channel.registered())
        return;
    const QList<WaitingResult> waiting = std::exchange(m_outbox, {});
    for (const WaitingResult& result : waiting) {
        if (!m_jobs.contains(result.jobId))
            continue;
        m_channel.send(resultFrame(result.jobId, result.payload));
        Log::info(QStringLiteral("sendScrapResult: the result of jobId: %1 was sent after the channel came back").arg(result.jobId));
        recordEnd(result.jobId, ActivityOutcome::sent, result.records);
        updateJob(result.jobId, [&](JobTable& jobs) {
            const ScrapJob* current = jobs.find(result.jobId);
            return current && jobs.insert(current->copyWith(std::nullopt, true));
        });
    }
}

void JobRunner::dropWaitingResults(const QString& why)
{
    for (const WaitingResult& result : std::exchange(m_outbox, {})) {
        Log::warning(QStringLiteral("The result of jobId: %1 is lost: %2 before it could be sent").arg(result.jobId, why));
        recordEnd(result.jobId, ActivityOutcome::lost, result.records, why);
    }
}

QCoro::Task<> JobRunner::sendScrapResult(QString data, QString jobId)
{
    std::optional<CaughtError> caught;
    bool sent = false;
    try {
        const bool invalid = data.isEmpty() || data == QStringLiteral("null") || data == QStringLiteral("[]");
        if (invalid) {
            Log::error(QStringLiteral("sendScrapResult: Invalid data ") + data);
            co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: Invalid data for jobId: %1, data: %2").arg(jobId, data), QStringLiteral("WARNING"));
            data = QStringLiteral("[]");
        } else {
            co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: Valid data for jobId: ") + jobId);
        }
        const ScrapJob* found = m_jobs.find(jobId);
        if (found) {
            const ScrapJob job = *found;
            const JobKind& kind = jobKindOf(job.type);
            // X gave a job its page: whatever ended the X session is over.
            if (!invalid && kind.readsX)
                xSessionRenewed();
            Json payload = data.toStdString();
            int records = invalid ? 0 : 1; // a page's HTML is one record
            if (!invalid && kind.shape == ResultShape::postAndReplies) {
                const PostAndReplies shaped = postAndReplies(arrayOfObjects(data), job);
                co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: Total Replies Scraped for jobId: %1 is %2").arg(jobId).arg(shaped.replies));
                payload = shaped.payload;
                records = shaped.replies + (shaped.hasPost ? 1 : 0);
            } else if (!invalid && kind.shape == ResultShape::recordList) {
                const Json list = arrayOfObjects(data);
                co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: Total Post Scraped for jobId: %1 is %2").arg(jobId).arg(list.size()));
                records = static_cast<int>(list.size());
            } else if (!invalid && kind.shape == ResultShape::anyRecords) {
                records = recordCount(data);
            }
            // Sent only over a channel that is up and registered; otherwise the result waits for
            // the next registration (and is sent then, under the new client id).
            sent = m_channel.registered();
            if (sent) {
                m_channel.send(resultFrame(jobId, std::move(payload)));
            } else {
                m_outbox.append({jobId, std::move(payload), records});
                co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: the channel is down; the result of jobId: %1 waits for the next registration").arg(jobId),
                                              QStringLiteral("WARNING"));
            }
            const qint64 elapsed = job.receivedAt.secsTo(Clock::current().now());
            const qint64 minutes = elapsed / 60;
            const qint64 seconds = elapsed % 60;
            Log::info(QStringLiteral("Scraping Time: %1 minutes %2 seconds").arg(minutes).arg(seconds));
            co_await FileLogger::logScrap(
                QStringLiteral("sendScrapResult: Scraping Time for jobId: %1 is %2 minutes %3 seconds").arg(jobId).arg(minutes).arg(seconds));
            updateJob(jobId, [&](JobTable& jobs) { // the table as it is now, after the waits above
                const ScrapJob* current = jobs.find(jobId);
                return current && jobs.insert(current->copyWith(Clock::current().now(), sent));
            });
            recordEnd(jobId, sent ? ActivityOutcome::sent : ActivityOutcome::waiting, records);
        } else {
            co_await FileLogger::logScrap(QStringLiteral("sendScrapResult: jobId: %1 is not in the table (the node was switched since); nothing is sent").arg(jobId),
                                          QStringLiteral("WARNING"));
        }
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught) {
        if (m_jobs.contains(jobId))
            recordEnd(jobId, ActivityOutcome::failed, std::nullopt, caught->text);
        co_await FileLogger::logCrash(QStringLiteral("sendScrapResult Error: ") + caught->text, caught->trace);
        Log::error(QStringLiteral("sendScrapResult Error: ") + caught->text, caught->trace);
    }
    emit changed(); // a result handled: the state's pending notice goes
}

QCoro::Task<> JobRunner::updateUserBalance(QString jobId)
{
    try {
        const ScrapJob* job = m_jobs.find(jobId);
        if (job && job->resultAt) {
            updateJob(jobId, [&](JobTable& jobs) { return jobs.remove(jobId); });
        }
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Failed to Update User Balance ") + exceptionText(e), currentStackTrace());
    }
    co_return;
}

} // namespace qn
