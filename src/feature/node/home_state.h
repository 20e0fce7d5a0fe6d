#pragma once

#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/node/data/chart_entity.h"
#include "feature/node/data/user_data_entity.h"
#include "feature/node/job_table.h"

#include <QList>

#include <memory>
#include <optional>

namespace qn {

class EmbeddedWebView;
class WebSocketService;

// The fields a HomeState::copyWith may replace; an absent one keeps the current value, except
// `snackbarMessage`, which is taken exactly as passed (absent = no notice).
struct HomeStateChanges {
    std::optional<RequestStatus> status = std::nullopt;
    std::optional<UserDataEntity> userDataEntity = std::nullopt;
    std::optional<bool> isActive = std::nullopt;
    std::optional<std::shared_ptr<EmbeddedWebView>> webViewController = std::nullopt;
    std::optional<double> internetSpeed = std::nullopt;
    std::optional<qint64> internetPing = std::nullopt;
    std::optional<QList<ChartEntity>> chartData = std::nullopt;
    std::optional<QString> snackbarMessage = std::nullopt;
    std::optional<int> reconnectAttempts = std::nullopt;
    std::optional<JobTable> jobs = std::nullopt;
    std::optional<std::shared_ptr<WebSocketService>> webSocketService = std::nullopt;
    std::optional<QString> wsClientId = std::nullopt;
    std::optional<RequestStatus> wsStatus = std::nullopt;
    std::optional<bool> xSessionLapsed = std::nullopt;
    std::optional<std::optional<QString>> pausedReason = std::nullopt;
};

// The node worker's state. Records compare by value; the web view and channel handles by identity.
struct HomeState : BaseState {
    RequestStatus status = RequestStatus::initial;
    std::optional<UserDataEntity> userDataEntity;
    bool isActive = false;
    std::shared_ptr<EmbeddedWebView> webViewController;
    double internetSpeed = 0.0;
    qint64 internetPing = 0;
    QList<ChartEntity> chartData;
    std::optional<QString> snackbarMessage;
    int reconnectAttempts = 0;
    JobTable jobs;
    std::shared_ptr<WebSocketService> webSocketService;
    std::optional<QString> wsClientId;
    RequestStatus wsStatus = RequestStatus::initial;
    // X showed a job window its login wall: the X session on this computer has ended, until the
    // user signs in to X again (or an X job gets its page again).
    bool xSessionLapsed = false;
    // One of the user's limits holds (e.g. "on battery power"): the node stays connected and
    // declines the jobs that come.
    std::optional<QString> pausedReason;

    bool operator==(const HomeState&) const = default;

    [[nodiscard]] HomeState copyWith(const HomeStateChanges& changes = {}) const;
    // A switched-off node: keeps user data, speed figures, chart, reconnect attempts and the X
    // session's lapse.
    [[nodiscard]] HomeState setOff() const;
    // A node whose channel is gone while it stays switched on: no channel, client id or activity,
    // connecting again; everything else (the jobs among it) kept.
    [[nodiscard]] HomeState channelLost() const;
};

// What the screens show of the node: its status, figures, chart and notices; not the worker's own
// job table and handles. Screens follow this part, so the jobs coming and going (several frames a
// job) run no screen's update.
struct HomeScreenState {
    RequestStatus status = RequestStatus::initial;
    std::optional<UserDataEntity> userDataEntity;
    bool isActive = false;
    double internetSpeed = 0.0;
    qint64 internetPing = 0;
    QList<ChartEntity> chartData;
    std::optional<QString> snackbarMessage;
    int reconnectAttempts = 0;
    std::optional<QString> wsClientId;
    RequestStatus wsStatus = RequestStatus::initial;
    bool xSessionLapsed = false;
    std::optional<QString> pausedReason;

    HomeScreenState() = default;
    // Every node state has its screen part.
    HomeScreenState(const HomeState& state); // NOLINT(google-explicit-constructor)

    bool operator==(const HomeScreenState&) const = default;
};

} // namespace qn
