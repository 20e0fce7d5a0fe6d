// The node in a network namespace that has nothing but its loopback (no default route), as in a
// container whose backend runs beside it: the system says there is no network, and the backend on
// the loopback answers all the same. Run through netns_run (ctest does), never on its own.
#include "home_controller_fixture.h"

#include "core/platform/qt_system_events.h"

#include <QNetworkInformation>

namespace qn {
namespace {

using test::await;
using test::HomeControllerTest;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class HomeOfflineTest : public HomeControllerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("QUENLO_TEST_NETNS")) << "run this program through netns_run";
        HomeControllerTest::SetUp();
        // The system's own view of the network (GLib's monitor, which reads the routes; a network
        // manager would speak of the machine's other namespace).
        ASSERT_TRUE(QNetworkInformation::loadBackendByName(QStringLiteral("glib"))) << "no GLib network information here";
        events = std::make_unique<QtSystemEvents>();
    }
    void TearDown() override
    {
        controller.reset();
        events.reset();
        HomeControllerTest::TearDown();
    }
    // The registrations localnet received (the frames with a principal and no "text").
    int registrations()
    {
        int count = 0;
        for (const auto& frame : received()) {
            const Json j = Json::parse(frame.get<std::string>(), nullptr, false);
            count += j.is_object() && j.contains("principal_id") && !j.contains("text") ? 1 : 0;
        }
        return count;
    }
    std::unique_ptr<QtSystemEvents> events;
};

TEST_F(HomeOfflineTest, ANodeThatTheSystemCallsOfflineKeepsReachingItsBackend)
{
    ASSERT_FALSE(events->online()) << "without a default route the system sees no network";
    controller->watchSystem(*events); // as for a backend off this machine
    switchOn();
    EXPECT_TRUE(controller->offline());

    // The line drops: the node tries again, at the longest wait, and is on again.
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return !controller->channel().service() && controller->retryPending(); });
    pass(std::chrono::seconds(JobChannel::_getRetryDelay(JobChannel::kLongestWaitAttempt)) + 1s);
    waitFor([this] { return state().node.isConnected() && controller->channel().service(); });
    EXPECT_EQ(registrations(), 2) << "registered again on the new line";
}

TEST_F(HomeOfflineTest, ABackendOnTheLoopbackIsNeverOffline)
{
    EXPECT_EQ(JobChannel::networkWatchFor(localnet.wsBase()), JobChannel::NetworkWatch::off);
    EXPECT_EQ(JobChannel::networkWatchFor(QStringLiteral("ws://localhost:18081")), JobChannel::NetworkWatch::off);
    EXPECT_EQ(JobChannel::networkWatchFor(QStringLiteral("wss://api.example.org")), JobChannel::NetworkWatch::on);
    controller->watchSystem(*events, JobChannel::networkWatchFor(localnet.wsBase()));
    switchOn();
    EXPECT_FALSE(controller->offline());
    localnet.control("POST", QStringLiteral("/_control/ws/close"));
    waitFor([this] { return !controller->channel().service() && controller->retryPending(); });
    pass(std::chrono::seconds(JobChannel::_getRetryDelay(1)) + 1s);
    waitFor([this] { return state().node.isConnected() && controller->channel().service(); });
}

} // namespace
} // namespace qn
