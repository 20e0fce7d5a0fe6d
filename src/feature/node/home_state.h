#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/node/data/chart_entity.h"
#include "feature/node/data/user_data_entity.h"
#include "feature/node/node_status.h"

#include <QList>

#include <optional>

namespace qn {

// The fields a HomeState::copyWith may replace; an absent one keeps the current value, except
// `snackbarMessage`, which is taken exactly as passed (absent = no notice).
struct HomeStateChanges {
    std::optional<RequestStatus> status = std::nullopt;
    std::optional<UserDataEntity> userDataEntity = std::nullopt;
    std::optional<NodeStatus> node = std::nullopt;
    std::optional<double> internetSpeed = std::nullopt;
    std::optional<qint64> internetPing = std::nullopt;
    std::optional<QList<ChartEntity>> chartData = std::nullopt;
    std::optional<QString> snackbarMessage = std::nullopt;
    std::optional<bool> xSessionLapsed = std::nullopt;
    std::optional<bool> busy = std::nullopt;
};

// What the node worker shows: its status, figures, chart and notices. The job table is the job
// runner's own, so the jobs coming and going (several changes a job) run no screen's update.
struct HomeState : BaseState {
    RequestStatus status = RequestStatus::initial;
    std::optional<UserDataEntity> userDataEntity;
    // What the node is doing, as its job channel says (the one source of on, connecting and off).
    NodeStatus node;
    double internetSpeed = 0.0;
    qint64 internetPing = 0;
    QList<ChartEntity> chartData;
    std::optional<QString> snackbarMessage;
    // X showed a job window its login wall: the X session on this computer has ended, until the
    // user signs in to X again (or an X job gets its page again).
    bool xSessionLapsed = false;
    // A load that the screens wait for is under way (they show their loading overlay meanwhile).
    bool busy = false;

    bool operator==(const HomeState&) const = default;

    [[nodiscard]] HomeState copyWith(const HomeStateChanges& changes = {}) const;
    // The state of a switch: the load's status back to initial and no notice; the user data, speed
    // figures, chart, the node's status, the X session's lapse and a load's busy are kept.
    [[nodiscard]] HomeState setOff() const;
};

} // namespace qn
