#include "feature/node/home_state.h"

namespace qn {

HomeState HomeState::copyWith(const HomeStateChanges& c) const
{
    HomeState next = *this;
    if (c.status)
        next.status = *c.status;
    if (c.userDataEntity)
        next.userDataEntity = c.userDataEntity;
    if (c.isActive)
        next.isActive = *c.isActive;
    if (c.webViewController)
        next.webViewController = *c.webViewController;
    if (c.internetSpeed)
        next.internetSpeed = *c.internetSpeed;
    if (c.internetPing)
        next.internetPing = *c.internetPing;
    if (c.chartData)
        next.chartData = *c.chartData;
    next.snackbarMessage = c.snackbarMessage;
    if (c.reconnectAttempts)
        next.reconnectAttempts = *c.reconnectAttempts;
    if (c.jobs)
        next.jobs = *c.jobs;
    if (c.webSocketService)
        next.webSocketService = *c.webSocketService;
    if (c.wsClientId)
        next.wsClientId = c.wsClientId;
    if (c.wsStatus)
        next.wsStatus = *c.wsStatus;
    if (c.xSessionLapsed)
        next.xSessionLapsed = *c.xSessionLapsed;
    if (c.pausedReason)
        next.pausedReason = *c.pausedReason;
    return next;
}

HomeState HomeState::setOff() const
{
    HomeState off;
    off.userDataEntity = userDataEntity;
    off.internetSpeed = internetSpeed;
    off.internetPing = internetPing;
    off.chartData = chartData;
    off.reconnectAttempts = reconnectAttempts;
    off.xSessionLapsed = xSessionLapsed;
    off.pausedReason = pausedReason;
    return off;
}

HomeScreenState::HomeScreenState(const HomeState& state)
    : status(state.status)
    , userDataEntity(state.userDataEntity)
    , isActive(state.isActive)
    , internetSpeed(state.internetSpeed)
    , internetPing(state.internetPing)
    , chartData(state.chartData)
    , snackbarMessage(state.snackbarMessage)
    , reconnectAttempts(state.reconnectAttempts)
    , wsClientId(state.wsClientId)
    , wsStatus(state.wsStatus)
    , xSessionLapsed(state.xSessionLapsed)
    , pausedReason(state.pausedReason)
{
}

HomeState HomeState::channelLost() const
{
    HomeState lost = *this;
    lost.webSocketService.reset();
    lost.isActive = false;
    lost.wsClientId.reset();
    lost.wsStatus = RequestStatus::loading;
    lost.snackbarMessage.reset();
    return lost;
}

} // namespace qn
