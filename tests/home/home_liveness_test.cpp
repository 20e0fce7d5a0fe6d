// A node that runs for weeks: the job channel notices a line that died without a word (pings),
// and the node follows the machine's sleep and its networks. On the virtual clock.
#include "home_controller_fixture.h"

#include "core/async/spawn.h"
#include "core/platform/system_events.h"
#include "feature/node/activity/activity_log.h"

#include <QDir>

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::HomeControllerTest;
using Json = nlohmann::ordered_json;

using test::FakeSystemEvents;

class HomeLivenessTest : public HomeControllerTest {
protected:
    void SetUp() override
    {
        HomeControllerTest::SetUp();
        controller->watchSystem(system);
    }
    Json clients() { return localnet.control("GET", QStringLiteral("/_control/ws/clients")); }
    [[nodiscard]] std::shared_ptr<WebSocketService> channel() const { return controller->channel().service(); }

    FakeSystemEvents system;
};

TEST_F(HomeLivenessTest, AHealthyChannelIsPingedEveryThirtySecondsAndStays)
{
    switchOn();
    const auto first = channel();
    ASSERT_TRUE(first);
    pass(29s);
    EXPECT_EQ(first->pingsSent(), 0);
    pass(1s);
    EXPECT_EQ(first->pingsSent(), 1);
    waitFor([&] { return first->pongsHeard() == 1; });
    pass(10min);
    EXPECT_EQ(first->pingsSent(), 21) << "one every 30 s";
    EXPECT_EQ(channel(), first) << "no reconnection on a live line";
    EXPECT_TRUE(state().node.isConnected());
}

TEST_F(HomeLivenessTest, ALineThatFallsSilentIsNoticedWithinAMinuteAndReconnected)
{
    switchOn();
    const auto first = channel();
    localnet.control("POST", QStringLiteral("/_control/ws/blackhole"));
    // The next ping goes unanswered; the one after it finds it so.
    pass(59s);
    EXPECT_EQ(channel(), first) << "not before the second beat";
    pass(1s);
    waitFor([this] { return !channel() && controller->retryPending(); });
    EXPECT_FALSE(state().node.isConnected());
    EXPECT_TRUE(state().node.isConnecting());
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_websocket.log")).contains(QStringLiteral("ERROR: WebSocket Error: no sign of life from the job channel")));
    // The same back-off as a server that closes: the first wait is 5 s.
    pass(5s);
    waitFor([&] { return state().node.isConnected() && channel() && channel() != first; });
}

TEST_F(HomeLivenessTest, FramesCountAsLifeOnALineThatAnswersNoPings)
{
    switchOn();
    const auto first = channel();
    localnet.control("POST", QStringLiteral("/_control/ws/blackhole"));
    // The server reads nothing and answers no ping, but keeps sending frames: the line is alive.
    for (int i = 0; i < 12; ++i) {
        localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", R"({"message":"SpeedTestComplete"})"}});
        QTest::qWait(20);
        pass(20s);
    }
    EXPECT_EQ(channel(), first) << "no spurious reconnection";
    EXPECT_TRUE(state().node.isConnected());
}

TEST_F(HomeLivenessTest, AfterAWakeUpTheChannelIsCheckedAtOnceAndTheEarningsRefreshed)
{
    switchOn();
    const auto first = channel();
    const int loads = repository.userDataCalls;
    // Asleep: the line died meanwhile, and nobody said so.
    localnet.control("POST", QStringLiteral("/_control/ws/blackhole"));
    pass(10s);
    system.wakeUp();
    EXPECT_EQ(first->pingsSent(), 1) << "a ping at once";
    waitFor([&] { return repository.userDataCalls > loads; });
    // Its answer is due within one interval, not two.
    pass(30s);
    waitFor([this] { return !channel() && controller->retryPending(); });
    pass(5s);
    waitFor([&] { return state().node.isConnected() && channel() && channel() != first; });
}

TEST_F(HomeLivenessTest, AWakeUpCutsAPendingWaitShort)
{
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    await(controller->setActive(true, webView));
    for (int i = 0; i < 5; ++i) // waits of 5, 10, 30, 60 and 90 s: the next one is 120 s
        pass(std::chrono::seconds(HomeController::_getRetryDelay(i + 1)));
    waitFor([this] { return controller->channel().reconnectAttempts() == 6; });
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    system.wakeUp();
    waitFor([this] { return state().node.isConnected(); });
}

TEST_F(HomeLivenessTest, AJumpOfTheWallClockIsAWakeUp)
{
    ClockJumpWatcher watcher;
    int jumps = 0;
    QObject::connect(&watcher, &ClockJumpWatcher::jumped, [&] { ++jumps; });
    pass(10min, 10s);
    EXPECT_EQ(jumps, 0) << "the clocks go alike while the machine runs";
    clock->jumpWallClock(std::chrono::minutes(40)); // 40 minutes of sleep
    pass(10s);
    EXPECT_EQ(jumps, 1);
    clock->jumpWallClock(20s); // a small correction (NTP) is no sleep
    pass(10s);
    EXPECT_EQ(jumps, 1);
}

TEST_F(HomeLivenessTest, WithoutANetworkTheNodeKeepsTryingAtTheLongestWaitAndReconnectsWhenItIsBack)
{
    // The system's word on the network can be wrong: "offline" only slows the node.
    switchOn();
    system.setOnline(false);
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return !channel() && controller->retryPending(); });
    EXPECT_EQ(state().node.kind, NodeStatus::Kind::offline);
    const int before = controller->channel().reconnectAttempts();
    pass(119s, 1s);
    EXPECT_EQ(controller->channel().reconnectAttempts(), before) << "not before the longest wait";
    pass(2s, 1s);
    waitFor([&] { return controller->channel().reconnectAttempts() == before + 1 && controller->retryPending(); });
    EXPECT_TRUE(state().node.isConnecting()) << "still meant to be on";
    pass(10min, 5s);
    EXPECT_EQ(controller->channel().reconnectAttempts(), before + 6) << "one attempt every 120 s";
    // The backend answers although the system still says there is no network: the node is on.
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    pass(120s, 1s);
    waitFor([this] { return state().node.isConnected() && channel(); });
    EXPECT_TRUE(controller->offline());
}

TEST_F(HomeLivenessTest, ANetworkThatComesBackCutsTheWaitShort)
{
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", true}});
    await(controller->setActive(true, webView));
    ASSERT_TRUE(controller->retryPending());
    system.setOnline(false);
    EXPECT_TRUE(controller->retryPending()) << "going offline stops nothing";
    pass(10min, 5s);
    EXPECT_TRUE(controller->retryPending());
    localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", false}});
    system.setOnline(true);
    waitFor([this] { return state().node.isConnected(); });
}

// The user's limits: a paused node stays connected, says why, and declines the jobs that come;
// nothing is sent for them, and the activity records them as paused.
TEST_F(HomeLivenessTest, ALimitThatHoldsPausesTheNodeWhichDeclinesJobsAndStaysConnected)
{
    auto activity = std::make_shared<ActivityLog>(QDir(supportDir()).filePath(QStringLiteral("activity.sqlite")));
    controller->setActivityLog(activity);
    switchOn();
    const auto sendJob = [this](const char* id) {
        Json message = {{"function", "TWITTER_SCRAPE"}, {"type", "HTML"}, {"url", "http://x/a"}, {"job_id", id}};
        localnet.control("POST", QStringLiteral("/_control/ws/send"), {{"text", message.dump()}});
    };
    const struct {
        NodeLimits limits;
        bool onBattery, metered;
        std::optional<QString> reason;
        std::optional<QString> jobsRefused = std::nullopt; // why no job can run here at all
    } cases[] = {
        {{}, true, true, std::nullopt}, // no limit set: nothing pauses
        {{.pauseOnBattery = true}, false, true, std::nullopt},
        {{.pauseOnBattery = true}, true, false, QStringLiteral("on battery power")},
        {{.pauseOnMetered = true}, true, false, std::nullopt},
        {{.pauseOnMetered = true}, false, true, QStringLiteral("on a metered connection")},
        // Where no job can run (the browser's sandbox cannot), the node says so above any limit.
        {{.pauseOnBattery = true}, true, false, QStringLiteral("the browser's sandbox cannot run on this computer"),
         QStringLiteral("the browser's sandbox cannot run on this computer")},
        {{}, false, false, QStringLiteral("the browser's sandbox cannot run on this computer"), QStringLiteral("the browser's sandbox cannot run on this computer")},
        {{.pauseOnBattery = true, .pauseOnMetered = true}, true, true, QStringLiteral("on battery power")},
    };
    for (const auto& c : cases) {
        scraper.refusesJobs = c.jobsRefused;
        system.setOnBattery(c.onBattery);
        system.setMetered(c.metered);
        controller->setLimits(c.limits);
        const NodeStatus expected = c.reason ? NodeStatus::paused(*c.reason) : NodeStatus::on();
        EXPECT_EQ(state().node, expected);
        EXPECT_EQ(controller->state().node, expected);
    }
    // Paused: a job is declined, the channel stays.
    ASSERT_EQ(state().node, NodeStatus::paused(QStringLiteral("on battery power")));
    const auto clientBefore = controller->channel().wsClientId();
    sendJob("declined");
    waitFor([&] { return await(activity->page(1, 30)).totalRows == 1; });
    const ActivityRecord declined = await(activity->page(1, 30)).rows[0];
    EXPECT_EQ(declined.jobId, QStringLiteral("declined"));
    EXPECT_EQ(declined.outcome, ActivityOutcome::paused);
    EXPECT_EQ(declined.reason, QStringLiteral("on battery power"));
    EXPECT_TRUE(scraper.jobs.empty()) << "a declined job opens no window";
    EXPECT_TRUE(controller->jobs().isEmpty());
    EXPECT_TRUE(receivedOf("TWITTER_SCRAPE_RESULT").empty());
    EXPECT_TRUE(state().node.isConnected());
    EXPECT_EQ(controller->channel().wsClientId(), clientBefore);
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_scrap.log")).contains(QStringLiteral("Job declined declined: the node is paused (on battery power)")));

    // Plugged in again, on an unmetered network: the next job runs.
    system.setOnBattery(false);
    EXPECT_EQ(state().node, NodeStatus::paused(QStringLiteral("on a metered connection"))) << "the other limit still holds";
    system.setMetered(false);
    EXPECT_EQ(state().node, NodeStatus::on());
    sendJob("taken");
    waitFor([this] { return scraper.jobs.size() == 1; });
    EXPECT_EQ(scraper.jobs[0].jobId, QStringLiteral("taken"));
}

// A measurement of the network's quality downloads: none while the node is on and paused by the
// user's limit, and the measurements go on once it no longer holds, and while the node is Off.
TEST_F(HomeLivenessTest, TheSpeedTestIsIdleWhileTheNodeIsPausedAndMeasuresWhileOff)
{
    system.setMetered(true);
    controller->setLimits({.pauseOnMetered = true});
    switchOn();
    ASSERT_EQ(state().node, NodeStatus::paused(QStringLiteral("on a metered connection")));
    const int before = repository.pingCalls;
    pass(11min);
    EXPECT_EQ(repository.pingCalls, before) << "nothing measured while paused";
    system.setMetered(false);
    pass(5min);
    const int unpaused = repository.pingCalls;
    EXPECT_GT(unpaused, before) << "measured once the limit no longer holds";
    system.setMetered(true);
    await(controller->setActive(false));
    pass(5min);
    EXPECT_GT(repository.pingCalls, unpaused) << "while Off the measurements go on";
}

TEST_F(HomeLivenessTest, TheWindowCapGoesToTheScraper)
{
    controller->setLimits({.maxJobWindows = 3});
    EXPECT_EQ(scraper.windowLimit, 3);
}

} // namespace
} // namespace qn
