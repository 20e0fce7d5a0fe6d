// What the node says it is doing: each way from one status to the next, as the job channel emits
// it against localnet's channel, on the virtual clock.
#include "home_controller_fixture.h"

#include "core/platform/system_events.h"

namespace qn {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::FakeSystemEvents;
using test::HomeControllerTest;

const NodeStatus kConnecting = NodeStatus::connecting();
const NodeStatus kOn = NodeStatus::on();
const NodeStatus kOff = NodeStatus::off();
// Differs from kLost only in its reason. The rows compare whole statuses, so they tell a refused
// handshake from a line that was open and then dropped.
const NodeStatus kOpenFailed = NodeStatus::retrying(QString::fromLatin1(nodeReason::channelFailed));
const NodeStatus kLost = NodeStatus::retrying(QString::fromLatin1(nodeReason::channelLost));
const NodeStatus kOffline = NodeStatus::offline(QString::fromLatin1(nodeReason::noNetwork));
const NodeStatus kOnBattery = NodeStatus::paused(QStringLiteral("on battery power"));

// Records what the job channel emits, in order, so a row can check the path between two statuses
// and not just where it ends.
class NodeStatusTest : public HomeControllerTest {
protected:
    void SetUp() override
    {
        HomeControllerTest::SetUp();
        controller->watchSystem(system);
        QObject::connect(&controller->channel(), &JobChannel::statusChanged, &recorder, [this](const NodeStatus& status) { seen.push_back(status); });
    }
    void refuse(bool on) { localnet.control("PUT", QStringLiteral("/_control/ws/refuse"), {{"on", on}}); }
    // Returns once the first attempt has its outcome: the rows read kOn, or kOpenFailed after a
    // refusal, straight after it.
    void on() { await(controller->setActive(true, webView)); }
    // A paused node counts as connected too, so this also serves the rows where a limit holds. The
    // client id shows that the channel has registered the node.
    void connected() { waitFor([this] { return state().node.isConnected() && controller->channel().wsClientId().has_value(); }); }

    FakeSystemEvents system;
    QObject recorder;
    std::vector<NodeStatus> seen;
};

TEST_F(NodeStatusTest, EveryWayFromOneStatusToTheNext)
{
    struct Row {
        const char* name;
        std::function<void()> arrive; // brings the node to the status the row starts from
        NodeStatus from;
        std::function<void()> event;
        // An empty list means the event must emit nothing and the node keeps `from`.
        std::vector<NodeStatus> then; // every status emitted after the event, in order
    };
    const Row rows[] = {
        {"On", [] {}, kOff, [this] { on(); }, {kConnecting, kOn}},
        {"On with nobody signed in", [this] { await(store->remove(StorageKeys::principalId, StoreOptions::session)); }, kOff, [this] { on(); }, {kConnecting, kOff}},
        {"a handshake refused", [this] { refuse(true); }, kOff, [this] { on(); }, {kConnecting, kOpenFailed}},
        {"the retry's attempt succeeds",
         [this] {
             // Only the first attempt meets the refusal. The server accepts again before the
             // retry, which falls due after the back-off's first wait of 5 s.
             refuse(true);
             on();
             refuse(false);
         },
         kOpenFailed, [this] { pass(5s); connected(); }, {kConnecting, kOn}},
        {"the server closes the channel", [this] { on(); connected(); }, kOn,
         [this] {
             localnet.control("POST", QStringLiteral("/_control/ws/close"));
             // The close arrives over a real socket, so it has to be waited for. The virtual clock
             // stands still, so no retry starts and kLost stays the last status.
             waitFor([this] { return controller->retryPending(); });
         },
         {kLost}},
        {"a limit begins to hold, then ends",
         [this] {
             controller->setLimits({.pauseOnBattery = true});
             on();
             connected();
         },
         kOn,
         [this] {
             // Nothing is waited for between the two changes: each one has to emit its status at
             // once.
             system.setOnBattery(true);
             system.setOnBattery(false);
         },
         {kOnBattery, kOn}},
        {"a paused node loses its channel and opens it again",
         [this] {
             // The limit holds before the node is switched on, so it arrives as paused. After the
             // reconnection it goes from kConnecting straight to kOnBattery, without kOn between.
             controller->setLimits({.pauseOnBattery = true});
             system.setOnBattery(true);
             on();
             connected();
         },
         kOnBattery,
         [this] {
             localnet.control("POST", QStringLiteral("/_control/ws/close"));
             waitFor([this] { return controller->retryPending(); });
             pass(5s);
             connected();
         },
         {kLost, kConnecting, kOnBattery}},
        {"the network goes while a retry waits, and comes back",
         [this] {
             refuse(true);
             on();
         },
         kOpenFailed,
         [this] {
             system.setOnline(false);
             // The server must accept again before the network returns, because that return starts
             // an attempt at once, without any time passing. In the other order the attempt would
             // be refused.
             refuse(false);
             system.setOnline(true);
             connected();
         },
         {kOffline, kConnecting, kOn}},
        {"the channel is lost without a network", [this] { on(); connected(); }, kOn,
         [this] {
             // Losing the network emits nothing while the channel is open. Once the channel
             // closes, the status is kOffline in place of kLost.
             system.setOnline(false);
             localnet.control("POST", QStringLiteral("/_control/ws/close"));
             waitFor([this] { return state().node.kind == NodeStatus::Kind::offline; });
         },
         {kOffline}},
        {"Off while on", [this] { on(); connected(); }, kOn, [this] { await(controller->setActive(false)); }, {kOff}},
        {"Off while a retry waits",
         [this] {
             refuse(true);
             on();
         },
         kOpenFailed, [this] { await(controller->setActive(false)); }, {kOff}},
        {"sign-out while on", [this] { on(); connected(); }, kOn, [this] { await(controller->signOut()); }, {kOff}},
        {"a limit that holds while the node is off", [] {}, kOff,
         [this] {
             controller->setLimits({.pauseOnBattery = true});
             system.setOnBattery(true);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrive();
        EXPECT_EQ(state().node, row.from);
        // Drops what the last reset and this row's arrival emitted, so that only the event's
        // statuses are compared.
        seen.clear();
        row.event();
        EXPECT_EQ(seen, row.then);
        // For {kConnecting, kOn} the node must end at kOn; for an empty list it must still be at
        // `from`.
        EXPECT_EQ(state().node, row.then.empty() ? row.from : row.then.back()) << "the state carries the channel's status";
        EXPECT_EQ(controller->state().node, state().node);
        // Back to the start: off, no limit, a network, a server that answers, a signed-in user.
        await(controller->setActive(false));
        controller->setLimits({});
        system.setOnBattery(false);
        system.setOnline(true);
        refuse(false);
        // Needed after the row that removes the principal: without it, the next on() would end at
        // kOff.
        store->set(StorageKeys::principalId, test::kPrincipal);
        // Ends the whole test on failure, since every later row's arrival builds on a node that is
        // off.
        ASSERT_EQ(state().node, kOff);
    }
}

TEST(NodeStatusTextTest, TheTextsSayTheKindAndTheReason)
{
    EXPECT_EQ(kOff.text(), QStringLiteral("off"));
    EXPECT_EQ(kOn.text(), QStringLiteral("on"));
    EXPECT_EQ(kLost.text(), QStringLiteral("retrying: the job channel was lost"));
    EXPECT_EQ(kOnBattery.text(), QStringLiteral("paused: on battery power"));
    EXPECT_EQ(kOnBattery.pausedBy(), QStringLiteral("on battery power"));
    // Being offline has a reason as well, but pausedBy() gives one for a paused node only.
    EXPECT_FALSE(kOffline.pausedBy().has_value());
    EXPECT_TRUE(kOffline.isConnecting());
    EXPECT_TRUE(kOnBattery.isConnected());
    EXPECT_FALSE(kOff.isSwitchedOn());
}

} // namespace
} // namespace qn
