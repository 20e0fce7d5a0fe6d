#include "feature/node/scraper/desktop_scrap_service.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/platform/secure_key_value_store.h"
#include "core/stack_trace.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/node/job_kinds.h"
#include "feature/utils/desktop_webview_utils.h"
#include "feature/utils/scraper_utils.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace qn {

using namespace std::chrono_literals;

namespace {

const QString kJsonType = QStringLiteral("application/json");
const QString kTextType = QStringLiteral("plain/text");
const QString kWindowClosed = QStringLiteral("Scrap window closed 5s after data retrieval.");

} // namespace

void debugPrint(const QString& line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stderr);
    std::fflush(stderr);
}

DesktopScrapService::DesktopScrapService(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<WebViewWindowService> windows,
                                         AddressPolicy policy, XWeb x)
    : m_store(std::move(store))
    , m_windows(std::move(windows))
    , m_policy(std::move(policy))
    , m_x(std::move(x))
{
}

const QString& DesktopScrapService::scrapingScript()
{
    // The collectors, then what reads a post's record from either markup, then the counts.
    static const QString script = [] {
        QString text;
        for (const char* part : {"scraping_script.js", "scraping_posts.js", "scraping_counts.js"}) {
            QFile file(QStringLiteral(":/scraping/") + QLatin1String(part));
            if (!file.open(QIODevice::ReadOnly))
                throw std::logic_error("the scraping script is missing from the build");
            text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
        }
        return text;
    }();
    return script;
}

QString DesktopScrapService::buildInjection(const QString& jobId, const QString& call)
{
    // The id as a JavaScript string literal: quotes, backslashes and line breaks escaped.
    const QString idLiteral = QString::fromStdString(nlohmann::json(jobId.toStdString()).dump())
                                  .replace(QChar(0x2028), QStringLiteral("\\u2028"))
                                  .replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QStringLiteral("setTimeout(function () {\nwindow.currentJobId = ") + idLiteral + QStringLiteral(";\n") + scrapingScript()
        + QStringLiteral("\n") + call + QStringLiteral("\n}, 0);");
}

namespace {

// Thrown where a job finds that the node was switched (or its user signed out) since it began: it
// ends as stopped, and no window of it opens. Not a std::exception: no handler of a page's failures
// takes it for one.
struct JobStopped {};

} // namespace

QDateTime DesktopScrapService::deadlineOf(const ScrapJob& job)
{
    const QDateTime received = job.receivedAt.isValid() ? job.receivedAt : Clock::current().now();
    return received.addSecs(std::chrono::duration_cast<std::chrono::seconds>(kJobDeadline).count());
}

QCoro::Task<JobOutcome> DesktopScrapService::run(ScrapJob job)
{
    // The switch the job belongs to: after every wait, a job of an earlier one ends (stopAll).
    const quint64 generation = m_generation;
    const QDateTime deadline = deadlineOf(job);
    const qint64 leftMs = Clock::current().now().msecsTo(deadline);
    if (leftMs <= 0)
        co_return failedOutcome(JobFailure::failed, QString::fromLatin1(kPastDeadlineReason));
    // The polls end in time: the polling budget (up to 2^31 - 1 s as the server may ask) is cut to
    // what is left of the job's time.
    job.baseWaitSeconds = static_cast<int>(std::clamp<qint64>(job.baseWaitSeconds, 1, std::max<qint64>(1, leftMs / 1000)));
    const Admission admission = co_await takeWindow(job.jobId, deadline);
    if (admission == Admission::expired)
        co_return failedOutcome(JobFailure::failed, QString::fromLatin1(kWaitedPastDeadlineReason));
    if (admission == Admission::stopped)
        co_return stoppedOutcome(); // the node was switched while the job waited: no window of its own opened
    Visit visit;
    visit.generation = generation;
    if (generation != m_generation) {
        jobEnded();
        co_return stoppedOutcome();
    }
    // At the deadline the job's window closes, whatever the job is waiting for: its slot is free.
    bool overran = false;
    TimerHandle overrun = Clock::current().periodic(std::chrono::milliseconds(std::max<qint64>(1, Clock::current().now().msecsTo(deadline))), [&visit, &overran] {
        overran = true;
        if (visit.window)
            visit.window->close();
    });
    std::optional<JobOutcome> outcome;
    try {
        outcome = co_await runJob(std::move(job), visit);
    } catch (const JobStopped&) {
        outcome = stoppedOutcome();
    } catch (...) {
        jobEnded();
        throw;
    }
    overrun.cancel();
    if (overran) {
        Log::warning(QStringLiteral("A job ran past its deadline of %1 minutes: its window was closed").arg(kJobDeadline.count()));
        outcome = failedOutcome(JobFailure::failed, QString::fromLatin1(kPastDeadlineReason));
    }
    // The job has its outcome: a window that lingers lets go of its page now and closes later.
    if (visit.lingers && visit.window && !overran)
        closeAfterResult(visit.window);
    jobEnded();
    co_return *outcome;
}

QCoro::Task<DesktopScrapService::Admission> DesktopScrapService::takeWindow(const QString& jobId, QDateTime deadline)
{
    const auto waiter = std::make_shared<Waiter>();
    m_waiting.push_back(waiter);
    startWaiting(); // a window that fits now is the job's at once
    if (waiter->granted)
        co_return Admission::granted;
    Log::info(QStringLiteral("Job %1 waits for a window: %2 run, whose renderers hold about %3 MiB each as measured; the job windows may hold %4 MiB here")
                  .arg(jobId)
                  .arg(m_running)
                  .arg(m_budget.estimateKiB() / 1024)
                  .arg(JobWindowBudget::budgetKiB(m_readMachine()) / 1024));
    // A job that waits past its deadline leaves the queue: it would only hold up the ones after it.
    TimerHandle expiry = Clock::current().periodic(std::chrono::milliseconds(std::max<qint64>(1, Clock::current().now().msecsTo(deadline))),
                                                   [this, weak = std::weak_ptr<Waiter>(waiter)] {
                                                       const std::shared_ptr<Waiter> expired = weak.lock();
                                                       if (!expired || expired->granted)
                                                           return;
                                                       expired->expired = true;
                                                       std::erase(m_waiting, expired);
                                                       expired->wakeup.notify();
                                                   });
    co_await waiter->wakeup.wait();
    if (waiter->granted)
        co_return Admission::granted;
    if (waiter->expired)
        co_return Admission::expired;
    co_return Admission::stopped;
}

void DesktopScrapService::setWindowLimit(int windows)
{
    m_windowLimit = windows <= 0 ? kMaxWindows : std::min(windows, kMaxWindows);
    startWaiting();
}

bool DesktopScrapService::admitsAnother()
{
    qint64 measuredKiB = 0;
    int measured = 0;
    QSet<qint64> renderers; // a renderer serving two windows holds its memory once
    for (const std::weak_ptr<WebViewWindow>& open : m_open) {
        const std::shared_ptr<WebViewWindow> window = open.lock();
        const std::optional<WebViewWindow::RendererReading> reading = window ? window->rendererReading() : std::nullopt;
        if (!reading)
            continue;
        ++measured;
        if (!renderers.contains(reading->pid)) {
            renderers.insert(reading->pid);
            measuredKiB += reading->kiB;
        }
    }
    return m_budget.admits(m_running, std::max(0, m_running - measured), measuredKiB, m_windowLimit, m_readMachine());
}

void DesktopScrapService::measureWindows()
{
    for (const std::weak_ptr<WebViewWindow>& open : m_open)
        if (const std::shared_ptr<WebViewWindow> window = open.lock())
            if (const std::optional<WebViewWindow::RendererReading> reading = window->rendererReading())
                m_budget.measured(reading->kiB);
    startWaiting();
    if (m_running == 0 && m_waiting.empty())
        m_measuring.cancel();
}

void DesktopScrapService::startWaiting()
{
    if (renewalDue()) {
        const bool windowOpen = std::ranges::any_of(m_open, [](const std::weak_ptr<WebViewWindow>& w) {
            const std::shared_ptr<WebViewWindow> window = w.lock();
            return window && !window->isClosed();
        });
        if (m_running == 0 && !m_renewing && !windowOpen)
            spawn(renewProfiles());
        return;
    }
    while (!m_waiting.empty() && admitsAnother()) {
        const std::shared_ptr<Waiter> next = m_waiting.front();
        m_waiting.pop_front();
        ++m_running;
        next->granted = true;
        next->wakeup.notify();
    }
    // While windows are open or jobs wait, their renderers are measured: what fits follows them.
    if ((m_running > 0 || !m_waiting.empty()) && !m_measuring.isActive())
        m_measuring = Clock::current().periodic(kMeasureEvery, [this] { measureWindows(); });
}

void DesktopScrapService::jobEnded()
{
    --m_running;
    ++m_jobsOnProfile;
    startWaiting();
}

QCoro::Task<> DesktopScrapService::renewProfiles()
{
    m_renewing = true;
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<WebViewWindowService> windows = m_windows; // kept while it works
    const qint64 start = Clock::current().steadyMs();
    const bool renewed = co_await windows->renewProfiles();
    if (alive.expired())
        co_return;
    m_renewing = false;
    if (renewed) {
        ++m_renewals;
        Log::info(QStringLiteral("The job windows' browser profiles were started afresh after %1 jobs, in %2 ms")
                      .arg(m_jobsOnProfile)
                      .arg(Clock::current().steadyMs() - start));
    } else {
        Log::info(QStringLiteral("The job windows' browser profiles are in use elsewhere; they are started afresh after the next %1 jobs").arg(m_jobsPerProfile));
    }
    m_jobsOnProfile = 0;
    startWaiting();
}

void DesktopScrapService::stopAll()
{
    // Every job of the switch that ends: whatever it waits for now, it ends as stopped when it wakes.
    ++m_generation;
    // The jobs that wait end first: no window of theirs is to open.
    for (const std::shared_ptr<Waiter>& waiting : std::exchange(m_waiting, {}))
        waiting->wakeup.notify();
    for (const std::weak_ptr<WebViewWindow>& open : std::exchange(m_open, {}))
        if (const auto window = open.lock())
            window->close();
}

QCoro::Task<JobOutcome> DesktopScrapService::runJob(ScrapJob job, Visit& visit)
{
    const QUrl address(job.url);
    // No window where the browser's sandbox cannot run (the log says why, once).
    if (const std::optional<QString> refusal = m_windows->pagesRefused())
        co_return failedOutcome(JobFailure::refused, *refusal);
    const JobKind& kind = jobKindOf(job.type);
    // A kind that reads X reads it on X's hosts only: anywhere else, X's scraper would run on a page
    // of anybody's making, in the profile that holds the user's X session.
    std::optional<QString> refusal;
    if (kind.readsX && !m_x.isX(address))
        refusal = QString::fromLatin1(XWeb::kNotX);
    else
        refusal = co_await m_policy.checkJobAddress(address);
    if (visit.generation != m_generation)
        co_return stoppedOutcome(); // switched while the address was looked up: no window opens
    if (refusal) {
        Log::error(QStringLiteral("Job %1 refused: %2 (%3)").arg(job.jobId, AddressPolicy::forLog(address), *refusal));
        co_return failedOutcome(JobFailure::refused, *refusal);
    }
    if (!kind.runsScript())
        co_return co_await scrapHtml(std::move(job), visit);
    co_return co_await runDesktopScrap(std::move(job), kind, visit);
}

QCoro::Task<std::shared_ptr<WebViewWindow>> DesktopScrapService::openJobWindow(ScrapJob job, quint64 generation)
{
    const bool visible = co_await SecureStorage::readSwitch(*m_store, StorageKeys::isBrowserViewEnabled);
    // Switched (or signed out, which erases the X profile) while the keychain answered: no window.
    if (generation != m_generation)
        throw JobStopped{};
    // X's pages are read with the user's X session, in a window whose documents stay on X (no page
    // of another site writes into the profile that holds that session); other sites' in a window
    // that keeps nothing.
    const bool onX = m_x.isX(QUrl(job.url));
    WebViewWindowOptions options = desktopWebviewOptions(visible, onX);
    if (onX) {
        options.documentScope = [x = m_x](const QUrl& address) { return x.isX(address); };
        options.documentScopeRule = QString::fromLatin1(XWeb::kLeftX);
    }
    std::shared_ptr<WebViewWindow> window = co_await m_windows->create(std::move(options));
    if (generation != m_generation) {
        // Switched while the window was made: it goes before it loads anything.
        window->close();
        throw JobStopped{};
    }
    // What the page is refused is logged once per job for each address and rule (a page may try
    // the same thing hundreds of times), at most a few lines per job; the job goes on.
    window->setRefusalHandler([jobId = job.jobId, logged = QSet<QString>()](const QUrl& address, const QString& rule) mutable {
        constexpr qsizetype kMostLines = 10;
        const QString what = address.isEmpty() ? QString() : QStringLiteral(": ") + AddressPolicy::forLog(address);
        const QString line = QStringLiteral("Job %1: the page was refused%2 (%3)").arg(jobId, what, rule);
        if (logged.size() >= kMostLines || logged.contains(line))
            return;
        logged.insert(line);
        Log::error(line);
    });
    window->load(QUrl(job.url));
    std::erase_if(m_open, [](const std::weak_ptr<WebViewWindow>& w) { return w.expired(); });
    m_open.push_back(window);
    co_return window;
}

QCoro::Task<bool> DesktopScrapService::showsLoginWall(WebViewWindow& window)
{
    std::optional<QString> answer;
    try {
        answer = co_await window.evaluate(XWeb::probeScript());
    } catch (const std::exception&) {
        co_return false; // no page to tell: the job's other checks have their say
    }
    if (!answer || !m_x.isLoginWall(*answer))
        co_return false;
    const nlohmann::json probe = nlohmann::json::parse(answer->toStdString(), nullptr, false);
    const QUrl at(QString::fromStdString(probe.value("href", std::string())));
    Log::error(QStringLiteral("X's login wall instead of the job's page, at %1: the X session on this computer has ended").arg(AddressPolicy::forLog(at)));
    co_return true;
}

QCoro::Task<JobOutcome> DesktopScrapService::runDesktopScrap(ScrapJob job, const JobKind& kind, Visit& visit)
{
    // A kind that prepares its page injects that first, and the scraping call 3 seconds later.
    // (No conditional temporaries in a coroutine: GCC 12 mishandles them.)
    QString firstCall = kind.scrapeCallFor(job);
    if (kind.prepareCall)
        firstCall = QString::fromLatin1(kind.prepareCall);
    const QString first = buildInjection(job.jobId, firstCall);
    if (kind.prepareCall) {
        debugPrint(QStringLiteral("Starting to Scrap Post Comments"));
        debugPrint(QStringLiteral("Running Desktop Scrap"));
    }
    std::optional<CaughtError> caught;
    std::optional<JobOutcome> ended;
    bool atLoginWall = false;
    try {
        visit.window = co_await openJobWindow(job, visit.generation);
        WebViewWindow& window = *visit.window;
        if (co_await SecureStorage::readSwitch(*m_store, StorageKeys::isBrowserConsoleEnabled))
            window.openDevTools();
        co_await Clock::current().sleep(5s);
        // A document refused, an error page or an HTTP error is no page of the job: never scraped.
        ended = endedWithoutPage(window);
        if (!ended && !window.isClosed())
            atLoginWall = co_await showsLoginWall(window);
        if (!ended && !atLoginWall && !window.isClosed()) {
            co_await window.evaluate(first);
            if (kind.prepareCall) {
                co_await Clock::current().sleep(3s);
                debugPrint(QStringLiteral("Trying to Scrap Post Comments"));
                co_await window.evaluate(buildInjection(job.jobId, kind.scrapeCallFor(job)));
            }
        }
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    const std::shared_ptr<WebViewWindow>& window = visit.window;
    if (window && window->isClosed())
        co_return stoppedOutcome(); // the node was switched while the job ran
    if (ended) {
        // What the window shows is no page of the job (a refusal was logged when it happened).
        window->close();
        co_return *ended;
    }
    if (atLoginWall) {
        window->close();
        co_return failedOutcome(JobFailure::loginWall, QString::fromLatin1(kLoginWallReason));
    }
    if (caught) {
        Log::error(QString::fromLatin1(kind.failureLine) + caught->text, caught->trace);
        if (window)
            window->close();
        co_return failedOutcome(JobFailure::failed, caught->text);
    }
    co_return co_await getScrapData(job.baseWaitSeconds, visit, job.jobId);
}

std::optional<DesktopScrapService::ScriptFailure> DesktopScrapService::scriptFailure(const std::optional<QString>& answer, const QString& jobId)
{
    if (!answer)
        return std::nullopt;
    const nlohmann::json failure = nlohmann::json::parse(answer->toStdString(), nullptr, false);
    if (!failure.is_object() || !failure.contains("kind") || !failure["kind"].is_string())
        return std::nullopt;
    const auto text = [&failure](const char* key) {
        const auto it = failure.find(key);
        return it != failure.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    // A page's title is the page's own words: one line, and not more of it than a reason shows.
    constexpr qsizetype kTitleShown = 120;
    QString title = text("title").simplified();
    if (title.size() > kTitleShown)
        title = title.left(kTitleShown - 1) + QChar(0x2026);
    const QString at = AddressPolicy::forLog(QUrl(text("href")));
    const QString who = jobId.isEmpty() ? QString() : QStringLiteral("Job %1: ").arg(jobId);
    ScriptFailure out;
    if (text("kind") == QLatin1String("postNotFound")) {
        out.reason = QString::fromLatin1(kPostNotFoundReason);
        out.logLine = who + QStringLiteral("the post was not found on its page at %1").arg(at);
        return out;
    }
    out.kind = JobFailure::unknownLayout;
    out.reason = QString::fromLatin1(kUnknownLayoutReason);
    if (!title.isEmpty())
        out.reason += QStringLiteral(": \"%1\"").arg(title);
    out.logLine = who + QStringLiteral("unknown page layout at %1 (page title \"%2\"): neither of X's markups").arg(at, title);
    return out;
}

bool DesktopScrapService::carriesNoRecords(const std::optional<QString>& result)
{
    if (!result || result->trimmed().isEmpty())
        return true;
    const nlohmann::json records = nlohmann::json::parse(result->toStdString(), nullptr, false);
    return records.is_null() || (records.is_array() && records.empty());
}

QCoro::Task<JobOutcome> DesktopScrapService::getScrapData(int count, Visit& visit, QString jobId)
{
    WebViewWindow& window = *visit.window;
    std::optional<CaughtError> caught;
    std::optional<CaughtError> evalCaught; // a poll that could not read the page
    std::optional<JobOutcome> outcome;
    std::optional<ScriptFailure> gaveUp;
    try {
        std::optional<QString> result;
        bool pollsRanOut = count > 0;
        bool stoppedMeanwhile = false;
        for (int i = 0; i < count;) {
            if (window.isClosed()) {
                stoppedMeanwhile = true;
                break;
            }
            debugPrint(QStringLiteral("Awaiting data... %1 s elapsed out of %2 s").arg(i).arg(count));
            std::optional<QString> value;
            std::optional<QString> failure;
            bool valueRead = false;
            try {
                value = co_await window.evaluate(QStringLiteral("window.scrapedPosts"));
                valueRead = true;
                const std::optional<QString> total = co_await window.evaluate(QStringLiteral("window.totalData"));
                debugPrint(QStringLiteral("Total data so far: ") + total.value_or(QStringLiteral("null")));
                // Nothing yet: the collector may have given up on the page.
                if (!value || value->isEmpty() || *value == QLatin1String("null"))
                    failure = co_await window.evaluate(QStringLiteral("window.scrapeFailure"));
            } catch (const std::exception& e) {
                evalCaught = CaughtError::of(e);
            }
            if (evalCaught && window.isClosed()) {
                stoppedMeanwhile = true;
                break;
            }
            if (evalCaught) {
                co_await FileLogger::logCrash(QStringLiteral("Eval JS error: ") + evalCaught->text, evalCaught->trace);
                if (valueRead)
                    result = value;
                pollsRanOut = false;
                break;
            }
            if (value && *value != QLatin1String("null") && !value->isEmpty()) {
                result = value;
                pollsRanOut = false;
                break;
            }
            if ((gaveUp = scriptFailure(failure, jobId)))
                break;
            co_await Clock::current().sleep(1s);
            result = value;
            ++i;
        }
        if (stoppedMeanwhile)
            co_return stoppedOutcome();
        // The page may have gone where it should not since the script began (a navigation the
        // guard refused, an error page): what the polls read of it is no result of the job.
        if (std::optional<JobOutcome> noPage = endedWithoutPage(window)) {
            window.close();
            co_return *noPage;
        }
        // The script's collector starts as null and stays so until it has something, and the
        // engine gives a null back as nothing: polls that ran out with nothing (or an empty text)
        // read the collector's empty start, and the job ends with the empty result.
        if (gaveUp) {
            // Nothing of the page can be read: the window goes at once, and nothing is sent.
            Log::error(gaveUp->logLine);
            window.close();
            co_return failedOutcome(gaveUp->kind, gaveUp->reason);
        }
        if (carriesNoRecords(result) && co_await showsLoginWall(window)) {
            // The page went to X's login flow while the script waited (the script may have read
            // the login page's empty list): nothing of the job to send.
            window.close();
            co_return failedOutcome(JobFailure::loginWall, QString::fromLatin1(kLoginWallReason));
        }
        if (pollsRanOut && (!result || result->isEmpty())) {
            co_await FileLogger::logScrap(QStringLiteral("getScrapData: nothing collected in %1 polls; the job ends with an empty result").arg(count),
                                          QStringLiteral("WARNING"));
            result = QStringLiteral("null");
        }
        if (result && !result->isEmpty())
            outcome = JobRecords{*result, kJsonType};
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught)
        co_await FileLogger::logCrash(QStringLiteral("getScrapData error: ") + caught->text, caught->trace);
    if (!outcome) {
        QString reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "nothing was collected"));
        if (caught)
            reason = caught->text;
        else if (evalCaught)
            reason = evalCaught->text;
        outcome = failedOutcome(JobFailure::failed, reason);
    }
    visit.lingers = true;
    co_return *outcome;
}

std::optional<JobOutcome> DesktopScrapService::endedWithoutPage(const WebViewWindow& window)
{
    using Kind = WebViewWindow::DocumentOutcome::Kind;
    const WebViewWindow::DocumentOutcome document = window.documentOutcome();
    if (document.kind == Kind::refused)
        return failedOutcome(JobFailure::refused, document.rule);
    if (document.kind == Kind::failed)
        return failedOutcome(JobFailure::failed, document.rule);
    return std::nullopt;
}

void DesktopScrapService::closeAfterResult(std::shared_ptr<WebViewWindow> window)
{
    window->letGoOfPage();
    spawn([](std::shared_ptr<WebViewWindow> lingering, std::weak_ptr<int> alive, DesktopScrapService* self) -> QCoro::Task<> {
        co_await Clock::current().sleep(5s);
        lingering->close();
        // A renewal of the profiles waits for the last window to close.
        if (!alive.expired())
            self->startWaiting();
        co_await FileLogger::logScrap(kWindowClosed);
    }(std::move(window), m_alive, this));
}

QCoro::Task<> DesktopScrapService::waitUntilLoaded(WebViewWindow& window, std::chrono::milliseconds limit)
{
    const qint64 deadline = Clock::current().steadyMs() + limit.count();
    while (!endedWithoutPage(window)) {
        // The window's first, blank document is complete at once: until the job's page has been
        // answered, that is what a "complete" state would describe.
        if (co_await window.evaluate(QString::fromLatin1(kPageLoadedCheck)) == QStringLiteral("true"))
            co_return;
        if (Clock::current().steadyMs() >= deadline)
            throw std::runtime_error(QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page did not finish loading within %1 s")).arg(limit.count() / 1000).toStdString());
        co_await Clock::current().sleep(250ms);
    }
}

QCoro::Task<JobOutcome> DesktopScrapService::scrapHtml(ScrapJob job, Visit& visit)
{
    std::optional<CaughtError> caught;
    std::optional<JobOutcome> ended;
    bool atLoginWall = false;
    std::optional<JobOutcome> outcome;
    try {
        visit.window = co_await openJobWindow(job, visit.generation);
        WebViewWindow& window = *visit.window;
        co_await Clock::current().sleep(3s);
        // The fixed wait is the least: a page still loading is taken whole once it has loaded, and
        // one that does not finish in time fails (never a cut-off page reported as a result).
        co_await waitUntilLoaded(window, kPageLoadLimit);
        // A refused address (the job's own, a redirect, a navigation, a connection the guard
        // refused), an error page or an HTTP error of the document: no page of the job.
        ended = endedWithoutPage(window);
        // A page of X's that X would not show without a session is no page of the job either.
        if (!ended && m_x.isX(QUrl(job.url)))
            atLoginWall = co_await showsLoginWall(window);
        if (!ended && !atLoginWall) {
            std::optional<QString> html = co_await window.evaluate(QStringLiteral("document.documentElement.outerHTML"));
            if (html) {
                QString cleaned = cleanHtml(*html);
                html.reset(); // the raw page is not kept while the window lingers
                outcome = JobRecords{std::move(cleaned), kTextType};
            } else {
                outcome = failedOutcome(JobFailure::failed, QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page gave no result")));
            }
            visit.lingers = true;
            co_return *outcome;
        }
        window.close();
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    const std::shared_ptr<WebViewWindow>& window = visit.window;
    if (caught && window && window->isClosed())
        co_return stoppedOutcome();
    if (caught) {
        if (window)
            ended = endedWithoutPage(*window);
        if (!ended)
            Log::error(QString::fromLatin1(jobKindOf(job.type).failureLine) + caught->text, caught->trace);
        if (window)
            window->close();
    }
    if (ended)
        co_return *ended;
    if (atLoginWall)
        co_return failedOutcome(JobFailure::loginWall, QString::fromLatin1(kLoginWallReason));
    QString reason; // only an error comes this far
    if (caught)
        reason = caught->text;
    co_return failedOutcome(JobFailure::failed, reason);
}

} // namespace qn
