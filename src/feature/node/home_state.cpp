#include "feature/node/home_state.h"

namespace qn {

HomeState HomeState::copyWith(const HomeStateChanges& c) const
{
    HomeState next = *this;
    if (c.status)
        next.status = *c.status;
    if (c.userDataEntity)
        next.userDataEntity = c.userDataEntity;
    if (c.node)
        next.node = *c.node;
    if (c.webViewController)
        next.webViewController = *c.webViewController;
    if (c.internetSpeed)
        next.internetSpeed = *c.internetSpeed;
    if (c.internetPing)
        next.internetPing = *c.internetPing;
    if (c.chartData)
        next.chartData = *c.chartData;
    next.snackbarMessage = c.snackbarMessage;
    if (c.jobs)
        next.jobs = *c.jobs;
    if (c.xSessionLapsed)
        next.xSessionLapsed = *c.xSessionLapsed;
    return next;
}

HomeState HomeState::setOff() const
{
    HomeState off;
    off.userDataEntity = userDataEntity;
    off.internetSpeed = internetSpeed;
    off.internetPing = internetPing;
    off.chartData = chartData;
    off.node = node;
    off.xSessionLapsed = xSessionLapsed;
    return off;
}

HomeScreenState::HomeScreenState(const HomeState& state)
    : status(state.status)
    , userDataEntity(state.userDataEntity)
    , node(state.node)
    , internetSpeed(state.internetSpeed)
    , internetPing(state.internetPing)
    , chartData(state.chartData)
    , snackbarMessage(state.snackbarMessage)
    , xSessionLapsed(state.xSessionLapsed)
{
}

} // namespace qn
