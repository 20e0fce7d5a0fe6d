// The node's switch under every interleaving that matters: Off (and Off then On) while a step of
// the connection waits, a server that closes before the node listens, one that never answers the
// handshake. Each row holds one step (localnet's handshake, the keychain, the speed test, the pause
// after a server close), switches, lets the step go on, and checks what is left.
#include "home_controller_fixture.h"

#include "core/async/spawn.h"

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::HomeControllerTest;
using Json = nlohmann::ordered_json;

class HomeLifecycleTest : public HomeControllerTest {
protected:
    Json clients() { return localnet.control("GET", QStringLiteral("/_control/ws/clients")); }
    [[nodiscard]] size_t reports() { return receivedOf("INTERNET_SPEED_TEST").size(); }
    void channelFault(const char* fault, bool on) { localnet.control("PUT", QStringLiteral("/_control/ws/%1").arg(QLatin1String(fault)), {{"on", on}}); }
    // No channel, no retry, no report, and nothing of the node left on localnet's side.
    void expectOff()
    {
        EXPECT_FALSE(state().node.isConnected());
        EXPECT_EQ(state().node, NodeStatus::off());
        EXPECT_FALSE(controller->channel().service());
        EXPECT_FALSE(controller->retryPending()) << "no retry armed";
        EXPECT_FALSE(controller->speedReportRunning());
        EXPECT_TRUE(QTest::qWaitFor([this] { return clients().value("open", -1) == 0 && clients().value("registered", -1) == 0; }, 5000))
            << clients().dump();
    }
    void expectOneChannel()
    {
        waitFor([this] { return state().node.isConnected() && controller->channel().wsClientId().has_value(); });
        EXPECT_TRUE(QTest::qWaitFor([this] { return clients().value("registered", -1) == 1; }, 5000)) << clients().dump();
        QTest::qWait(100);
        EXPECT_EQ(clients().value("open", -1), 1) << "one channel, no second one";
        EXPECT_TRUE(controller->channel().service()->isConnected());
    }
};

TEST_F(HomeLifecycleTest, OffWhileAStepOfTheConnectionWaits)
{
    enum class Then { staysOff, onAgainConnectsOnce };
    struct Row {
        const char* name;
        std::function<void()> hold;
        std::function<bool()> holding; // the connection waits at the held step
        std::function<void()> release;
        Then then;
    };
    // Each row needs a hold that its own release undoes, because the rows run one after another on
    // the same controller, store and localnet.
    const Row rows[] = {
        {"Off during the handshake", [this] { channelFault("silent", true); }, [this] { return clients().value("held", 0) == 1; },
         [this] { channelFault("silent", false); }, Then::staysOff},
        {"Off during the keychain read",
         [this] {
             // The key is named and the gate closed before the switch goes on, so the read cannot
             // slip through. A waiting count of 1 then shows that the connection has got as far as
             // the keychain.
             store->heldKeys = {StorageKeys::twitterSession};
             store->readsOfHeldKeys.close();
         },
         [this] { return store->readsOfHeldKeys.waiting() == 1; }, [this] { store->readsOfHeldKeys.open(); }, Then::staysOff},
        {"Off during the speed test", [this] { repository.pings.close(); }, [this] { return repository.pings.waiting() == 1; },
         [this] { repository.pings.open(); }, Then::staysOff},
        {"Off then On during the handshake", [this] { channelFault("silent", true); }, [this] { return clients().value("held", 0) == 1; },
         [this] { channelFault("silent", false); }, Then::onAgainConnectsOnce},
        {"Off then On during the keychain read",
         [this] {
             store->heldKeys = {StorageKeys::twitterSession};
             store->readsOfHeldKeys.close();
         },
         [this] { return store->readsOfHeldKeys.waiting() == 1; }, [this] { store->readsOfHeldKeys.open(); }, Then::onAgainConnectsOnce},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.hold();
        // Spawned and not awaited, because the connection cannot get past the held step until
        // release() runs further down.
        spawn(controller->setActive(true, webView));
        // Off must meet the connection exactly at the held step. Without this wait the switch
        // could come before the step was reached, and the row would test something else.
        ASSERT_TRUE(QTest::qWaitFor(row.holding, 5000));
        await(controller->setActive(false));
        // The second On comes while the first one's step is still held, so both attempts are under
        // way when it is released. Only one of them may end up with a channel.
        if (row.then == Then::onAgainConnectsOnce) {
            spawn(controller->setActive(true, webView));
            QTest::qWait(50);
        }
        row.release();
        store->heldKeys.clear();
        // Long enough for any retry or pause to have fired.
        pass(10min, 5s);
        if (row.then == Then::staysOff) {
            expectOff();
        } else {
            expectOneChannel();
            // Leaves the controller off, so that the next row starts without a channel.
            await(controller->setActive(false));
            expectOff();
        }
    }
}

TEST_F(HomeLifecycleTest, OffDuringThePauseAfterAServerCloseStaysOff)
{
    switchOn();
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    // Off has to meet a retry that is already armed. Switching earlier would test a channel that
    // is still closing.
    waitFor([this] { return controller->retryPending(); });
    await(controller->setActive(false));
    // Ten minutes go far beyond the first wait of 5 s, so a retry that survived the switch would
    // have connected by now.
    pass(10min, 5s);
    expectOff();
}

TEST_F(HomeLifecycleTest, AServerThatClosesBeforeTheNodeListensIsNoticedAndBackedOffFrom)
{
    channelFault("close-on-open", true);
    await(controller->setActive(true, webView));
    // Never "Connected" on a closed socket: the end is seen, and each such channel counts as a
    // failed attempt, so the waits grow (5, 10, 30 s) instead of a reconnection every 5 s.
    waitFor([this] { return controller->retryPending() && !state().node.isConnected(); });
    EXPECT_EQ(controller->channel().reconnectAttempts(), 1);
    pass(5s);
    waitFor([this] { return controller->channel().reconnectAttempts() == 2; });
    pass(10s);
    waitFor([this] { return controller->channel().reconnectAttempts() == 3; });
    EXPECT_EQ(state().snackbarMessage, QStringLiteral("Retrying WebSocket connection in 30 seconds... (attempt 3)"));
    EXPECT_FALSE(state().node.isConnected());
    // The server mends: the next attempt connects and stays.
    channelFault("close-on-open", false);
    pass(30s);
    expectOneChannel();
    EXPECT_EQ(controller->channel().reconnectAttempts(), 0);
}

TEST_F(HomeLifecycleTest, AHandshakeThatGetsNoAnswerFailsAfterItsLimitAndIsRetried)
{
    channelFault("silent", true);
    spawn(controller->setActive(true, webView));
    ASSERT_TRUE(QTest::qWaitFor([this] { return clients().value("held", 0) == 1; }, 5000));
    pass(29s);
    EXPECT_FALSE(controller->retryPending()) << "still waiting for the answer";
    EXPECT_TRUE(state().node.isConnecting());
    pass(2s);
    waitFor([this] { return controller->retryPending(); });
    EXPECT_EQ(controller->channel().reconnectAttempts(), 1);
    EXPECT_TRUE(readLog(QStringLiteral("2025-03-07_websocket.log")).contains(QStringLiteral("no answer to the handshake within 30 s")));
    channelFault("silent", false);
    pass(5s);
    expectOneChannel();
}

// Off while the server has not answered the handshake: its connection is closed at once, not when
// the server answers or the handshake's limit passes, and nothing is tried again.
TEST_F(HomeLifecycleTest, OffClosesAHandshakeThatWaitsForItsAnswer)
{
    channelFault("silent", true);
    spawn(controller->setActive(true, webView));
    ASSERT_TRUE(QTest::qWaitFor([this] { return clients().value("held", 0) == 1; }, 5000));
    await(controller->setActive(false));
    EXPECT_TRUE(QTest::qWaitFor([this] { return clients().value("held", 0) == 0; }, 5000)) << "the pending connection is closed";
    pass(60s);
    EXPECT_EQ(state().node, NodeStatus::off());
    EXPECT_FALSE(controller->retryPending());
    channelFault("silent", false);
}

// The speed report follows each registration by a minute: after a reconnection, the report timer
// of the last channel keeps no phase of its own (which sent two reports seconds apart).
TEST_F(HomeLifecycleTest, TheReportTimerStartsAfreshAtEachRegistration)
{
    switchOn();
    waitFor([this] { return reports() == 1; });
    pass(50s);
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return controller->retryPending(); });
    pass(5s); // the reconnection, 55 s after the first registration
    waitFor([this] { return reports() == 2 && state().node.isConnected(); });
    pass(30s);
    EXPECT_EQ(reports(), 2u) << "no report from the last channel's timer";
    pass(30s);
    waitFor([this] { return reports() == 3; });
}

TEST_F(HomeLifecycleTest, OnWithoutASignedInPrincipalIsRefusedWithANotice)
{
    store->set(StorageKeys::principalId, QString());
    await(controller->setActive(true, webView));
    EXPECT_FALSE(state().node.isConnected());
    EXPECT_EQ(state().node, NodeStatus::off());
    ASSERT_TRUE(state().snackbarMessage.has_value());
    EXPECT_TRUE(state().snackbarMessage->startsWith(QStringLiteral("Sign in again")));
    QTest::qWait(50);
    EXPECT_EQ(clients().value("open", -1), 0);
}

TEST_F(HomeLifecycleTest, SignOutStopsEverythingAndForgetsTheAccount)
{
    switchOn();
    // Loads the account first, so that the comparison with a fresh HomeState at the end shows that
    // it was cleared and not merely never there.
    await(controller->getUserData());
    ASSERT_TRUE(state().userDataEntity.has_value());
    // A refresh on its way when the user signs out brings nothing back.
    repository.pings.close();
    // The ping waits at the closed gate, which opens only after signOut() has finished. The speed
    // test therefore resumes on a signed-out controller and must not write into its state.
    spawn(controller->checkSpeedTest());
    await(controller->signOut());
    repository.pings.open();
    pass(10min, 5s);
    EXPECT_EQ(state(), HomeState{});
    EXPECT_EQ(controller->principalId(), QString());
    EXPECT_EQ(scraper.stops, 2) << "the jobs stop at the switch on and at the sign-out";
    expectOff();
}

} // namespace
} // namespace qn

namespace qn {
namespace {

using test::HomeControllerTest;

// Follows a job from localnet to the fake scraper and its outcome back again. The test decides
// when the page finishes, so it can place that moment before, during or after a loss of the
// channel.
class HomeResultsTest : public HomeControllerTest {
protected:
    std::vector<Json> results()
    {
        std::vector<Json> out;
        for (const auto& frame : localnet.control("GET", QStringLiteral("/_control/ws/received"))) {
            // The false turns exceptions off: a frame that is not JSON gives a discarded value,
            // which is_object() then filters out.
            Json j = Json::parse(frame.get<std::string>(), nullptr, false);
            if (j.is_object() && j.value("text", std::string()) == "TWITTER_SCRAPE_RESULT")
                out.push_back(std::move(j));
        }
        return out;
    }
    // The page behind the url is never loaded, since the fake scraper only records the job. The id
    // is what the tests look for in the job table, the results and the logs.
    void sendJob(const char* id)
    {
        localnet.control("POST", QStringLiteral("/_control/ws/job"),
                         {{"job", {{"type", "TWITTER_PROFILE"}, {"url", "http://127.0.0.1:18083/ada"}, {"job_id", id}}}, {"reward", 0.5}});
    }
};

TEST_F(HomeResultsTest, AResultFinishedWhileTheChannelIsDownIsSentAfterTheNextRegistration)
{
    switchOn();
    sendJob("around");
    waitFor([this] { return scraper.jobs.size() == 1; });
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return !controller->channel().service() && controller->retryPending(); });
    // The page finishes during the pause: nothing goes into the dead channel, and nothing claims it did.
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"}])"));
    waitFor([this] { return controller->resultsWaiting() == 1; });
    ASSERT_TRUE(controller->jobs().contains(QStringLiteral("around")));
    EXPECT_FALSE(controller->jobs().find(QStringLiteral("around"))->completed);
    EXPECT_TRUE(results().empty());
    // Reconnected and registered: sent under the new client id, confirmed, and gone from the table.
    clock->advance(5s);
    waitFor([this] { return results().size() == 1; });
    EXPECT_EQ(results()[0]["client_id"], "client-2");
    EXPECT_EQ(results()[0]["job_id"], "around");
    EXPECT_EQ(controller->resultsWaiting(), 0);
    waitFor([this] { return !controller->jobs().contains(QStringLiteral("around")); });
}

TEST_F(HomeResultsTest, OffDropsTheWaitingResultsAndSaysSo)
{
    QString console;
    Log::setConsoleWriter([&console](const QString& block) { console += block; });
    switchOn();
    sendJob("dropped");
    waitFor([this] { return scraper.jobs.size() == 1; });
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return controller->retryPending(); });
    scraper.deliver(0, QStringLiteral(R"([{"tweetId":"1"}])"));
    waitFor([this] { return controller->resultsWaiting() == 1; });
    await(controller->setActive(false));
    // The writer holds a reference to the local string, so it must be taken off before that string
    // goes out of scope.
    Log::setConsoleWriter({});
    EXPECT_EQ(controller->resultsWaiting(), 0);
    EXPECT_TRUE(console.contains(QStringLiteral("The result of jobId: dropped is lost: the node was switched off before it could be sent")));
    clock->advance(10min);
    QTest::qWait(50);
    EXPECT_TRUE(results().empty());
}

TEST_F(HomeResultsTest, AJobThatEndsWithoutAResultLeavesTheTable)
{
    switchOn();
    sendJob("failing");
    sendJob("refused");
    waitFor([this] { return scraper.jobs.size() == 2; });
    scraper.fail(0, JobFailure::failed, QStringLiteral("the page did not finish loading within 60 s"));
    scraper.fail(1, JobFailure::refused, QStringLiteral("private address"));
    waitFor([this] { return controller->jobs().isEmpty(); });
    const QString scrapLog = readLog(QStringLiteral("2025-03-07_scrap.log"));
    EXPECT_TRUE(scrapLog.contains(QStringLiteral("WARNING: Job failing failed without a result: the page did not finish loading within 60 s")));
    EXPECT_TRUE(scrapLog.contains(QStringLiteral("WARNING: Job refused refused without a result: private address")));
    EXPECT_TRUE(results().empty()) << "nothing is sent for them";
    EXPECT_TRUE(state().node.isConnected());
}

} // namespace
} // namespace qn
