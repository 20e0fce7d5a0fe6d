// The node worker against localnet's job channel, with fakes for the repository and the scraper.
#include "home_controller_fixture.h"

#include "core/overlay/loading_overlay.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/job_runner.h"

#include <QDir>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::HomeControllerTest;
using test::kPrincipal;
using Json = nlohmann::ordered_json;

TEST(HomeControllerRetryTest, BackOffDelays)
{
    const std::pair<int, int> cases[] = {
        {1, 5}, {2, 10}, {3, 30}, {4, 60}, {5, 90}, {6, 120}, {7, 120}, {8, 120},
        // From 71,582,791 on, attempt × 30 no longer fits an int.
        {71582790, 120}, {71582791, 120}, {std::numeric_limits<int>::max(), 120},
    };
    for (const auto& [attempt, delay] : cases)
        EXPECT_EQ(HomeController::_getRetryDelay(attempt), delay) << "attempt " << attempt;
}

TEST(HomeControllerAddressTest, TheChannelAddressAlwaysHasAPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ws://backend.example", "ws://backend.example/?principalId=Bearer%20em77e-bvlzu-aq"},
        {"ws://backend.example/", "ws://backend.example/?principalId=Bearer%20em77e-bvlzu-aq"},
        {"ws://backend.example/jobs/v1", "ws://backend.example/jobs/v1?principalId=Bearer%20em77e-bvlzu-aq"},
        {"wss://backend.example:8443", "wss://backend.example:8443/?principalId=Bearer%20em77e-bvlzu-aq"},
        {"ws://127.0.0.1:18081", "ws://127.0.0.1:18081/?principalId=Bearer%20em77e-bvlzu-aq"},
    };
    for (const auto& [base, address] : cases)
        EXPECT_EQ(HomeController::channelAddress(QString::fromLatin1(base), kPrincipal).toString(QUrl::FullyEncoded), QString::fromLatin1(address)) << base;
}

TEST_F(HomeControllerTest, SwitchingOnConnectsRegistersAndReports)
{
    store->set(StorageKeys::twitterSession,
               QStringLiteral(R"({"authToken":"t","authTokenSecret":"s","userId":1,"userName":"Ada","screenName":"ada","thumbnail":"u"})"));
    switchOn();
    EXPECT_EQ(state().node, NodeStatus::on());
    EXPECT_EQ(controller->channel().reconnectAttempts(), 0);
    EXPECT_EQ(controller->jobRunner().webView(), webView);
    EXPECT_EQ(controller->channel().wsClientId(), QStringLiteral("client-1"));
    // localnet accepted "?principalId=Bearer%20<id>" for a known user, then took the registration.
    const Json frames = received();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], R"({"principal_id":"em77e-bvlzu-aq","twitter_id":"Ada"})");
    const auto reports = receivedOf("INTERNET_SPEED_TEST");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].dump(), R"({"data":{"downloadSpeed":0.0,"ping":0},"text":"INTERNET_SPEED_TEST","client_id":null,"user_principal_id":"em77e-bvlzu-aq"})");
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_websocket.log")).contains(QStringLiteral("] INFO: WebSocket connected successfully\n")));

    // The speed report goes out every 60 seconds while the node is on, now with the client id.
    pass(60s);
    waitFor([this] { return receivedOf("INTERNET_SPEED_TEST").size() == 2; });
    EXPECT_EQ(receivedOf("INTERNET_SPEED_TEST")[1]["client_id"], "client-1");

    await(controller->setActive(false));
    EXPECT_FALSE(state().node.isConnected());
    EXPECT_EQ(state().node, NodeStatus::off());
    EXPECT_FALSE(controller->speedReportRunning());
    // Off: no more reports, but the 300-second measurements go on.
    const int pings = repository.pingCalls;
    const size_t reportsBefore = receivedOf("INTERNET_SPEED_TEST").size();
    clock->advance(300s);
    waitFor([&] { return repository.pingCalls == pings + 1; });
    EXPECT_EQ(receivedOf("INTERNET_SPEED_TEST").size(), reportsBefore);
}

TEST_F(HomeControllerTest, RegistrationWithoutAnXAccountLeavesTheKeyOut)
{
    switchOn();
    EXPECT_EQ(received()[0], R"({"principal_id":"em77e-bvlzu-aq"})");
}

TEST_F(HomeControllerTest, FailedConnectionsBackOffAndOffCancelsTheRetry)
{
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    await(controller->setActive(true, webView));
    EXPECT_FALSE(state().node.isConnected());
    EXPECT_TRUE(state().node.isConnecting());
    EXPECT_EQ(controller->channel().reconnectAttempts(), 1);
    EXPECT_EQ(state().snackbarMessage, QStringLiteral("Retrying WebSocket connection in 5 seconds... (attempt 1)"));
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_websocket.log")).contains(QStringLiteral("] ERROR: connectWebSocket error ")));

    for (const auto& [delay, attempt] : std::vector<std::pair<int, int>>{{5, 2}, {10, 3}, {30, 4}, {60, 5}, {90, 6}, {120, 7}, {120, 8}}) {
        clock->advance(std::chrono::seconds(delay) - 1ms);
        QTest::qWait(20);
        EXPECT_EQ(controller->channel().reconnectAttempts(), attempt - 1) << "retried too early";
        clock->advance(1ms);
        waitFor([&] { return controller->channel().reconnectAttempts() == attempt; });
        EXPECT_EQ(controller->jobRunner().webView(), webView) << "the retry uses the last handle";
    }
    EXPECT_EQ(state().snackbarMessage, QStringLiteral("Retrying WebSocket connection in 120 seconds... (attempt 8)"));

    await(controller->setActive(false));
    EXPECT_FALSE(controller->retryPending());
    EXPECT_EQ(controller->channel().reconnectAttempts(), 0);
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    clock->advance(10min);
    QTest::qWait(50);
    EXPECT_FALSE(state().node.isConnected());
    EXPECT_EQ(state().node, NodeStatus::off());
}

TEST_F(HomeControllerTest, ARetryThatSucceedsResetsTheAttempts)
{
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    await(controller->setActive(true, webView));
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    clock->advance(5s);
    waitFor([this] { return state().node.isConnected(); });
    EXPECT_EQ(controller->channel().reconnectAttempts(), 0);
}

TEST_F(HomeControllerTest, AServerCloseReconnectsAfterFiveSecondsWithTheSameHandle)
{
    switchOn();
    const auto first = controller->channel().service();
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] {
        return readLog(QStringLiteral("2025-03-07_websocket.log")).contains(QStringLiteral("WARNING: WebSocket connection closed unexpectedly"));
    });
    // The dead channel is forgotten at once: nothing is sent into it, and the screens say "connecting".
    waitFor([this] { return !controller->channel().service() && !state().node.isConnected() && controller->retryPending(); });
    EXPECT_TRUE(state().node.isConnecting());
    EXPECT_FALSE(controller->channel().wsClientId().has_value());
    clock->advance(5s);
    waitFor([&] { return state().node.isConnected() && controller->channel().service() && controller->channel().service() != first; });
    EXPECT_EQ(controller->channel().reconnectAttempts(), 0);
    EXPECT_EQ(controller->jobRunner().webView(), webView);
}

TEST_F(HomeControllerTest, FramesThatAreNotObjectsAreDroppedAndRecordedAsCrashes)
{
    switchOn();
    for (const char* frame : {"", "not json", "[1,2]"})
        localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", frame}});
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", R"({"success":true,"message":"Registration successful"})"}});
    waitFor([this] { return controller->channel().wsClientId() == QStringLiteral("null"); });
    const QString crashes = readLog(QStringLiteral("2025-03-07_crash.log"));
    EXPECT_EQ(crashes.count(QStringLiteral("StackTrace: ")), 2) << crashes.toStdString();
    EXPECT_TRUE(state().node.isConnected()) << "the connection stays open";
}

TEST(HomeControllerJobTest, JobFieldsFromTheMessage)
{
    struct Case {
        Json message;
        int limit;
        int scrollPause;
        int wait;
        bool notice = false; // a value was held at 2^31 - 1
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    const Json base = {{"function", "TWITTER_SCRAPE"}, {"url", "http://x/ada"}, {"job_id", "j"}};
    const auto with = [&base](Json extra) {
        Json m = base;
        for (const auto& [k, v] : extra.items())
            m[k] = v;
        return m;
    };
    const Case cases[] = {
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 0}}), 20, 1000, 8},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 50}}), 50, 1000, 16},
        {with({{"type", "TWITTER_POST"}, {"replies_count", 0}, {"post_count", 50}}), 20, 1000, 8},
        {with({{"type", "TWITTER_POST"}, {"replies_count", 35}}), 35, 1000, 12},
        {with({{"type", "TWITTER_POST"}}), 20, 1000, 8},
        {with({{"type", "TWITTER_POST"}, {"replies_count", nullptr}, {"post_count", nullptr}}), 20, 1000, 8},
        {with({{"type", "TWITTER_FOLLOW_LIST"}, {"post_count", 70}}), 20, 1000, 8},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 100}, {"scrollPauseTime", 1500}}), 100, 1500, 41},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 1}}), 1, 1000, 4},
        {with({{"type", "HTML"}, {"scrollPauseTime", 500}}), 20, 1000, 8},
        {with({{"type", "HTML"}, {"scrollPauseTime", 1000.5}}), 20, 1000, 8},
        {with({{"type", "HTML"}, {"scrollPauseTime", "2000"}}), 20, 1000, 8},
        {with({{"type", "HTML"}, {"scrollPauseTime", 2500}}), 20, 2500, 16},
        // Values beyond the job's ints are held at 2^31 - 1 (with a notice), never wrapped to a negative or small number.
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 2147483647}}), kMax, 1000, 536870915},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 2147483648LL}}), kMax, 1000, 536870915, true},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 4294967297LL}}), kMax, 1000, 536870915, true},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 18446744073709551615ULL}}), kMax, 1000, 536870915, true},
        // An integer literal too long for 64 bits (the parser holds it as a floating-point number).
        {with({{"type", "TWITTER_POST"}, {"replies_count", Json::parse("100000000000000000000")}}), kMax, 1000, 536870915, true},
        {with({{"type", "TWITTER_POST"}, {"replies_count", Json::parse("-100000000000000000000")}}), 20, 1000, 8},
        {with({{"type", "HTML"}, {"scrollPauseTime", 4294967296LL}}), 20, kMax, 10737422, true},
        {with({{"type", "HTML"}, {"scrollPauseTime", Json::parse("100000000000000000000")}}), 20, kMax, 10737422, true},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 100000}, {"scrollPauseTime", 100000000}}), 100000, 100000000, kMax, true},
        {with({{"type", "TWITTER_PROFILE"}, {"post_count", 2147483647}, {"scrollPauseTime", 2147483647}}), kMax, kMax, kMax, true},
    };
    QString console;
    Log::setConsoleWriter([&console](const QString& block) { console += block; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.dump());
        console.clear();
        ScrapJob job;
        try {
            job = HomeController::jobFromMessage(c.message, QDateTime());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(job.limit, c.limit);
        EXPECT_EQ(job.scrollPauseTime, c.scrollPause);
        EXPECT_EQ(job.baseWaitSeconds, c.wait);
        EXPECT_EQ(console.contains(QStringLiteral("is beyond 2147483647")), c.notice) << console.toStdString();
    }
    Log::setConsoleWriter({});
    EXPECT_THROW((void)HomeController::jobFromMessage(with({{"type", "TWITTER_PROFILE"}, {"post_count", "5"}}), QDateTime()), std::invalid_argument);
    EXPECT_THROW((void)HomeController::jobFromMessage(with({{"type", "TWITTER_PROFILE"}, {"post_count", 5.5}}), QDateTime()),
                 std::invalid_argument);
    EXPECT_THROW((void)HomeController::jobFromMessage(with({{"type", 5}}), QDateTime()), std::invalid_argument);
    EXPECT_EQ(HomeController::mapText(with({{"type", "X"}, {"post_count", 2}})), QStringLiteral("{function: TWITTER_SCRAPE, url: http://x/ada, job_id: j, type: X, post_count: 2}"));
}

TEST_F(HomeControllerTest, AJobRunsIsSentAndLeavesOnCompletion)
{
    switchOn();
    const int loadsBefore = repository.userDataCalls;
    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "TWITTER_PROFILE"}, {"url", "http://127.0.0.1:18083/ada"}, {"job_id", "job-a"}, {"post_count", 2}}}, {"reward", 0.5}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    EXPECT_EQ(scraper.jobs[0].jobId, QStringLiteral("job-a"));
    EXPECT_EQ(scraper.jobs[0].limit, 2);
    EXPECT_EQ(webView->cacheClears, 1);
    ASSERT_TRUE(controller->jobs().contains(QStringLiteral("job-a")));
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_scrap.log"))
                    .contains(QStringLiteral("Start Scrapping: ID: job-a, Type: TWITTER_PROFILE, URL: http://127.0.0.1:18083/ada, Limit: 2")));

    pass(65s);
    const QString posts = QStringLiteral(R"([{"tweetId":"1","text":"a"},{"tweetId":"2","text":"b"}])");
    scraper.deliver(0, posts);
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    const Json result = receivedOf("TWITTER_SCRAPE_RESULT")[0];
    EXPECT_EQ(result.dump(), Json({{"data", posts.toStdString()}, {"text", "TWITTER_SCRAPE_RESULT"}, {"client_id", "client-1"},
                                   {"job_id", "job-a"}, {"user_principal_id", kPrincipal.toStdString()}})
                                 .dump());
    // localnet checks the result and answers "JobComplete" with a floating-point reward.
    waitFor([this] { return !controller->jobs().contains(QStringLiteral("job-a")); });
    EXPECT_GT(repository.userDataCalls, loadsBefore);
    const QString scrapLog = readLog(QStringLiteral("2025-03-07_scrap.log"));
    EXPECT_TRUE(scrapLog.contains(QStringLiteral("sendScrapResult: Total Post Scraped for jobId: job-a is 2")));
    EXPECT_TRUE(scrapLog.contains(QStringLiteral("sendScrapResult: Scraping Time for jobId: job-a is 1 minutes 5 seconds")));
    EXPECT_TRUE(scrapLog.contains(QStringLiteral("JobComplete: job-a with reward 0.5")));
}

TEST_F(HomeControllerTest, PostResultsSplitThePostFromItsRepliesUpToTheLimit)
{
    switchOn();
    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "TWITTER_POST"}, {"url", "http://127.0.0.1:18083/ada/status/77"}, {"job_id", "p"}, {"replies_count", 3}}}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    Json items = Json::array();
    for (int i = 0; i < 6; ++i)
        items.push_back({{"tweetId", i == 2 ? "77" : std::to_string(100 + i)}});
    scraper.deliver(0, QString::fromStdString(items.dump()));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    const Json data = receivedOf("TWITTER_SCRAPE_RESULT")[0]["data"];
    EXPECT_EQ(data["post"], Json({{"tweetId", "77"}}));
    EXPECT_EQ(data["reply"], Json::parse(R"([{"tweetId":"100"},{"tweetId":"101"},{"tweetId":"103"}])"));
}

// Jobs sent as raw frames are unknown to localnet's checker, so no "JobComplete" takes them away.
void sendRawJob(test::LocalnetProcess& localnet, const Json& job)
{
    Json message = job;
    message["function"] = "TWITTER_SCRAPE";
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", message.dump()}});
}

TEST_F(HomeControllerTest, InvalidResultsAreSentAsAnEmptyList)
{
    switchOn();
    const char* texts[] = {"null", "[]", ""};
    for (size_t i = 0; i < 3; ++i) {
        const QString jobId = QStringLiteral("raw-%1").arg(i);
        sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", jobId.toStdString()}});
        waitFor([&] { return scraper.jobs.size() == i + 1; });
        scraper.deliver(i, QString::fromLatin1(texts[i]));
        waitFor([&] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == i + 1; });
        EXPECT_EQ(receivedOf("TWITTER_SCRAPE_RESULT")[i]["data"], "[]") << texts[i];
        waitFor([&] { return controller->jobs().find(jobId) && controller->jobs().find(jobId)->completed; });
        EXPECT_TRUE(controller->jobs().find(jobId)->resultAt.has_value()) << "the table keeps that there is a result, not its text";
    }
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_scrap.log")).contains(QStringLiteral("WARNING: sendScrapResult: Invalid data for jobId: raw-0, data: null")));
}

TEST_F(HomeControllerTest, APostNobodyMatchesSendsAnEmptyPostAndTheFirstReplies)
{
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_POST"}, {"url", "http://x/ada/status/9"}, {"job_id", "p"}, {"replies_count", 2}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"},{"tweetId":"2"},{"tweetId":"3"}])"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    const Json data = receivedOf("TWITTER_SCRAPE_RESULT")[0]["data"];
    EXPECT_EQ(data["post"], Json::object());
    EXPECT_EQ(data["reply"], Json::parse(R"([{"tweetId":"1"},{"tweetId":"2"}])"));
}

TEST_F(HomeControllerTest, TwoJobsRunSideBySideAndAnswerUnderTheirOwnIds)
{
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "first"}});
    clock->advance(1s);
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/b"}, {"job_id", "second"}});
    waitFor([this] { return scraper.jobs.size() == 2; });
    EXPECT_EQ(controller->jobs().size(), 2);
    scraper.deliver(1, QStringLiteral(R"([{"tweetId":"b"}])"));
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"a"}])"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 2; });
    const auto results = receivedOf("TWITTER_SCRAPE_RESULT");
    EXPECT_EQ(results[0]["job_id"], "second");
    EXPECT_EQ(results[0]["data"], R"([{"tweetId":"b"}])");
    EXPECT_EQ(results[1]["job_id"], "first");
    waitFor([this] { return controller->jobs().find(QStringLiteral("first"))->completed && controller->jobs().find(QStringLiteral("second"))->completed; });
}

TEST_F(HomeControllerTest, ACompletionBeforeTheResultKeepsTheJobUntilTheNextSetOff)
{
    switchOn();
    sendRawJob(localnet, {{"type", "HTML"}, {"url", "http://x/a"}, {"job_id", "early"}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    const int loads = repository.userDataCalls;
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", R"({"function":"JobComplete","jobId":"early","reward":1.0})"}});
    waitFor([&] { return repository.userDataCalls > loads; });
    QTest::qWait(20);
    ASSERT_TRUE(controller->jobs().contains(QStringLiteral("early")));
    scraper.deliver(0, QStringLiteral("<html></html>"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    waitFor([this] { return controller->jobs().find(QStringLiteral("early"))->completed; });
    await(controller->setActive(false));
    EXPECT_TRUE(controller->jobs().isEmpty());
}

TEST_F(HomeControllerTest, AJobWithWrongTypesIsDroppedAndRecorded)
{
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "bad"}, {"post_count", "5"}});
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", 42}, {"job_id", "bad2"}});
    waitFor([this] { return readLog(QStringLiteral("2025-03-07_crash.log")).count(QStringLiteral("StackTrace: ")) == 2; });
    EXPECT_TRUE(scraper.jobs.empty());
    EXPECT_TRUE(state().node.isConnected()) << "the channel stays open";
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "good"}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    // A count written as an integer too long for 64 bits is no wrong type: the job runs with the largest limit.
    localnet.control("POST", QStringLiteral("/_control/ws/send"),
                     {{"text", R"({"function":"TWITTER_SCRAPE","type":"TWITTER_POST","url":"http://x/a/status/1","job_id":"huge",)"
                               R"("replies_count":100000000000000000000})"}});
    waitFor([this] { return scraper.jobs.size() == 2; });
    ASSERT_EQ(scraper.jobs.size(), 2U);
    EXPECT_EQ(scraper.jobs[1].jobId, QStringLiteral("huge"));
    EXPECT_EQ(scraper.jobs[1].limit, std::numeric_limits<int>::max());
}

TEST_F(HomeControllerTest, JobCompleteWithAnIntegerRewardRefreshesButKeepsTheJob)
{
    switchOn();
    localnet.control("POST", QStringLiteral("/_control/ws/job"), {{"job", {{"type", "HTML"}, {"url", "http://x/a"}, {"job_id", "k"}}}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    const int loads = repository.userDataCalls;
    localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", R"({"function":"JobComplete","jobId":"k","reward":5})"}});
    waitFor([&] { return repository.userDataCalls > loads; });
    QTest::qWait(50);
    EXPECT_TRUE(controller->jobs().contains(QStringLiteral("k")));
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_crash.log")).contains(QStringLiteral("\"reward\" is not a floating-point number")));
}

TEST_F(HomeControllerTest, EarningsRefreshOnlyWhileOn)
{
    repository.userDataCalls = 0;
    controller->_startUserDataAutoRefresh();
    pass(60s);
    QTest::qWait(20);
    EXPECT_EQ(repository.userDataCalls, 0) << "off: the tick loads nothing";
    switchOn();
    const int loads = repository.userDataCalls;
    pass(60s);
    waitFor([&] { return repository.userDataCalls == loads + 1; });
}

TEST_F(HomeControllerTest, StartWithAnUnreachableBackend)
{
    test::FakeHomeRepository failing;
    failing.chart = std::unexpected(test::FakeHomeRepository::failure());
    HomeController fresh(failing, scraper, *authLocal, localnet.wsBase());
    await(fresh.onStart());
    EXPECT_EQ(fresh.state().status, RequestStatus::failure);
    EXPECT_FALSE(fresh.state().userDataEntity.has_value());
    EXPECT_TRUE(fresh.state().chartData.isEmpty());
    EXPECT_EQ(fresh.state().internetSpeed, 0.0);
    EXPECT_EQ(fresh.state().internetPing, 0);
    EXPECT_FALSE(LoadingOverlay::isShown());
}

TEST_F(HomeControllerTest, SpeedFiguresAreKeptOnlyWhenMeasured)
{
    repository.ping = 42;
    repository.speed = 20.0;
    await(controller->checkSpeedTest());
    EXPECT_EQ(state().internetPing, 42);
    EXPECT_EQ(state().internetSpeed, 20.0);
    repository.ping = std::unexpected(test::FakeHomeRepository::failure());
    repository.speed = 30.0;
    clock->advance(300s);
    waitFor([this] { return state().internetSpeed == 30.0; });
    EXPECT_EQ(state().internetPing, 42);
    repository.speed = 0.0;
    clock->advance(300s);
    QTest::qWait(20);
    EXPECT_EQ(state().internetSpeed, 30.0) << "a measurement of 0 is not stored";
}

// What the activity page shows comes from here: every job's kind, address, duration, records,
// outcome and reward.
TEST_F(HomeControllerTest, EveryJobIsRecordedWithItsOutcomeRecordsAndReward)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    localnet.control("POST", QStringLiteral("/_control/ws/job"),
                     {{"job", {{"type", "TWITTER_PROFILE"}, {"url", "http://127.0.0.1:18083/ada?lang=en"}, {"job_id", "sent"}, {"post_count", 2}}},
                      {"reward", 0.5}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    pass(65s);
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"},{"tweetId":"2"}])"));
    waitFor([this] { return !controller->jobs().contains(QStringLiteral("sent")); }); // credited
    const struct {
        Json job;
        JobFailure failure;
        QString reason;
    } failures[] = {
        {{{"type", "HTML"}, {"url", "http://x/a"}, {"job_id", "failed"}}, JobFailure::failed, QStringLiteral("no result")},
        {{{"type", "HTML"}, {"url", "http://10.0.0.1/"}, {"job_id", "refused"}}, JobFailure::refused, QStringLiteral("private address")},
        {{{"type", "TWITTER_POST"}, {"url", "http://x/ada/status/1"}, {"job_id", "wall"}}, JobFailure::loginWall, QStringLiteral("login page")},
        {{{"type", "TWITTER_FOLLOW_LIST"}, {"url", "http://x/ada/following"}, {"job_id", "stopped"}}, JobFailure::stopped, QString()},
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        sendRawJob(localnet, failures[i].job);
        waitFor([&] { return scraper.jobs.size() == i + 2; });
        clock->advance(2s);
        scraper.fail(i + 1, failures[i].failure, failures[i].reason);
        QTest::qWait(5);
    }
    waitFor([&] {
        const ActivitySlice slice = await(activity->page(1, 30));
        return slice.totalRows == 5 && slice.rows[0].outcome == ActivityOutcome::stopped && slice.rows[1].outcome == ActivityOutcome::loginWall;
    });

    const QList<ActivityRecord> rows = await(activity->page(1, 30)).rows;
    ASSERT_EQ(rows.size(), 5);
    struct Expected {
        QString jobId, kind, host, path;
        ActivityOutcome outcome;
        QString reason;
    };
    const Expected expected[] = {
        {QStringLiteral("stopped"), QStringLiteral("follow list"), QStringLiteral("x"), QStringLiteral("/ada/following"), ActivityOutcome::stopped, {}},
        {QStringLiteral("wall"), QStringLiteral("post"), QStringLiteral("x"), QStringLiteral("/ada/status/1"), ActivityOutcome::loginWall, QStringLiteral("login page")},
        {QStringLiteral("refused"), QStringLiteral("page"), QStringLiteral("10.0.0.1"), QStringLiteral("/"), ActivityOutcome::refused, QStringLiteral("private address")},
        {QStringLiteral("failed"), QStringLiteral("page"), QStringLiteral("x"), QStringLiteral("/a"), ActivityOutcome::failed, QStringLiteral("no result")},
        {QStringLiteral("sent"), QStringLiteral("profile"), QStringLiteral("127.0.0.1"), QStringLiteral("/ada"), ActivityOutcome::sent, {}},
    };
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].jobId, expected[i].jobId);
        EXPECT_EQ(rows[i].kind, expected[i].kind) << i;
        EXPECT_EQ(rows[i].host, expected[i].host) << i;
        EXPECT_EQ(rows[i].path, expected[i].path) << i;
        EXPECT_EQ(rows[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(rows[i].reason, expected[i].reason) << i;
    }
    EXPECT_EQ(rows[4].durationMs, 65000);
    EXPECT_EQ(rows[4].records, 2);
    EXPECT_EQ(rows[4].reward, 0.5);
    EXPECT_EQ(rows[3].durationMs, 2000);
    EXPECT_FALSE(rows[3].records.has_value());
    EXPECT_FALSE(rows[3].reward.has_value());
}

// A page the scraper could not read: the job leaves the table with its own outcome, and nothing
// goes to the backend.
TEST_F(HomeControllerTest, AnUnreadablePageEndsTheJobAsAnUnknownLayoutWithNothingSent)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/ada"}, {"job_id", "unreadable"}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    scraper.fail(0, JobFailure::unknownLayout, QStringLiteral("unknown page layout: \"Rate limit / X\""));
    waitFor([this] { return !controller->jobs().contains(QStringLiteral("unreadable")); });
    waitFor([&] { return await(activity->page(1, 30)).rows.value(0).outcome == ActivityOutcome::unknownLayout; });
    EXPECT_EQ(await(activity->page(1, 30)).rows.value(0).reason, QStringLiteral("unknown page layout: \"Rate limit / X\""));
    for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received")))
        EXPECT_EQ(frame.get<std::string>().find("TWITTER_SCRAPE_RESULT"), std::string::npos) << frame.dump();
    EXPECT_FALSE(state().xSessionLapsed) << "not the login wall";
}

TEST_F(HomeControllerTest, AResultThatWaitsForTheChannelIsRecordedAsWaitingThenAsLost)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "late"}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    localnet.control("POST", QStringLiteral("/_control/ws/close"), {{"code", 1001}});
    waitFor([this] { return !controller->channel().wsClientId().has_value(); });
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"},{"tweetId":"2"},{"tweetId":"3"}])"));
    waitFor([this] { return controller->resultsWaiting() == 1; });
    waitFor([&] { return await(activity->page(1, 30)).rows.value(0).outcome == ActivityOutcome::waiting; });
    await(controller->signOut());
    waitFor([&] { return await(activity->page(1, 30)).rows.value(0).outcome == ActivityOutcome::lost; });
    EXPECT_EQ(await(activity->page(1, 30)).rows.value(0).records, 3);
}

// A backend that sends a job again while it runs, or more jobs than the node takes at once: the
// job runs once, the ones beyond the bound are declined and recorded, nothing is sent for them.
TEST_F(HomeControllerTest, AJobIdThatRunsAlreadyIsDeclinedAndTheJobRunsOnce)
{
    switchOn();
    const Json job = {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "twice"}};
    sendRawJob(localnet, job);
    sendRawJob(localnet, job);
    waitFor([this] { return scraper.jobs.size() == 1; });
    waitFor([this] { return readLog(QStringLiteral("2025-03-07_scrap.log")).contains(QStringLiteral("Job twice declined: a job with this id runs already")); });
    EXPECT_EQ(scraper.jobs.size(), 1u) << "not run twice";
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"}])"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    // Once it has ended, the backend may ask for it again.
    sendRawJob(localnet, job);
    waitFor([this] { return scraper.jobs.size() == 2; });
    scraper.deliver(1, QStringLiteral(R"([{"tweetId":"1"}])"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 2; });
    EXPECT_EQ(receivedOf("TWITTER_SCRAPE_RESULT")[1]["job_id"], "twice");
}

// A frame read before Off whose job had not begun yet (its start waits for the cache to be
// cleared) starts nothing after Off: no window, no activity row left "running".
TEST_F(HomeControllerTest, AJobWhoseFrameCameBeforeOffDoesNotStartAfterIt)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    webView->clearing.close();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "late"}});
    waitFor([this] { return webView->clearing.waiting() == 1; });
    await(controller->setActive(false));
    webView->clearing.open();
    waitFor([this] { return webView->clearing.waiting() == 0; });
    processEvents();
    EXPECT_TRUE(scraper.jobs.empty()) << "no job ran after Off";
    EXPECT_TRUE(controller->jobs().isEmpty());
    EXPECT_TRUE(await(activity->page(1, 30)).rows.isEmpty()) << "nothing recorded as running";
}

TEST_F(HomeControllerTest, JobsBeyondTheMostAtOnceAreDeclinedAndRecorded)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    const int most = JobRunner::kMostJobsAtOnce;
    for (int i = 0; i < most + 3; ++i)
        sendRawJob(localnet, {{"type", "HTML"}, {"url", "http://x/p"}, {"job_id", QStringLiteral("j%1").arg(i).toStdString()}});
    const auto declined = [&] {
        int count = 0;
        for (const ActivityRecord& r : await(activity->page(1, 200)).rows)
            count += r.outcome == ActivityOutcome::declined ? 1 : 0;
        return count;
    };
    waitFor([&] { return declined() == 3; });
    EXPECT_EQ(scraper.jobs.size(), static_cast<size_t>(most));
    EXPECT_EQ(controller->jobs().size(), most);
    for (const ActivityRecord& r : await(activity->page(1, 200)).rows) {
        if (r.outcome == ActivityOutcome::declined) {
            EXPECT_EQ(r.reason, QString::fromLatin1(JobRunner::kTooManyJobsReason));
        }
    }
    // A place comes free: the next job runs.
    scraper.deliver(0, QStringLiteral("<html></html>"));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    sendRawJob(localnet, {{"type", "HTML"}, {"url", "http://x/p"}, {"job_id", "after"}});
    waitFor([&] { return scraper.jobs.size() == static_cast<size_t>(most) + 1; });
    EXPECT_EQ(declined(), 3);
}

// The table keeps that a job has its result, not the result; one the backend never confirms goes
// after an hour.
TEST_F(HomeControllerTest, AResultTheBackendNeverConfirmsLeavesTheTableAfterAnHour)
{
    switchOn();
    sendRawJob(localnet, {{"type", "TWITTER_PROFILE"}, {"url", "http://x/a"}, {"job_id", "unconfirmed"}});
    waitFor([this] { return scraper.jobs.size() == 1; });
    scraper.deliver(0, QString(QStringLiteral(R"([{"tweetId":"1","content":"%1"}])")).arg(QString(100000, QLatin1Char('x'))));
    waitFor([this] { return receivedOf("TWITTER_SCRAPE_RESULT").size() == 1; });
    const ScrapJob* kept = controller->jobs().find(QStringLiteral("unconfirmed"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->completed);
    ASSERT_TRUE(kept->resultAt.has_value());
    pass(std::chrono::minutes(59), std::chrono::minutes(1));
    EXPECT_TRUE(controller->jobs().contains(QStringLiteral("unconfirmed"))) << "within the hour it waits for its confirmation";
    pass(std::chrono::minutes(2), std::chrono::minutes(1));
    EXPECT_FALSE(controller->jobs().contains(QStringLiteral("unconfirmed")));
}

} // namespace
} // namespace qn
