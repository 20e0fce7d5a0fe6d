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
    if (c.internetSpeed)
        next.internetSpeed = *c.internetSpeed;
    if (c.internetPing)
        next.internetPing = *c.internetPing;
    if (c.chartData)
        next.chartData = *c.chartData;
    next.snackbarMessage = c.snackbarMessage;
    if (c.xSessionLapsed)
        next.xSessionLapsed = *c.xSessionLapsed;
    if (c.busy)
        next.busy = *c.busy;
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
    off.busy = busy;
    return off;
}

} // namespace qn
