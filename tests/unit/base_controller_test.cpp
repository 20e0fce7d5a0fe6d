#include "core/base_controller.h"
#include "core/request_status.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

struct CounterState : BaseState {
    RequestStatus status = RequestStatus::initial;
    int value = 0;
    bool operator==(const CounterState&) const = default;
};

class CounterController final : public BaseController<CounterState> {
public:
    CounterController()
        : BaseController(CounterState{})
    {
    }
    bool set(RequestStatus status, int value) { return emitState(CounterState{{}, status, value}); }
};

TEST(BaseControllerTest, ListenersRunOncePerDifferentState)
{
    CounterController controller;
    QObject context;
    std::vector<int> seen;
    controller.listen(&context, [&seen](const CounterState& s) { seen.push_back(s.value); });

    EXPECT_FALSE(controller.set(RequestStatus::initial, 0)); // equal to the initial state
    EXPECT_TRUE(controller.set(RequestStatus::loading, 0));
    EXPECT_FALSE(controller.set(RequestStatus::loading, 0));
    EXPECT_TRUE(controller.set(RequestStatus::success, 7));
    EXPECT_EQ(seen, (std::vector<int>{0, 7}));
    EXPECT_EQ(controller.state().status, RequestStatus::success);
}

TEST(BaseControllerTest, ListenerStopsWithItsContext)
{
    CounterController controller;
    int calls = 0;
    {
        QObject context;
        controller.listen(&context, [&calls](const CounterState&) { ++calls; });
        controller.set(RequestStatus::loading, 1);
    }
    controller.set(RequestStatus::success, 2);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace qn
