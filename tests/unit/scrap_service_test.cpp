// The page scraper's runners and polling loop, with scripted windows on the virtual clock.
#include "app_fixture.h"
#include "await.h"
#include "gate.h"
#include "run_job.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/storage/storage_keys.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/scraper/x_web.h"

#include <QFile>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;

// A window whose page answers "window.scrapedPosts" from a script of readings.
class ScriptedWindow final : public WebViewWindow {
public:
    // One reading per poll; a reading of "throw" makes that evaluation fail.
    std::deque<std::optional<QString>> posts;
    // Compared as text with the running value of polls, which the scrapedPosts branch raises, so
    // "2" matches a totalData evaluation made after the second posts reading and before the third.
    std::optional<QString> totalThrowsAtPoll; // "2": the totalData evaluation of poll 2 throws
    bool injectionThrows = false;

    void setVisible(bool v) override { visibleCalls.push_back(v); }
    void load(const QUrl& url) override { loaded = url; }
    void openDevTools() override { ++devTools; }
    QCoro::Task<std::optional<QString>> evaluate(QString script) override
    {
        evaluations << script;
        if (script == QLatin1String("window.scrapedPosts")) {
            ++polls;
            if (posts.empty())
                co_return std::nullopt;
            const std::optional<QString> next = posts.front();
            posts.pop_front();
            if (next == QStringLiteral("throw"))
                throw ScriptError("ReferenceError: boom");
            co_return next;
        }
        if (script == QLatin1String("window.totalData")) {
            if (totalThrowsAtPoll && *totalThrowsAtPoll == QString::number(polls))
                throw ScriptError("TypeError: total");
            co_return QStringLiteral("0");
        }
        if (script == QLatin1String(DesktopScrapService::kPageLoadedCheck)) {
            // Not loaded until the page has loaded (never, when `neverLoads`).
            ++readyStateChecks;
            const bool loaded = !neverLoads && (!loadedAt || Clock::current().now() >= *loadedAt);
            const QString answer = loaded ? QStringLiteral("true") : QStringLiteral("false");
            co_return answer;
        }
        if (script == QLatin1String("window.scrapeFailure")) {
            ++failureReads;
            std::optional<QString> failure;
            if (failureFromPoll && polls >= *failureFromPoll)
                failure = scrapeFailure;
            co_return failure;
        }
        if (script == XWeb::probeScript()) {
            ++probes;
            const bool wall = loginWallFrom && polls >= *loginWallFrom;
            co_return QString::fromStdString(nlohmann::json{{"href", loaded.toString().toStdString()}, {"login", wall}}.dump());
        }
        if (script == QLatin1String("document.documentElement.outerHTML")) {
            htmlTakenAt = Clock::current().now();
            co_return QStringLiteral("\"<html>\\n  <body>  <p>a</p>\\n</body></html>\"");
        }
        if (injectionThrows)
            throw ScriptError("SyntaxError: injection");
        injections << script;
        co_return QStringLiteral("1");
    }
    void close() override
    {
        if (!closedAt)
            closedAt = Clock::current().now();
    }
    [[nodiscard]] bool isClosed() const override { return closedAt.has_value(); }
    void letGoOfPage() override
    {
        if (!pageLetGoAt)
            pageLetGoAt = Clock::current().now();
    }
    // How the page's own document came in: `document`, or `documentLater` from poll `documentFromPoll` on.
    [[nodiscard]] DocumentOutcome documentOutcome() const override { return documentFromPoll && polls >= *documentFromPoll ? documentLater : document; }
    DocumentOutcome document{DocumentOutcome::Kind::loaded, {}};
    DocumentOutcome documentLater;
    std::optional<int> documentFromPoll;
    // The renderer as measured: none until set, and none once the page is let go of.
    [[nodiscard]] std::optional<RendererReading> rendererReading() const override { return pageLetGoAt || closedAt ? std::nullopt : renderer; }
    std::optional<RendererReading> renderer;

    // X shows its login wall from this poll on (0: from the start); never when unset.
    std::optional<int> loginWallFrom;
    // The collector gives up (window.scrapeFailure) from this poll on; never when unset.
    std::optional<int> failureFromPoll;
    std::optional<QString> scrapeFailure;
    int failureReads = 0;
    int probes = 0;
    std::optional<QDateTime> loadedAt; // when the page finishes loading (at once when unset)
    bool neverLoads = false;
    int readyStateChecks = 0;
    std::optional<QDateTime> htmlTakenAt;
    QList<bool> visibleCalls;
    QUrl loaded;
    int devTools = 0;
    int polls = 0;
    QStringList evaluations;
    QStringList injections;
    std::optional<QDateTime> closedAt;
    std::optional<QDateTime> pageLetGoAt;
};

class ScriptedWindows final : public WebViewWindowService {
public:
    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions o) override
    {
        co_await creating.pass();
        options.push_back(o);
        auto window = next ? next : std::make_shared<ScriptedWindow>();
        next.reset();
        if (rendererKiB > 0)
            window->renderer = WebViewWindow::RendererReading{static_cast<qint64>(created.size()) + 100, rendererKiB};
        created.push_back(window);
        co_return window;
    }
    QCoro::Task<bool> renewProfiles() override
    {
        // Every window the service opened is closed by then; the renewal takes a second.
        renewals.push_back({created.size(), std::ranges::all_of(created, [](const auto& w) { return w->isClosed(); })});
        co_await Clock::current().sleep(1s);
        co_return renewalsSucceed;
    }
    struct Renewal {
        size_t windowsBefore = 0;
        bool allClosed = false;
    };
    std::vector<Renewal> renewals;
    bool renewalsSucceed = true;
    std::shared_ptr<ScriptedWindow> next;
    qint64 rendererKiB = 0; // what the renderer of each new window holds, each its own process (0: not measured)
    std::vector<WebViewWindowOptions> options;
    std::vector<std::shared_ptr<ScriptedWindow>> created;
    test::Gate creating; // closed: a window is made only once it opens
};

class ScrapServiceTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        windows = std::make_shared<ScriptedWindows>();
        service = std::make_unique<DesktopScrapService>(store, windows);
        // A machine of eight cores and plenty of memory, whatever runs the tests.
        service->setMachineReadings([this] { return machine; });
    }
    JobWindowBudget::Machine machine{8, 16LL * 1024 * 1024};

    // Runs `task` while virtual time passes in one-second steps.
    void runFor(QCoro::Task<> task, std::chrono::seconds total = 60s)
    {
        bool done = false;
        // The lambda captures nothing on purpose. Its parameters are kept in the coroutine frame,
        // while captures would belong to the temporary lambda object, which is gone after this
        // statement although the coroutine may still be suspended. The flag refers to a local of
        // runFor, so total has to exceed the task's whole running time.
        spawn([](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
            co_await std::move(t);
            d = true;
        }(std::move(task), done));
        // Events run before the clock moves, so work that is ready starts at the current moment
        // and its delays count from there. Advancing first would shift the timings by a second.
        for (auto passed = 0s; passed < total && !done; passed += 1s) {
            processEvents();
            clock->advance(1s);
        }
        // Lets continuations released by the last advance run. Without this, a task that ends
        // exactly at total would be reported as unfinished.
        processEvents();
        EXPECT_TRUE(done);
    }

    // Lets `total` of virtual time pass, one second at a time.
    void pass(std::chrono::seconds total)
    {
        // Unlike runFor there is no task to watch, so the full time always passes. It suits
        // scrapper, which the tests start without awaiting and judge afterwards by its callbacks
        // and windows.
        for (auto passed = 0s; passed < total; passed += 1s) {
            processEvents();
            clock->advance(1s);
        }
        processEvents();
    }

    // What a job's outcome was: its records (text and content type), or its failure.
    void collect(const JobOutcome& outcome)
    {
        if (outcome)
            results.emplace_back(outcome->text, outcome->contentType);
        else
            failures.emplace_back(outcome.error().kind, outcome.error().reason);
    }
    // Starts `j` as the job runner does, and collects its outcome when it comes.
    void launch(ScrapJob j)
    {
        test::startJob(*service, std::move(j), [this](const JobOutcome& outcome) { collect(outcome); });
    }
    // Polls `window` `count` times and collects the outcome; a window that lingers then goes as a
    // job's does (its page let go of at once, the window five seconds later).
    QCoro::Task<> poll(int count, std::shared_ptr<WebViewWindow> window, QString jobId = {})
    {
        DesktopScrapService::Visit visit{window};
        const JobOutcome outcome = co_await service->getScrapData(count, visit, std::move(jobId));
        collect(outcome);
        if (visit.lingers)
            service->closeAfterResult(window);
    }

    // The file name takes its date from the virtual clock at the time of the call, not from the
    // machine's date.
    [[nodiscard]] QString crashLog() const { return readLog(clock->now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_crash.log")); }
    [[nodiscard]] QString scrapLog() const { return readLog(clock->now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_scrap.log")); }

    static ScrapJob job(const QString& type, int limit = 20)
    {
        ScrapJob j;
        j.type = type;
        // This host and port are the one private address the address policy lets through. With
        // another loopback port the job would be refused before a window opened.
        j.url = QStringLiteral("http://127.0.0.1:18083/ada_quenlo");
        j.jobId = QStringLiteral("job-7");
        j.limit = limit;
        // The limit and this pause reappear as the arguments of the injected calls, as in
        // getProfilePosts(20, 1000).
        j.scrollPauseTime = 1000;
        j.baseWaitSeconds = 8;
        return j;
    }

    std::shared_ptr<ScriptedWindows> windows;
    std::unique_ptr<DesktopScrapService> service;
    std::vector<std::pair<QString, QString>> results;
    std::vector<std::pair<JobFailure, QString>> failures;
};

TEST_F(ScrapServiceTest, PollingPassesOnWhatTheLastPollReadOrFails)
{
    // Readings as the engine gives them: the collector's null (and undefined) as nothing.
    struct Case {
        const char* name;
        std::deque<std::optional<QString>> posts;
        std::optional<QString> totalThrowsAtPoll;
        int count;
        std::optional<QString> delivered; // none: the job failed
        int polls;
        bool evalError;
        int secondsToClose; // a second after each poll that found nothing, then five
    };
    const std::optional<QString> none;
    const std::vector<Case> cases{
        {"array after three polls", {none, none, none, QStringLiteral("[{\"a\":1}]")}, {}, 8, QStringLiteral("[{\"a\":1}]"), 4, false, 8},
        // Polls that run out with the collector's empty start end the job with the empty result.
        {"nothing to the end", std::deque<std::optional<QString>>(8, none), {}, 8, QStringLiteral("null"), 8, false, 13},
        {"empty text to the end", std::deque<std::optional<QString>>(8, QString()), {}, 8, QStringLiteral("null"), 8, false, 13},
        {"nothing, then the page fails", {none, none, QStringLiteral("throw")}, {}, 8, std::nullopt, 3, true, 7},
        {"read, then the total fails", {none, QStringLiteral("[]")}, QStringLiteral("2"), 8, QStringLiteral("[]"), 2, true, 6},
        {"no polls at all", {QStringLiteral("[1]")}, {}, 0, std::nullopt, 0, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        failures.clear();
        auto window = std::make_shared<ScriptedWindow>();
        window->posts = c.posts;
        window->totalThrowsAtPoll = c.totalThrowsAtPoll;
        const QDateTime start = clock->now();
        runFor(poll(c.count, window));
        // The job ends at its answer, its window's page let go of; the window closes 5 s later.
        EXPECT_TRUE(window->pageLetGoAt.has_value());
        EXPECT_FALSE(window->closedAt.has_value());
        pass(6s);
        EXPECT_EQ(window->polls, c.polls);
        if (c.delivered) {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].first, *c.delivered);
            EXPECT_EQ(results[0].second, QStringLiteral("application/json"));
            EXPECT_TRUE(failures.empty());
        } else {
            EXPECT_TRUE(results.empty());
            ASSERT_EQ(failures.size(), 1u) << "a job with no result fails, once";
            EXPECT_EQ(failures[0].first, JobFailure::failed);
        }
        EXPECT_EQ(crashLog().contains(QStringLiteral("Eval JS error: ")), c.evalError);
        ASSERT_TRUE(window->closedAt.has_value());
        EXPECT_EQ(start.secsTo(*window->closedAt), c.secondsToClose);
        QFile::remove(logDir() + QStringLiteral("/") + clock->now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_crash.log"));
    }
    EXPECT_EQ(scrapLog().count(QStringLiteral("Scrap window closed 5s after data retrieval.")), static_cast<int>(cases.size()));
    EXPECT_EQ(scrapLog().count(QStringLiteral("WARNING: getScrapData: nothing collected in 8 polls; the job ends with an empty result")), 2);
}

// A collector that found no page it can read says so; the job ends at that poll, with its own
// failure, one log line (the page's address without its query) and nothing sent.
TEST_F(ScrapServiceTest, ACollectorThatGaveUpOnThePageEndsTheJobAtOnce)
{
    struct Case {
        const char* name;
        const char* failure;
        JobFailure kind;
        QString reason;
        QString logLine;
    };
    const std::vector<Case> cases{
        {"neither markup", R"({"kind":"unknownLayout","title":"  Before you continue\n to X ","href":"https://x.com/i/consent?token=secret#top"})",
         JobFailure::unknownLayout, QStringLiteral("unknown page layout: \"Before you continue to X\""),
         QStringLiteral("Job job-7: unknown page layout at https://x.com/i/consent (page title \"Before you continue to X\"): neither of X's markups")},
        {"no title", R"({"kind":"unknownLayout","title":"","href":"https://x.com/ada"})", JobFailure::unknownLayout, QStringLiteral("unknown page layout"),
         QStringLiteral("Job job-7: unknown page layout at https://x.com/ada (page title \"\"): neither of X's markups")},
        {"status page without its post", R"({"kind":"postNotFound","title":"X","href":"https://x.com/ada/status/1?s=20"})", JobFailure::failed,
         QStringLiteral("the post was not found on its page"), QStringLiteral("Job job-7: the post was not found on its page at https://x.com/ada/status/1")},
    };
    QStringList console;
    Log::setConsoleWriter([&console](const QString& block) { console << block; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        failures.clear();
        console.clear();
        auto window = std::make_shared<ScriptedWindow>();
        window->failureFromPoll = 3;
        window->scrapeFailure = QString::fromUtf8(c.failure);
        const QDateTime start = clock->now();
        runFor(poll(8, window, QStringLiteral("job-7")));
        EXPECT_TRUE(results.empty()) << "nothing is sent";
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, c.kind);
        EXPECT_EQ(failures[0].second, c.reason);
        EXPECT_EQ(window->polls, 3) << "no poll after the one that read the failure";
        ASSERT_TRUE(window->closedAt.has_value());
        EXPECT_EQ(start.secsTo(*window->closedAt), 2) << "the window closes at that poll";
        EXPECT_EQ(console.join(u'\n').count(c.logLine), 1) << console.join(u'\n').toStdString();
        EXPECT_FALSE(console.join(u'\n').contains(QStringLiteral("secret")));
    }
    EXPECT_EQ(scrapLog().count(QStringLiteral("Scrap window closed 5s after data retrieval.")), 0);

    // A failure that is not the script's (the page set the variable to something else) is no failure.
    results.clear();
    failures.clear();
    auto window = std::make_shared<ScriptedWindow>();
    window->failureFromPoll = 0;
    window->scrapeFailure = QStringLiteral("[1]");
    window->posts = {std::nullopt, QStringLiteral("[{\"a\":1}]")};
    runFor(poll(8, window, QStringLiteral("job-7")));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(window->failureReads, 1) << "read only after a poll that found nothing";
}

TEST_F(ScrapServiceTest, TheOutcomeComesWithTheResultAndTheWindowLingersWithoutItsPageAndOutsideTheLimit)
{
    service->setWindowLimit(1);
    auto first = std::make_shared<ScriptedWindow>();
    first->posts = {QStringLiteral("[{\"a\":1}]")};
    windows->next = first;
    launch(job(QStringLiteral("TWITTER_PROFILE")));
    launch(job(QStringLiteral("TWITTER_PROFILE")));
    EXPECT_EQ(service->waitingJobs(), 1) << "one window at a time";
    // The first job: 5 s before the injection, then its first poll reads the records.
    pass(5s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, QStringLiteral("[{\"a\":1}]"));
    EXPECT_TRUE(first->pageLetGoAt.has_value()) << "its page goes with the outcome";
    EXPECT_FALSE(first->isClosed()) << "the window stays a while after the result";
    EXPECT_EQ(windows->created.size(), 2u) << "the next job took the place at once";
    EXPECT_EQ(service->waitingJobs(), 0);
    pass(5s);
    EXPECT_TRUE(first->isClosed());
    EXPECT_EQ(scrapLog().count(QStringLiteral("Scrap window closed 5s after data retrieval.")), 1);
}

TEST_F(ScrapServiceTest, EachJobTypeGetsItsCallAndTheSwitchesAreReadPerJob)
{
    struct Case {
        const char* type;
        QStringList injectedCalls;
        bool scriptJob;
    };
    const std::vector<Case> cases{
        {"TWITTER_PROFILE", {"getProfilePosts(20, 1000);"}, true},
        {"TWITTER_POST", {"showHiddenComments();", "getComments(20, 1000);"}, true},
        {"TWITTER_FOLLOW_LIST", {"getFollowList();"}, true}, // the job's limit is not passed
        {"SOMETHING_ELSE", {}, false},
    };
    for (const bool switchesOn : {false, true}) {
        store->set(StorageKeys::isBrowserViewEnabled, switchesOn ? QStringLiteral("true") : QStringLiteral("yes"), StoreOptions::defaults);
        store->set(StorageKeys::isBrowserConsoleEnabled, switchesOn ? QStringLiteral("true") : QStringLiteral("TRUE"), StoreOptions::defaults);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.type) + (switchesOn ? " with switches" : " without"));
            results.clear();
            auto window = std::make_shared<ScriptedWindow>();
            window->posts = {QStringLiteral("[]")};
            windows->next = window;
            launch(job(QString::fromLatin1(c.type), 20));
            pass(30s);
            const WebViewWindowOptions& o = windows->options.back();
            EXPECT_EQ(o.visible, switchesOn);
            EXPECT_EQ(o.usePositionAndSize, !switchesOn);
            EXPECT_EQ(o.size, QSize(1366, 1080));
            EXPECT_EQ(o.position, QPoint(0, switchesOn ? 0 : -2000));
            EXPECT_EQ(o.title, QStringLiteral("Quenlo Network"));
            EXPECT_EQ(o.userDataFolder, supportDir() + QStringLiteral("/webview2_userdata"));
            EXPECT_EQ(window->loaded, QUrl(QStringLiteral("http://127.0.0.1:18083/ada_quenlo")));
            EXPECT_EQ(window->devTools, switchesOn && c.scriptJob ? 1 : 0);
            ASSERT_EQ(window->injections.size(), c.injectedCalls.size());
            for (qsizetype i = 0; i < c.injectedCalls.size(); ++i)
                EXPECT_TRUE(window->injections[i].trimmed().endsWith(c.injectedCalls[i] + QStringLiteral("\n}, 0);"))) << window->injections[i].right(80).toStdString();
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].second, c.scriptJob ? QStringLiteral("application/json") : QStringLiteral("plain/text"));
            if (!c.scriptJob) {
                EXPECT_EQ(results[0].first, QStringLiteral("<html><body><p>a</p></body></html>"));
            }
            EXPECT_TRUE(window->isClosed());
        }
    }
}

TEST_F(ScrapServiceTest, HtmlJobsTakeTheWholePageOnceItHasLoaded)
{
    // Loaded before the fixed wait ends: taken after 3 s, as ever.
    const QDateTime start = clock->now();
    auto quick = std::make_shared<ScriptedWindow>();
    windows->next = quick;
    launch(job(QStringLiteral("HTML")));
    pass(30s);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(quick->htmlTakenAt.has_value());
    EXPECT_EQ(start.msecsTo(*quick->htmlTakenAt), 3000);

    // Still loading after 3 s: taken once it has loaded, whole.
    results.clear();
    const QDateTime second = clock->now();
    auto slow = std::make_shared<ScriptedWindow>();
    slow->loadedAt = second.addSecs(20);
    windows->next = slow;
    launch(job(QStringLiteral("HTML")));
    pass(60s);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, QStringLiteral("<html><body><p>a</p></body></html>"));
    ASSERT_TRUE(slow->htmlTakenAt.has_value());
    EXPECT_GE(second.msecsTo(*slow->htmlTakenAt), 20000);
    EXPECT_LT(second.msecsTo(*slow->htmlTakenAt), 20500);
    EXPECT_TRUE(slow->isClosed());

    // Never loaded: after the limit the job fails, no result is passed on, and the window closes.
    results.clear();
    auto stuck = std::make_shared<ScriptedWindow>();
    stuck->neverLoads = true;
    windows->next = stuck;
    launch(job(QStringLiteral("HTML")));
    pass(90s);
    EXPECT_TRUE(results.empty()) << "a page that did not load is no result";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, QStringLiteral("the page did not finish loading within 60 s"));
    EXPECT_FALSE(stuck->htmlTakenAt.has_value());
    EXPECT_TRUE(stuck->isClosed());
    const auto errors = test::await(FileLogger::readLogs());
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(QString::fromStdString(errors.back()["message"].get<std::string>())
                    .startsWith(QStringLiteral("Failed to Scrap HTML the page did not finish loading within 60 s")));
}

TEST_F(ScrapServiceTest, FailuresBeforePollingAreLoggedByRunnerAndCloseTheWindow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"TWITTER_PROFILE", "Failed to Scrap Recent Post SyntaxError: injection"},
        {"TWITTER_POST", "Failed to Scrap Post Comments SyntaxError: injection"},
        {"TWITTER_FOLLOW_LIST", "Failed to Scrap Follow List SyntaxError: injection"},
    };
    for (const auto& [type, line] : cases) {
        SCOPED_TRACE(type);
        auto window = std::make_shared<ScriptedWindow>();
        window->injectionThrows = true;
        windows->next = window;
        launch(job(QString::fromLatin1(type)));
        pass(10s);
        EXPECT_TRUE(window->isClosed());
        EXPECT_EQ(window->polls, 0);
        bool logged = false;
        for (const auto& entry : await(FileLogger::readLogs()))
            logged = logged || QString::fromStdString(entry.dump()).contains(QString::fromLatin1(line));
        EXPECT_TRUE(logged);
    }
    EXPECT_TRUE(results.empty());
    ASSERT_EQ(failures.size(), 3u) << "each job fails once";
    for (const auto& [kind, reason] : failures)
        EXPECT_EQ(reason, QStringLiteral("SyntaxError: injection"));
}

TEST_F(ScrapServiceTest, ARefusedAddressOpensNoWindowAndSendsNothing)
{
    // The build's policy: the local profile's X web host (127.0.0.1:18083) is the one private address allowed.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/user/secret.txt", "file:///home/user/secret.txt (scheme not allowed)"},
        {"http://127.0.0.2:8080/secret.html?token=abc#x", "http://127.0.0.2:8080/secret.html (private address)"},
        {"http://127.0.0.1:18080/api/node/user/data", "http://127.0.0.1:18080/api/node/user/data (private address)"},
        {"http://2130706433:18081/", "http://127.0.0.1:18081/ (private address)"}, // logged as the address it is
        {"http://localhost:18083/ada", "http://localhost:18083/ada (private host name)"},
        {"quenlonetwork://nodeapp?oauth_token=t", "quenlonetwork://nodeapp (scheme not allowed)"},
    };
    for (const auto& [address, line] : cases) {
        SCOPED_TRACE(address);
        failures.clear();
        ScrapJob refused = job(QStringLiteral("HTML"));
        refused.url = QString::fromLatin1(address);
        launch(refused);
        pass(5s);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, JobFailure::refused);
        bool logged = false;
        for (const auto& entry : await(FileLogger::readLogs()))
            logged = logged || QString::fromStdString(entry["message"].get<std::string>()) == QStringLiteral("Job job-7 refused: ") + QString::fromLatin1(line);
        EXPECT_TRUE(logged);
    }
    EXPECT_TRUE(windows->created.empty()) << "no window for a refused job";
    EXPECT_TRUE(results.empty());
}

// A page that is no page of the job (its document refused, an error page, an HTTP error) is never
// scraped: the job ends as refused or failed with the window's rule, and nothing is sent.
TEST_F(ScrapServiceTest, AJobWhoseWindowShowsNoPageOfItsOwnSendsNothing)
{
    using Kind = WebViewWindow::DocumentOutcome::Kind;
    struct Case {
        const char* type;
        WebViewWindow::DocumentOutcome document;
        std::optional<int> fromPoll; // the document goes wrong only then
        JobFailure failure;
    };
    const Case cases[] = {
        {"HTML", {Kind::refused, QStringLiteral("private address")}, {}, JobFailure::refused},
        {"HTML", {Kind::failed, QStringLiteral("the page answered with HTTP status 404")}, {}, JobFailure::failed},
        {"TWITTER_PROFILE", {Kind::refused, QStringLiteral("private address")}, {}, JobFailure::refused},
        {"TWITTER_POST", {Kind::failed, QStringLiteral("the page could not be loaded: net::ERR_TUNNEL_CONNECTION_FAILED")}, {}, JobFailure::failed},
        {"TWITTER_PROFILE", {Kind::refused, QStringLiteral("the page left X")}, 1, JobFailure::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.document.rule.toStdString());
        failures.clear();
        auto window = std::make_shared<ScriptedWindow>();
        if (c.fromPoll) {
            window->documentFromPoll = c.fromPoll;
            window->documentLater = c.document;
            window->posts = {std::nullopt, QStringLiteral("[{\"tweetId\":\"1\"}]")};
        } else {
            window->document = c.document;
        }
        windows->next = window;
        launch(job(QString::fromLatin1(c.type)));
        pass(30s);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, c.failure);
        EXPECT_EQ(failures[0].second.toStdString(), c.document.rule.toStdString());
        EXPECT_FALSE(window->htmlTakenAt) << "the page was not taken";
        if (!c.fromPoll) {
            EXPECT_TRUE(window->injections.isEmpty()) << "no script went into it";
        }
        EXPECT_TRUE(window->isClosed());
    }
    EXPECT_TRUE(results.empty());
}

// Jobs that read X read it on X's hosts only, and their windows' documents stay there.
TEST_F(ScrapServiceTest, XJobsAreForXsHostsAndTheirWindowsStayOnThem)
{
    for (const char* type : {"TWITTER_PROFILE", "TWITTER_POST", "TWITTER_FOLLOW_LIST"}) {
        SCOPED_TRACE(type);
        failures.clear();
        ScrapJob elsewhere = job(QString::fromLatin1(type));
        elsewhere.url = QStringLiteral("https://example.org/ada_quenlo");
        launch(elsewhere);
        pass(5s);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, JobFailure::refused);
        EXPECT_EQ(failures[0].second, QStringLiteral("not an address of X"));
    }
    EXPECT_TRUE(windows->created.empty()) << "no window for them";

    // An X job's window (and a page job's on X) keeps to X; a page job elsewhere has no such scope.
    launch(job(QStringLiteral("TWITTER_PROFILE")));
    ScrapJob page = job(QStringLiteral("HTML"));
    page.url = QStringLiteral("http://127.0.0.1:18083/plain");
    launch(page);
    ScrapJob other = job(QStringLiteral("HTML"));
    other.url = QStringLiteral("http://93.184.216.34/"); // public, and no name to look up
    launch(other);
    pass(40s);
    ASSERT_EQ(windows->options.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const WebViewWindowOptions& options = windows->options[i];
        ASSERT_TRUE(options.documentScope);
        EXPECT_TRUE(options.documentScope(QUrl(QStringLiteral("http://127.0.0.1:18083/i/flow/login"))));
        EXPECT_FALSE(options.documentScope(QUrl(QStringLiteral("https://example.org/ada_quenlo"))));
        EXPECT_EQ(options.documentScopeRule, QStringLiteral("the page left X"));
    }
    EXPECT_FALSE(windows->options[2].documentScope);
}

TEST_F(ScrapServiceTest, XsLoginWallEndsTheJobAsALapsedSessionWithNothingSent)
{
    struct Case {
        const char* name;
        const char* type;
        const char* url;
        std::optional<int> wallFrom;         // the poll from which X shows its wall (0: at once)
        std::deque<std::optional<QString>> posts;
        bool wall;                           // the job ends as X's login wall
        bool injected;                       // the scraping script ran
    };
    const std::optional<QString> none;
    const std::vector<Case> cases{
        {"profile behind the wall", "TWITTER_PROFILE", "http://127.0.0.1:18083/ada_quenlo", 0, {}, true, false},
        {"follow list behind the wall", "TWITTER_FOLLOW_LIST", "http://127.0.0.1:18083/ada_quenlo/following", 0, {}, true, false},
        {"sent to the login flow while polling", "TWITTER_PROFILE", "http://127.0.0.1:18083/ada_quenlo", 3, std::deque<std::optional<QString>>(8, none), true, true},
        {"an empty list read on the login flow", "TWITTER_PROFILE", "http://127.0.0.1:18083/ada_quenlo", 1, {QStringLiteral("[]")}, true, true},
        {"records read before the wall count", "TWITTER_PROFILE", "http://127.0.0.1:18083/ada_quenlo", 3, {QStringLiteral("[{\"a\":1}]")}, false, true},
        {"X's page behind the wall as a page job", "HTML", "http://127.0.0.1:18083/ada_quenlo", 0, {}, true, false},
        {"no wall: an empty profile is an empty result", "TWITTER_PROFILE", "http://127.0.0.1:18083/ada_quenlo", std::nullopt, std::deque<std::optional<QString>>(8, none), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        failures.clear();
        auto window = std::make_shared<ScriptedWindow>();
        window->loginWallFrom = c.wallFrom;
        window->posts = c.posts;
        windows->next = window;
        ScrapJob j = job(QString::fromLatin1(c.type), 20);
        j.url = QString::fromLatin1(c.url);
        launch(j);
        pass(60s);
        EXPECT_GT(window->probes, 0) << "X's pages are looked at for the wall";
        EXPECT_EQ(!window->injections.isEmpty(), c.injected);
        if (c.wall) {
            EXPECT_TRUE(results.empty()) << "nothing is sent from a login wall";
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].first, JobFailure::loginWall);
        } else {
            EXPECT_EQ(results.size(), 1u);
            EXPECT_TRUE(failures.empty());
        }
        EXPECT_TRUE(window->isClosed());
    }
}

TEST(ScrapInjectionTest, TheJobIdIsAnEscapedStringLiteral)
{
    // The id holds a double quote, a backslash, a line break and an apostrophe. The first three
    // must be escaped or they would end or break the double-quoted literal, while the apostrophe
    // may stay as it is.
    const QString injection = DesktopScrapService::buildInjection(QStringLiteral("a\"b\\c\nd'e"), QStringLiteral("getFollowList();"));
    EXPECT_TRUE(injection.startsWith(QStringLiteral("setTimeout(function () {\nwindow.currentJobId = \"a\\\"b\\\\c\\nd'e\";\n")))
        << injection.left(80).toStdString();
    EXPECT_TRUE(injection.contains(DesktopScrapService::scrapingScript()));
    // The order inside the timeout is job id, scraping script, call: the functions have to be
    // defined before the call uses them.
    EXPECT_TRUE(injection.endsWith(QStringLiteral("getFollowList();\n}, 0);")));
}

} // namespace
} // namespace qn

namespace qn {
namespace {

TEST_F(ScrapServiceTest, JobsBeyondTheWindowLimitWaitTheirTurnInOrderAndTheirTimingsStartWhenTheirWindowOpens)
{
    service->setWindowLimit(2);
    const QDateTime start = clock->now();
    for (int n = 1; n <= 4; ++n) {
        ScrapJob j = job(QStringLiteral("HTML"));
        j.jobId = QStringLiteral("q%1").arg(n);
        j.url = QStringLiteral("http://127.0.0.1:18083/page%1").arg(n);
        launch(j);
    }
    processEvents();
    EXPECT_EQ(windows->created.size(), 2u);
    EXPECT_EQ(service->runningJobs(), 2);
    EXPECT_EQ(service->waitingJobs(), 2);
    pass(2s);
    EXPECT_EQ(windows->created.size(), 2u) << "no third window while two jobs run";
    pass(60s);
    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(windows->created.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(windows->created[i]->loaded.path(), QStringLiteral("/page%1").arg(i + 1)) << "in the order they came";
    // The first two took their page 3 s after the start; the next two 3 s after their own windows
    // opened, which was when a first job's result was taken: that window let go of its page then,
    // and closed 5 s later without holding a slot meanwhile.
    for (size_t i = 0; i < 4; ++i) {
        const ScriptedWindow& w = *windows->created[i];
        ASSERT_TRUE(w.pageLetGoAt && w.closedAt) << i;
        EXPECT_EQ(*w.pageLetGoAt, *w.htmlTakenAt) << i;
        EXPECT_EQ(w.pageLetGoAt->msecsTo(*w.closedAt), 5000) << i;
    }
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(start.msecsTo(*windows->created[i]->htmlTakenAt), 3000);
    for (size_t i = 2; i < 4; ++i) {
        const QDateTime opened = *windows->created[i - 2]->pageLetGoAt;
        EXPECT_EQ(opened.msecsTo(*windows->created[i]->htmlTakenAt), 3000) << i;
    }
    EXPECT_EQ(service->runningJobs(), 0);
    EXPECT_EQ(service->waitingJobs(), 0);
}

TEST_F(ScrapServiceTest, TheJobProfilesAreStartedAfreshEveryNJobsOnceNoWindowIsOpenAndJobsThatComeMeanwhileWait)
{
    QStringList console;
    Log::setConsoleWriter([&console](const QString& block) { console << block; });
    service->setWindowLimit(2);
    service->setProfileRenewal(3);
    const auto submit = [&](int count) {
        for (int n = 0; n < count; ++n)
            launch(job(QStringLiteral("HTML")));
    };
    submit(5);
    pass(120s);
    ASSERT_EQ(results.size(), 5u);
    ASSERT_EQ(windows->renewals.size(), 1u);
    // Due when the third job ended while the fourth still ran: the fifth waited for it, then for the renewal.
    EXPECT_EQ(windows->renewals[0].windowsBefore, 4u);
    EXPECT_TRUE(windows->renewals[0].allClosed) << "renewed while a job window was open";
    EXPECT_EQ(service->profileRenewals(), 1);
    EXPECT_EQ(service->runningJobs(), 0);
    EXPECT_EQ(service->waitingJobs(), 0);

    // The count starts again: the fifth job was the first on the new profiles.
    submit(2);
    pass(120s);
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(windows->renewals.size(), 2u);
    EXPECT_TRUE(windows->renewals[1].allClosed);

    // A profile held elsewhere is not renewed: the jobs go on, and it is tried again 3 jobs later.
    windows->renewalsSucceed = false;
    submit(3);
    pass(120s);
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(windows->renewals.size(), 3u);
    EXPECT_EQ(service->profileRenewals(), 2);
    submit(3);
    pass(120s);
    ASSERT_EQ(results.size(), 13u);
    EXPECT_EQ(windows->renewals.size(), 4u);
    EXPECT_TRUE(console.join(u'\n').contains(QStringLiteral("in use elsewhere; they are started afresh after the next 3 jobs")));

    // Never, when switched off.
    service->setProfileRenewal(0);
    submit(8);
    pass(240s);
    ASSERT_EQ(results.size(), 21u);
    EXPECT_EQ(windows->renewals.size(), 4u);
}

TEST(JobWindowBudgetTest, TheBudgetFollowsCoresAndMemoryAndTheEstimateFollowsTheRenderers)
{
    constexpr qint64 MiB = 1024;
    const JobWindowBudget::Machine two{2, 16 * 1024 * MiB};
    const JobWindowBudget::Machine fifteen{15, 16 * 1024 * MiB};
    const JobWindowBudget::Machine starved{15, 1024 * MiB};
    const JobWindowBudget::Machine twoLow{2, 2560 * MiB}; // 1,280 MiB for two renderers: not two of 750
    const JobWindowBudget::Machine one{1, 16 * 1024 * MiB};
    EXPECT_EQ(JobWindowBudget::budgetKiB(two), 384 * MiB);
    EXPECT_EQ(JobWindowBudget::budgetKiB(fifteen), 2880 * MiB);
    EXPECT_EQ(JobWindowBudget::budgetKiB(starved), 512 * MiB) << "at most half of the memory available";
    EXPECT_EQ(JobWindowBudget::mostWindows(8, two), 4);
    EXPECT_EQ(JobWindowBudget::mostWindows(3, fifteen), 3) << "the user's limit bounds it";
    EXPECT_EQ(JobWindowBudget::mostWindows(8, JobWindowBudget::Machine{}), 2) << "a machine that says nothing";

    struct Case {
        const char* what;
        std::vector<qint64> measured; // renderer readings, in order
        JobWindowBudget::Machine machine;
        int open, unmeasured;
        qint64 heldKiB;
        bool admits;
    };
    const std::vector<Case> cases{
        {"one window always opens", {}, JobWindowBudget::Machine{}, 0, 0, 0, true},
        {"an unmeasured renderer counts at the first estimate", {}, fifteen, 3, 3, 0, false},
        {"two unmeasured ones leave room for a third", {}, fifteen, 2, 2, 0, true},
        {"heavy pages: three fit on fifteen cores", {750 * MiB}, fifteen, 3, 0, 2250 * MiB, false},
        {"heavy pages: two leave room for a third", {750 * MiB}, fifteen, 2, 0, 1500 * MiB, true},
        {"heavy pages on two cores: a second beside the first (the floor)", {750 * MiB}, two, 1, 0, 750 * MiB, true},
        {"heavy pages on two cores: no third beside two", {750 * MiB}, two, 2, 0, 1500 * MiB, false},
        {"an unmeasured second counts at the first estimate under the floor", {}, two, 1, 1, 0, true},
        {"heavy pages on two cores, little memory free: one at a time", {750 * MiB}, twoLow, 1, 0, 750 * MiB, false},
        {"heavy pages on one core: one at a time", {750 * MiB}, one, 1, 0, 750 * MiB, false},
        {"light pages on two cores: a fourth fits", {700 * MiB, 60 * MiB, 60 * MiB, 60 * MiB, 60 * MiB, 60 * MiB}, two, 3, 0, 180 * MiB, true},
        {"light pages on two cores: no fifth, two per core", {60 * MiB, 60 * MiB, 60 * MiB, 60 * MiB, 60 * MiB, 60 * MiB}, two, 4, 0, 240 * MiB, false},
    };
    for (const Case& c : cases) {
        JobWindowBudget budget;
        for (const qint64 kiB : c.measured)
            budget.measured(kiB);
        EXPECT_EQ(budget.admits(c.open, c.unmeasured, c.heldKiB, 8, c.machine), c.admits) << c.what << " (estimate " << budget.estimateKiB() / MiB << " MiB)";
    }
    JobWindowBudget heavy;
    heavy.measured(750 * MiB);
    EXPECT_FALSE(heavy.admits(1, 0, 750 * MiB, 1, two)) << "the user's limit bounds the floor too";

    // Rising at once, falling halfway, never below the least.
    JobWindowBudget budget;
    EXPECT_EQ(budget.estimateKiB(), JobWindowBudget::kFirstEstimateKiB);
    budget.measured(900 * MiB);
    EXPECT_EQ(budget.estimateKiB(), 900 * MiB);
    budget.measured(100 * MiB);
    EXPECT_EQ(budget.estimateKiB(), 500 * MiB);
    budget.measured(0);
    EXPECT_EQ(budget.estimateKiB(), 500 * MiB) << "no reading is no measurement";
    for (int i = 0; i < 40; ++i)
        budget.measured(1);
    EXPECT_EQ(budget.estimateKiB(), JobWindowBudget::kLeastEstimateKiB);
}

TEST_F(ScrapServiceTest, TheWindowsAtOnceFollowTheRenderersMeasuredMemoryWithinTheUsersLimit)
{
    constexpr qint64 MiB = 1024;
    machine = {2, 16 * 1024 * MiB}; // 384 MiB for the job windows, at most 4 at once
    const auto submit = [&](int count) {
        for (int n = 0; n < count; ++n)
            launch(job(QStringLiteral("HTML")));
    };
    // Before any renderer is measured, a window is taken to need 768 MiB: two at a time, the floor
    // of two cores with memory to spare.
    submit(6);
    processEvents();
    EXPECT_EQ(windows->created.size(), 2u);
    EXPECT_EQ(service->waitingJobs(), 4);
    // Light pages, once measured: the estimate falls, and more windows open, up to two per core.
    windows->created[0]->renderer = WebViewWindow::RendererReading{100, 60 * MiB};
    windows->created[1]->renderer = WebViewWindow::RendererReading{101, 60 * MiB};
    windows->rendererKiB = 60 * MiB;
    pass(2s);
    EXPECT_EQ(windows->created.size(), 4u);
    EXPECT_EQ(service->runningJobs(), 4);
    pass(60s);
    ASSERT_EQ(results.size(), 6u);

    // A heavy page: the estimate rises to its first reading, and the next windows wait for it to end.
    windows->rendererKiB = 700 * MiB;
    const size_t before = windows->created.size();
    submit(1);
    pass(1s);
    EXPECT_EQ(service->budget().estimateKiB(), 700 * MiB);
    submit(2);
    pass(1s);
    EXPECT_EQ(windows->created.size(), before + 2) << "a second heavy page beside the first";
    EXPECT_EQ(service->waitingJobs(), 1) << "and no third";
    pass(60s);
    ASSERT_EQ(results.size(), 9u);

    // The user's limit is an upper bound: one window, however light the pages.
    windows->rendererKiB = 30 * MiB;
    service->setWindowLimit(1);
    submit(2);
    pass(2s);
    EXPECT_EQ(service->runningJobs(), 1);
    pass(60s);
    EXPECT_EQ(results.size(), 11u);
}

TEST_F(ScrapServiceTest, StoppingEndsTheWaitingJobsAsStoppedAndOpensNoWindowForThem)
{
    service->setWindowLimit(1);
    for (int n = 1; n <= 3; ++n)
        launch(job(QStringLiteral("HTML")));
    processEvents();
    ASSERT_EQ(windows->created.size(), 1u);
    service->stopAll();
    processEvents();
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& [kind, reason] : failures)
        EXPECT_EQ(kind, JobFailure::stopped);
    pass(30s);
    EXPECT_EQ(windows->created.size(), 1u) << "no window opens for a job stopped while it waited";
    EXPECT_TRUE(windows->created[0]->isClosed());
}

// The node switched while a job waited for its address's lookup, the keychain or its window: the
// job ends as stopped, and no window of it stays open (a late window of the X session would take
// an erased profile back into use).
TEST_F(ScrapServiceTest, AJobSwitchedOffWhileItWaitedOpensNoWindow)
{
    test::Gate lookups;
    const auto lookup = [&lookups](QString) -> QCoro::Task<QList<QHostAddress>> {
        co_await lookups.pass();
        QList<QHostAddress> found;
        found << QHostAddress(QStringLiteral("93.184.216.34"));
        co_return found;
    };
    enum class Wait { lookup, keychain, window };
    for (const Wait wait : {Wait::lookup, Wait::keychain, Wait::window}) {
        SCOPED_TRACE(static_cast<int>(wait));
        failures.clear();
        windows = std::make_shared<ScriptedWindows>();
        service = std::make_unique<DesktopScrapService>(store, windows, AddressPolicy::forJobs().withLookup(lookup));
        service->setMachineReadings([this] { return machine; });
        test::Gate& held = wait == Wait::lookup ? lookups : wait == Wait::keychain ? store->readsOfHeldKeys : windows->creating;
        if (wait == Wait::keychain)
            store->heldKeys << StorageKeys::isBrowserViewEnabled;
        held.close();
        ScrapJob html = job(QStringLiteral("HTML"));
        html.url = QStringLiteral("https://news.example/today");
        launch(html);
        pass(1s);
        ASSERT_EQ(held.waiting(), 1) << "the job waits there";
        service->stopAll();
        held.open();
        pass(10s);
        store->heldKeys.clear();
        EXPECT_TRUE(std::ranges::all_of(windows->created, [](const auto& w) { return w->isClosed(); })) << "no window of the job is open";
        if (wait != Wait::window) {
            EXPECT_TRUE(windows->created.empty());
        }
        EXPECT_TRUE(windows->created.empty() || windows->created[0]->loaded.isEmpty()) << "nothing was loaded";
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].first, JobFailure::stopped);
        EXPECT_EQ(service->runningJobs(), 0);
    }
}

// A job's whole time is bounded: a polling budget of decades (as a server may ask) ends with the
// job's deadline, its window closed and its slot free; a job that waits for a window past its
// deadline leaves the queue.
TEST_F(ScrapServiceTest, AJobEndsAtItsDeadlineWhetherItRunsOrWaitsForAWindow)
{
    service->setWindowLimit(1);
    ScrapJob endless = job(QStringLiteral("TWITTER_PROFILE"));
    endless.jobId = QStringLiteral("endless");
    endless.baseWaitSeconds = std::numeric_limits<int>::max();
    endless.receivedAt = clock->now();
    launch(endless);
    ScrapJob late = job(QStringLiteral("TWITTER_PROFILE"));
    late.jobId = QStringLiteral("late");
    late.receivedAt = clock->now().addSecs(-14 * 60); // it waited in the node before
    launch(late);
    pass(1s);
    EXPECT_EQ(service->waitingJobs(), 1);
    pass(61s);
    ASSERT_EQ(failures.size(), 1u) << "the waiting job left the queue at its deadline";
    EXPECT_EQ(failures[0], std::make_pair(JobFailure::failed, QString::fromLatin1(DesktopScrapService::kWaitedPastDeadlineReason)));
    EXPECT_EQ(service->waitingJobs(), 0);
    EXPECT_EQ(windows->created.size(), 1u);
    pass(std::chrono::seconds(std::chrono::minutes(14)));
    ASSERT_EQ(failures.size(), 2u) << "the endless job ended at its deadline";
    EXPECT_EQ(failures[1], std::make_pair(JobFailure::failed, QString::fromLatin1(DesktopScrapService::kPastDeadlineReason)));
    EXPECT_TRUE(windows->created[0]->closedAt.has_value());
    EXPECT_EQ(service->runningJobs(), 0);
    EXPECT_LE(windows->created[0]->polls, 15 * 60) << "no poll beyond the job's time";
}

} // namespace
} // namespace qn
