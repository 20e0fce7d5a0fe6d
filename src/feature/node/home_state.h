#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/node/data/chart_entity.h"
#include "feature/node/data/user_data_entity.h"
#include "feature/node/job_table.h"
#include "feature/node/node_status.h"

#include <QList>

#include <memory>
#include <optional>

namespace qn {

class EmbeddedWebView;

// The fields a HomeState::copyWith may replace; an absent one keeps the current value, except
// `snackbarMessage`, which is taken exactly as passed (absent = no notice).
struct HomeStateChanges {
    std::optional<RequestStatus> status = std::nullopt;
    std::optional<UserDataEntity> userDataEntity = std::nullopt;
    std::optional<NodeStatus> node = std::nullopt;
    std::optional<std::shared_ptr<EmbeddedWebView>> webViewController = std::nullopt;
    std::optional<double> internetSpeed = std::nullopt;
    std::optional<qint64> internetPing = std::nullopt;
    std::optional<QList<ChartEntity>> chartData = std::nullopt;
    std::optional<QString> snackbarMessage = std::nullopt;
    std::optional<JobTable> jobs = std::nullopt;
    std::optional<bool> xSessionLapsed = std::nullopt;
};

// The node worker's state. Records compare by value; the web view handle by identity.
struct HomeState : BaseState {
    RequestStatus status = RequestStatus::initial;
    std::optional<UserDataEntity> userDataEntity;
    // What the node is doing, as its job channel says (the one source of on, connecting and off).
    NodeStatus node;
    std::shared_ptr<EmbeddedWebView> webViewController;
    double internetSpeed = 0.0;
    qint64 internetPing = 0;
    QList<ChartEntity> chartData;
    std::optional<QString> snackbarMessage;
    JobTable jobs;
    // X showed a job window its login wall: the X session on this computer has ended, until the
    // user signs in to X again (or an X job gets its page again).
    bool xSessionLapsed = false;

    bool operator==(const HomeState&) const = default;

    [[nodiscard]] HomeState copyWith(const HomeStateChanges& changes = {}) const;
    // The state of a switch: no jobs, no web view handle, no load under way, no notice; the user
    // data, speed figures, chart, the node's status and the X session's lapse are kept.
    [[nodiscard]] HomeState setOff() const;
};

// What the screens show of the node: its status, figures, chart and notices; not the worker's own
// job table and handles. Screens follow this part, so the jobs coming and going (several frames a
// job) run no screen's update.
struct HomeScreenState {
    RequestStatus status = RequestStatus::initial;
    std::optional<UserDataEntity> userDataEntity;
    NodeStatus node;
    double internetSpeed = 0.0;
    qint64 internetPing = 0;
    QList<ChartEntity> chartData;
    std::optional<QString> snackbarMessage;
    bool xSessionLapsed = false;

    HomeScreenState() = default;
    // Every node state has its screen part.
    HomeScreenState(const HomeState& state); // NOLINT(google-explicit-constructor)

    bool operator==(const HomeScreenState&) const = default;
};

} // namespace qn
