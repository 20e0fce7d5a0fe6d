#pragma once

#include "core/network/address_policy.h"
#include "core/platform/web_view_window.h"
#include "core/async/clock.h"
#include "core/async/wakeup.h"
#include "feature/node/scrap_service.h"
#include "feature/node/scraper/job_window_budget.h"
#include "feature/node/scraper/x_web.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qn {

class SecureKeyValueStore;
struct JobKind;

// Runs each scraping job in a browser window of its own: opens the job's address, injects the
// scraping script with the job's call, polls the page for the script's result, gives it as the
// job's outcome, lets go of the page and closes the window five seconds later. HTML jobs take the
// page's cleaned markup instead. A job whose address the policy refuses gets no window at all.
class DesktopScrapService final : public ScrapService {
public:
    // `policy`: where jobs may go; `x`: X's web host, whose pages are read with the X session
    // (the build's own unless given).
    DesktopScrapService(std::shared_ptr<SecureKeyValueStore> store, std::shared_ptr<WebViewWindowService> windows,
                        AddressPolicy policy = AddressPolicy::forJobs(), XWeb x = XWeb::fromEnv());

    QCoro::Task<JobOutcome> run(ScrapJob job) override;
    [[nodiscard]] std::optional<QString> jobsRefused() const override { return m_windows->pagesRefused(); }
    void stopAll() override;
    // The user's limit (0: none but the machine's): an upper bound of the windows at once, which the
    // machine's cores and memory and the renderers' measured memory decide within it (JobWindowBudget).
    void setWindowLimit(int windows) override;
    [[nodiscard]] int windowLimit() const { return m_windowLimit; }
    // The most windows at once when the user sets no limit.
    static constexpr int kMaxWindows = 8;
    // Where the machine's cores and available memory are read (the system's own unless given).
    void setMachineReadings(std::function<JobWindowBudget::Machine()> read) { m_readMachine = std::move(read); }
    [[nodiscard]] const JobWindowBudget& budget() const { return m_budget; }
    // How often the open job windows' renderers are measured while jobs run or wait.
    static constexpr std::chrono::milliseconds kMeasureEvery{250};
    // Jobs that run now (their windows open, their outcomes not yet given), and jobs that wait for a window.
    [[nodiscard]] int runningJobs() const { return m_running; }
    [[nodiscard]] int waitingJobs() const { return static_cast<int>(m_waiting.size()); }

    // After this many jobs the job windows' browser profiles are started afresh, the next time no
    // job window is open: jobs that come meanwhile wait for the windows open to close. 0 (as the
    // node runs): never. Measured over thousands of jobs, a renewal gave back nothing of the
    // engine's growth, which comes with each page rather than with a profile (see the window
    // service's page reuse), and each renewal costs a little of its own.
    void setProfileRenewal(int jobs) { m_jobsPerProfile = std::max(0, jobs); }
    // Renewals done so far.
    [[nodiscard]] int profileRenewals() const { return m_renewals; }

    // One job's window, from its opening to its closing. A window that `lingers` lets go of its
    // page with the job's outcome and closes five seconds later (closeAfterResult); any other is
    // closed with the outcome.
    struct Visit {
        std::shared_ptr<WebViewWindow> window;
        bool lingers = false;
        quint64 generation = 0; // the switch the job belongs to
    };

    // A job's whole time, from its frame: a job still waiting for a window then leaves the queue,
    // one still running has its window closed; either fails, and its slot is free.
    static constexpr std::chrono::minutes kJobDeadline{15};
    static constexpr const char* kWaitedPastDeadlineReason = QT_TRANSLATE_NOOP("Reasons", "the job waited for a window past its deadline");
    static constexpr const char* kPastDeadlineReason = QT_TRANSLATE_NOOP("Reasons", "the job ran past its deadline");
    // When the job's time ends (its receipt, now when it has none, plus kJobDeadline).
    [[nodiscard]] static QDateTime deadlineOf(const ScrapJob& job);

    // How long an HTML job waits at most for its page to finish loading (after the fixed 3 s).
    static constexpr std::chrono::seconds kPageLoadLimit{60};
    // True once the job's own page (not the window's first, blank document) has finished loading.
    static constexpr const char* kPageLoadedCheck = "document.readyState === 'complete' && location.href !== 'about:blank'";
    // Waits until the page's document has loaded (or ended without a page of its own); throws
    // std::runtime_error after `limit`.
    static QCoro::Task<> waitUntilLoaded(WebViewWindow& window, std::chrono::milliseconds limit);
    // How a job ends whose window shows no page of the job: its document refused (by the policy,
    // the window's scope or the egress guard) or failed (an error page, an HTTP error); none while
    // the window shows the job's page, or loads it.
    [[nodiscard]] static std::optional<JobOutcome> endedWithoutPage(const WebViewWindow& window);
    // A job of a kind that runs the scraping script: the window opened, the kind's calls injected
    // (the preparing one first, the scraping one 3 seconds later), and the result polled for.
    QCoro::Task<JobOutcome> runDesktopScrap(ScrapJob job, const JobKind& kind, Visit& visit);
    // A page's HTML, once the page has loaded.
    QCoro::Task<JobOutcome> scrapHtml(ScrapJob job, Visit& visit);
    // Polls "window.scrapedPosts" up to `count` times, a second apart, and gives what it read; the
    // window lingers. Polls that run out with nothing read end the job with the empty result
    // ("null", sent as "[]"), unless the page is X's login wall by then: then the job fails as such.
    // A collector that found no page it can read (window.scrapeFailure) ends the job at once as a
    // failure, logged once with `jobId`.
    QCoro::Task<JobOutcome> getScrapData(int count, Visit& visit, QString jobId = {});

    // The script text of one injection: sets the job id, defines the collectors, runs `call`.
    [[nodiscard]] static QString buildInjection(const QString& jobId, const QString& call);
    // The scraping script itself.
    [[nodiscard]] static const QString& scrapingScript();
    // A job that met X's login wall fails as a lapsed X session.
    static constexpr const char* kLoginWallReason = QT_TRANSLATE_NOOP("Reasons", "X's login wall");
    // Whether what the polls read holds no record: nothing, an empty text, null or an empty list.
    [[nodiscard]] static bool carriesNoRecords(const std::optional<QString>& result);

    // Why a collector gave up, as the script tells it (window.scrapeFailure: its kind, the page's
    // title and address): the job's failure and its reason; none for an answer that is no failure.
    struct ScriptFailure {
        JobFailure kind = JobFailure::failed;
        QString reason;
        QString logLine; // what the job's log says, the page's address without its query
    };
    [[nodiscard]] static std::optional<ScriptFailure> scriptFailure(const std::optional<QString>& answer, const QString& jobId);
    static constexpr const char* kPostNotFoundReason = QT_TRANSLATE_NOOP("Reasons", "the post was not found on its page");
    // The job's result is taken (or it failed after its polls): the window lets go of its page at
    // once, the job ends and gives its slot of the window limit to the next one, and the window
    // itself closes five seconds later.
    void closeAfterResult(std::shared_ptr<WebViewWindow> window);

private:
    // A job that waits for a window.
    struct Waiter {
        Wakeup wakeup;
        bool granted = false; // a window is the job's; otherwise it was stopped, or it expired
        bool expired = false;
    };
    enum class Admission { granted, stopped, expired };
    // Gives the job a place among the windows at once, or once one fits (in order of arrival):
    // stopped when the node stopped the job while it waited, expired when `deadline` came first.
    QCoro::Task<Admission> takeWindow(const QString& jobId, QDateTime deadline);
    // Gives the waiting jobs their windows while the budget admits another.
    void startWaiting();
    // Measures the renderers of the open job windows (their estimate follows), and starts what now fits.
    void measureWindows();
    // Whether one more window fits beside those of the jobs that run now.
    [[nodiscard]] bool admitsAnother();
    // A job's slot is free again.
    void jobEnded();
    // Whether the profiles are due to be renewed: new jobs then wait until they are.
    [[nodiscard]] bool renewalDue() const { return m_jobsPerProfile > 0 && m_jobsOnProfile >= m_jobsPerProfile; }
    QCoro::Task<> renewProfiles();
    // The job's address checked, then the job run as its kind.
    QCoro::Task<JobOutcome> runJob(ScrapJob job, Visit& visit);
    // A window for the job (on screen when "isBrowserViewEnabled" says so), loading the job's
    // address; what its page is refused is logged once for the job. Throws JobStopped when the node
    // was switched since `generation` (no window is left open then).
    [[nodiscard]] QCoro::Task<std::shared_ptr<WebViewWindow>> openJobWindow(ScrapJob job, quint64 generation);
    // Whether the window shows X's login wall or login flow instead of the job's page (logged).
    [[nodiscard]] QCoro::Task<bool> showsLoginWall(WebViewWindow& window);

    std::shared_ptr<SecureKeyValueStore> m_store;
    std::shared_ptr<WebViewWindowService> m_windows;
    AddressPolicy m_policy;
    XWeb m_x;
    std::vector<std::weak_ptr<WebViewWindow>> m_open; // the windows of jobs that run
    std::deque<std::shared_ptr<Waiter>> m_waiting;     // jobs beyond the limit, in order of arrival
    int m_running = 0;
    int m_windowLimit = kMaxWindows;
    JobWindowBudget m_budget;
    std::function<JobWindowBudget::Machine()> m_readMachine = &JobWindowBudget::readMachine;
    TimerHandle m_measuring;
    int m_jobsPerProfile = 0;
    int m_jobsOnProfile = 0; // jobs ended since the profiles were last renewed
    int m_renewals = 0;
    bool m_renewing = false;
    quint64 m_generation = 0;                                // one more at every stopAll
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // for work that outlives a wait
};

// A plain line for developers on standard error, beside the console log and outside the log files:
// standard output carries only the lines a program prints for its user (the headless node's jobs, the
// desktop app's events with --print-events).
void debugPrint(const QString& line);

} // namespace qn
