// The scraping script in the real web engine against localnet's X-like pages, the page scraper
// end to end, and a post job from the job channel to the result the node sends back.
#include "x_page_fixture.h"

#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "home/home_fakes.h"
#include "home/node_on_channel.h"
#include "job_pages.h"
#include "localnet_process.h"
#include "run_job.h"
#include "x_session.h"

#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/qt_web_view_window.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/home_controller.h"
#include "feature/utils/desktop_webview_utils.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <csignal>


namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using Json = nlohmann::ordered_json;

using test::waitUntil;
using test::ScraperEngineTest;

TEST_F(ScraperEngineTest, EvaluationGivesNoneTextOrJsonInPageKeyOrder)
{
    const auto window = open(QStringLiteral("/plain"));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("null"))), std::nullopt);
    EXPECT_EQ(await(window->evaluate(QStringLiteral("undefined"))), std::nullopt);
    EXPECT_EQ(await(window->evaluate(QStringLiteral("'a\"b'"))), QStringLiteral("a\"b"));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("({z: 1, a: [true, null, 'x'], m: {b: 2, a: 1}})"))),
              QStringLiteral(R"({"z":1,"a":[true,null,"x"],"m":{"b":2,"a":1}})"));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("1.5"))), QStringLiteral("1.5"));
    EXPECT_THROW(await(window->evaluate(QStringLiteral("nothingHere.x"))), ScriptError);
    EXPECT_EQ(await(window->evaluate(QStringLiteral("document.title"))), QStringLiteral("Plain page"));

    // The job id reaches the page unchanged, whatever it holds.
    const QString id = QStringLiteral("a\"b\\c\nd'e\u2028f");
    await(window->evaluate(DesktopScrapService::buildInjection(id, QStringLiteral("window.seenId = window.currentJobId;"))));
    ASSERT_TRUE(waitUntil([&] { return await(window->evaluate(QStringLiteral("window.seenId"))).has_value(); }));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("window.seenId"))), id);
}

// Evaluations sent while the window's first page is still on its way: each one ends, with a value
// or a ScriptError, even where the engine drops it with its document (then after the time limit).
TEST_F(ScraperEngineTest, EvaluationsDuringTheFirstLoadAllEnd)
{
    std::shared_ptr<WebViewWindow> window = await(createDesktopWebview(*windows, false));
    opened.push_back(window);
    window->load(QUrl(localnet.xWebOrigin() + QStringLiteral("/ada_quenlo?posts=12&shown=12")));
    int ended = 0;
    constexpr int kSent = 20;
    for (int i = 0; i < kSent; ++i) {
        spawn([](std::shared_ptr<WebViewWindow> w, int& count) -> QCoro::Task<> {
            try {
                (void)co_await w->evaluate(QStringLiteral("document.readyState"));
            } catch (const ScriptError&) {
            }
            ++count;
        }(window, ended));
        waitUntil([] { return false; }, 150);
    }
    EXPECT_TRUE(waitUntil([&] { return ended == kSent; }, 30000, clock.get(), 500ms)) << ended << " of " << kSent << " ended";
}

// A page busy with its answer (a page of megabytes being serialised on a loaded machine) is waited
// for past the half minute an idle page gets; a renderer that ended fails the evaluation at once.
TEST_F(ScraperEngineTest, ABusyPageIsWaitedForAndAnEndedRendererFailsAtOnce)
{
    const auto window = open(QStringLiteral("/plain"));
    struct Outcome {
        std::optional<QString> value;
        QString error;
        bool done = false;
    };
    const auto evaluate = [&](const QString& script, Outcome& out) {
        spawn([](std::shared_ptr<WebViewWindow> w, QString s, Outcome& o) -> QCoro::Task<> {
            try {
                o.value = co_await w->evaluate(std::move(s));
            } catch (const ScriptError& e) {
                o.error = QString::fromUtf8(e.what());
            }
            o.done = true;
        }(window, script, out));
    };
    // Five seconds of the clock every tenth of a real second, until it ends: the virtual minute
    // passes while the renderer works through a second and a half of real time.
    const auto passUntilDone = [&](Outcome& out) {
        int steps = 0;
        for (; !out.done && steps < 40; ++steps) {
            waitUntil([] { return false; }, 100);
            clock->advance(5s);
        }
        return steps;
    };

    Outcome busy;
    evaluate(QStringLiteral("(() => { const end = Date.now() + 1500; let n = 0; while (Date.now() < end) ++n; return 'worked'; })()"), busy);
    const int busySteps = passUntilDone(busy);
    ASSERT_TRUE(busy.done);
    EXPECT_EQ(busy.value, QStringLiteral("worked")) << busy.error.toStdString();
    EXPECT_GT(busySteps, 6) << "more than the 30 s an idle page gets passed on the clock";
    // The answer came after many steps: nothing of them still waits for it, or holds it.
    EXPECT_TRUE(waitUntil([] { return QtWebViewWindowService::pendingEvaluations() == 0; }, 2000))
        << QtWebViewWindowService::pendingEvaluations() << " evaluations still held";

    // The renderer ends in the middle of an answer (it crashed, or the system ended it).
    QWebEngineView* view = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* v = qobject_cast<QWebEngineView*>(widget); v && v->url().path() == QStringLiteral("/plain"))
            view = v;
    ASSERT_NE(view, nullptr);
    const qint64 renderer = view->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    Outcome lost;
    evaluate(QStringLiteral("(() => { while (true) {} })()"), lost);
    waitUntil([] { return false; }, 300);
    ::kill(static_cast<pid_t>(renderer), SIGKILL);
    const int lostSteps = passUntilDone(lost);
    ASSERT_TRUE(lost.done);
    EXPECT_FALSE(lost.value.has_value());
    EXPECT_TRUE(lost.error.contains(QStringLiteral("renderer ended"))) << lost.error.toStdString();
    EXPECT_LE(lostSteps, 3) << "no half-minute wait for an answer that cannot come";
}

TEST_F(ScraperEngineTest, ProfileTakesTheLimitWithRecordsInKeyOrder)
{
    const auto window = open(QStringLiteral("/ada_quenlo?posts=30&reposts=1&defaultpic=2&video=3"));
    const Json posts = collect(window, QStringLiteral("getProfilePosts(20, 100);"));
    ASSERT_EQ(posts.size(), 20u) << "20 of the 30 visible";
    const std::string origin = localnet.xWebOrigin().toStdString();
    EXPECT_EQ(await(window->evaluate(QStringLiteral("window.totalData"))), QStringLiteral("20"));
    const Json expected = {
        {"content", "Post 0 from @ada_quenlo & friends more of 1000"},
        {"image", origin + "/media/1000.jpg"},
        {"video", Json::array()},
        {"postedAt", "2025-03-01T10:00:00.000Z"},
        {"tweetId", "1000"},
        {"username", "ada_quenlo"},
        {"tweetUrl", "/ada_quenlo/status/1000"},
        {"isRetweet", false},
        {"likesCount", 0},
        {"retweetsCount", 1200},
        {"repliesCount", 3},
        {"viewsCount", 5100},
    };
    EXPECT_EQ(posts[0].dump(), expected.dump()) << "keys in order";
    EXPECT_TRUE(posts[1]["isRetweet"].get<bool>()) << "a repost";
    EXPECT_EQ(posts[2]["image"], "") << "a default profile picture";
    EXPECT_EQ(posts[3]["video"], Json::array({origin + "/video/1003.mp4", origin + "/video/1003.webm"}));
    EXPECT_EQ(posts[19]["tweetId"], "1019");
}

TEST_F(ScraperEngineTest, ProfileSkipsPostsWithoutStatusLinkAndStopsAfterItsFourthPass)
{
    const auto window = open(QStringLiteral("/ada_quenlo?posts=8&nolink=2,5"));
    const Json posts = collect(window, QStringLiteral("getProfilePosts(20, 50);"));
    ASSERT_EQ(posts.size(), 6u);
    for (const auto& p : posts)
        EXPECT_NE(p["tweetId"], "1002");
    const QStringList lines = consoleLines(window);
    EXPECT_TRUE(lines.contains(QStringLiteral("Current Depth: 4")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Current Depth: 5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("No more post found, stopping."))) << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("Last Total Data: 6")), 3) << "passes 1 to 3; the fourth stops before it";
}

TEST_F(ScraperEngineTest, ProfileLoadsMorePostsAsItScrolls)
{
    const auto window = open(QStringLiteral("/ada_quenlo?posts=40&shown=6&more=6"));
    const Json posts = collect(window, QStringLiteral("getProfilePosts(20, 200);"));
    EXPECT_GT(posts.size(), 6u) << "cells appeared after scrolling";
    EXPECT_LE(posts.size(), 20u);
}

TEST_F(ScraperEngineTest, HiddenJobWindowsRunAsVisiblePagesWithoutAWindowOnScreen)
{
    const auto window = open(QStringLiteral("/plain"));
    // The page believes it is shown (so its timers and lazy loading run at full speed) at the job
    // window's size...
    EXPECT_EQ(await(window->evaluate(QStringLiteral("document.visibilityState + ' ' + document.hidden"))), QStringLiteral("visible false"));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("innerWidth + 'x' + innerHeight"))), QStringLiteral("1366x1080"));
    // ...while no window of it was ever put on a screen.
    int jobViews = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QWebEngineView*>(widget) || !widget->isVisible())
            continue;
        ++jobViews;
        EXPECT_TRUE(!widget->windowHandle() || !widget->windowHandle()->isVisible()) << "a job window was mapped";
    }
    EXPECT_GE(jobViews, 1);
    if (qEnvironmentVariableIsSet("QUENLO_TEST_WAYLAND_PASS")) {
        EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland")) << "the Wayland pass ran elsewhere";
    }
}

TEST_F(ScraperEngineTest, CountsConvertKAndMSuffixes)
{
    const auto window = open(QStringLiteral("/plain"));
    await(window->evaluate(DesktopScrapService::buildInjection(QStringLiteral("v"), QStringLiteral("window.getValForTest = getVal;"))));
    ASSERT_TRUE(waitUntil([&] { return await(window->evaluate(QStringLiteral("typeof window.getValForTest"))) == QStringLiteral("function"); }));
    EXPECT_EQ(await(window->evaluate(QStringLiteral("['12', '1.2K', '3M', '1.5k', '2M', '7m', 'abc', '0'].map(window.getValForTest)"))),
              QStringLiteral("[12,1200,3000000,1500,2000000,7000000,null,0]"));
}

TEST_F(ScraperEngineTest, FollowListTakesTheFirstHundredDistinctAccounts)
{
    const auto window = open(QStringLiteral("/ada_quenlo/following?cells=150&shown=60&more=50"));
    const Json users = collect(window, QStringLiteral("getFollowList();"));
    ASSERT_EQ(users.size(), 100u);
    const std::string origin = localnet.xWebOrigin().toStdString();
    EXPECT_EQ(users[0].dump(), Json({{"link", origin + "/follower0"},
                                     {"username", "follower0"},
                                     {"name", "Follower 0"},
                                     {"image", origin + "/images/follower0_normal.png"}})
                                   .dump());
    // Cell 10 repeats cell 5 and is left out; cell 11 has 5's link under another name and stays.
    EXPECT_EQ(users[10]["name"], "Follower Five");
    EXPECT_EQ(users[10]["username"], "follower5");
    EXPECT_EQ(users[99]["username"], "follower100");
}

TEST_F(ScraperEngineTest, RepliesIncludeTheHiddenOnesOnceRevealed)
{
    const auto window = open(QStringLiteral("/ada_quenlo/status/77?replies=5&hidden=2&spam=1"));
    await(window->evaluate(DesktopScrapService::buildInjection(QStringLiteral("p"), QStringLiteral("showHiddenComments();"))));
    const Json records = collect(window, QStringLiteral("getComments(20, 100);"));
    QStringList ids;
    for (const auto& r : records)
        ids << QString::fromStdString(r["tweetId"].get<std::string>());
    EXPECT_EQ(ids, (QStringList{"77", "7700", "7701", "7702", "7703", "7704", "77h0", "77h1", "77s0"}));
    EXPECT_FALSE(ids.contains(QStringLiteral("grok"))) << "buttons near Grok are left alone";
    EXPECT_EQ(records[0]["repliesCount"], 8);
}

// The page scraper itself: a profile job in a real window, on the virtual clock paced to real time.
TEST_F(ScraperEngineTest, ScrapServiceRunsAProfileJobAndAnHtmlJob)
{
    DesktopScrapService service(store, windows, policy, xWeb());
    std::vector<std::pair<QString, QString>> results;
    const auto collectResult = [&](const JobOutcome& outcome) {
        if (outcome)
            results.emplace_back(outcome->text, outcome->contentType);
    };
    // The page runs in real time; the scraper waits on the virtual clock, here twice as fast (held
    // while the page first loads, unless the test is about a page still loading).
    const auto runJob = [&](const ScrapJob& job, bool holdWhileLoading = true) {
        test::startJob(service, job, collectResult);
        waitUntil([&] { return !results.empty(); }, 30000, clock.get(), 50ms, holdWhileLoading ? test::jobPageLoading : std::function<bool()>{});
    };

    ScrapJob profile;
    profile.type = QStringLiteral("TWITTER_PROFILE");
    profile.url = localnet.xWebOrigin() + QStringLiteral("/ada_quenlo?posts=12");
    profile.jobId = QStringLiteral("job-p");
    profile.limit = 10;
    profile.scrollPauseTime = 1000;
    profile.baseWaitSeconds = 20;
    runJob(profile);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, QStringLiteral("application/json"));
    EXPECT_EQ(Json::parse(results[0].first.toStdString()).size(), 10u);

    ScrapJob html = profile;
    html.type = QStringLiteral("HTML");
    html.url = localnet.xWebOrigin() + QStringLiteral("/plain");
    results.clear();
    runJob(html);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, QStringLiteral("plain/text"));
    EXPECT_TRUE(results[0].first.startsWith(QStringLiteral("<html><head><title>Plain page</title></head><body><h1>Plain page</h1>")))
        << results[0].first.toStdString();
    EXPECT_FALSE(results[0].first.contains(u'\n'));

    // A page still arriving when the minimum wait is over: the job takes it once it has loaded.
    html.url = localnet.xWebOrigin() + QStringLiteral("/trickle?ms=4000");
    results.clear();
    runJob(html, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, QStringLiteral("plain/text"));
    EXPECT_TRUE(results[0].first.contains(QStringLiteral("<p>Second half.</p>"))) << results[0].first.toStdString();

    // A page not even answered when the minimum wait is over: the window still shows its blank first
    // document, which is complete; the job waits for the page itself.
    html.url = localnet.xWebOrigin() + QStringLiteral("/trickle?headers=5000&ms=0");
    results.clear();
    runJob(html, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].first.contains(QStringLiteral("<p>Second half.</p>"))) << results[0].first.toStdString();
}

// A post job from the job channel: the real scraper in the real engine, and the node's answer
// separates the post from its replies.
TEST_F(ScraperEngineTest, PostJobFromTheChannelIsAnsweredWithThePostAndItsReplies)
{
    DesktopScrapService scraper(store, windows, policy, xWeb());
    test::NodeOnChannel node(store, scraper, localnet.wsBase());
    ASSERT_TRUE(node.switchOn());
    HomeController& controller = *node.controller;

    const QString url = localnet.xWebOrigin() + QStringLiteral("/ada_quenlo/status/77?replies=5&hidden=2&spam=1");
    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "TWITTER_POST"}, {"url", url.toStdString()}, {"job_id", "post-77"}, {"replies_count", 10}}}});
    Json answer;
    // The scraper's waits pass on the virtual clock twice as fast as real time.
    const bool answered = waitUntil(
        [&] {
            for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received"))) {
                const Json j = Json::parse(frame.get<std::string>(), nullptr, false);
                if (j.is_object() && j.value("text", std::string()) == "TWITTER_SCRAPE_RESULT")
                    answer = j;
            }
            return !answer.is_null();
        },
        40000, clock.get(), 50ms, test::jobPageLoading);
    ASSERT_TRUE(answered);
    const Json data = answer["data"];
    EXPECT_EQ(data["post"]["tweetId"], "77");
    QStringList replies;
    for (const auto& r : data["reply"])
        replies << QString::fromStdString(r["tweetId"].get<std::string>());
    EXPECT_EQ(replies, (QStringList{"7700", "7701", "7702", "7703", "7704", "77h0", "77h1", "77s0"}));
    await(controller.setActive(false));
}

} // namespace
} // namespace qn

#include "core/log/log.h"
#include "feature/node/home_web_view.h"

#include <QWebEnginePage>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace qn {
namespace {

TEST_F(ScraperEngineTest, HomeWebViewDeliversCollectorResultsThroughConsolePrint)
{
    QString console;
    Log::setConsoleWriter([&](const QString& block) { console += block; });
    // The writer goes with `console`: the view's deferred deletions still log after the test's body.
    const auto writerGoes = qScopeGuard([] { Log::setConsoleWriter({}); });
    std::vector<std::pair<QString, QString>> delivered;
    HomeWebView home([&](const QString& data, const QString& jobId) { delivered.emplace_back(data, jobId); }, nullptr, policy);
    home.resize(800, 600);
    home.show();
    home.initWebView();
    ASSERT_TRUE(test::giveXSession(*home.view()->page()->profile(), test::signInToX(localnet), localnet.xWebOrigin()));
    const QUrl url(localnet.xWebOrigin() + QStringLiteral("/ada_quenlo?posts=5"));
    home.view()->load(url);
    const auto evaluate = [&](const QString& script) {
        std::optional<QVariant> result;
        home.view()->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(QVariant());
    };
    ASSERT_TRUE(waitUntil([&] { return evaluate(QStringLiteral("document.readyState === 'complete' && typeof consolePrint === 'object'")).toBool(); }));
    EXPECT_EQ(evaluate(QStringLiteral("navigator.userAgent")).toString(), QString::fromLatin1(HomeWebView::kUserAgent));
    EXPECT_TRUE(waitUntil([&] { return console.contains(QStringLiteral("Loaded ") + url.toString() + QStringLiteral(" page")); }));

    evaluate(DesktopScrapService::buildInjection(QStringLiteral("job-9"), QStringLiteral("getProfilePosts(3, 50);")));
    ASSERT_TRUE(waitUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered[0].second, QStringLiteral("job-9"));
    const Json data = Json::parse(delivered[0].first.toStdString());
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[2]["tweetId"], "1002");

    // A page that answers with an error status is logged as an error.
    const QUrl missing(localnet.xWebOrigin() + QStringLiteral("/media/nothing.jpg"));
    home.view()->load(missing);
    EXPECT_TRUE(waitUntil([&] { return console.contains(QStringLiteral("404")) && console.contains(missing.toString()); })) << console.toStdString();
}

TEST(ConsolePrintTest, MessagesMustBeObjectsWithATextJobId)
{
    std::vector<std::pair<QString, QString>> delivered;
    HomeWebView home([&](const QString& data, const QString& jobId) { delivered.emplace_back(data, jobId); });
    home.deliver(QStringLiteral(R"({"jobId":"j1","data":[{"b":1,"a":2}]})"));
    home.deliver(QStringLiteral(R"({"jobId":"j2"})"));
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], std::make_pair(QStringLiteral(R"([{"b":1,"a":2}])"), QStringLiteral("j1")));
    EXPECT_EQ(delivered[1].first, QStringLiteral("null"));
    for (const char* bad : {"not json", "[1]", R"({"jobId":5,"data":[]})", R"({"data":[]})"})
        EXPECT_THROW(home.deliver(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    EXPECT_EQ(delivered.size(), 2u);
}

} // namespace
} // namespace qn
