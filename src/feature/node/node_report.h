#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace qn {

class HomeController;

// How far the node's job channel has come.
enum class ChannelState { off, connecting, connected, registered };

[[nodiscard]] const char* channelStateKey(ChannelState state);

// What the node tells its operator (the status socket, the service manager's status line, the
// metrics): read from the node worker in one place.
struct NodeReport {
    bool switchedOn = false;
    ChannelState channel = ChannelState::off;
    int jobsRunning = 0;
    int resultsWaiting = 0;
    std::optional<QString> pausedReason;
    bool draining = false;
    QString principal;
    // Why a switched-on node has no channel, when it waits for one ("no network", "the job channel
    // was lost"), as the node's status gives it.
    std::optional<QString> waitingFor;

    bool operator==(const NodeReport&) const = default;

    [[nodiscard]] static NodeReport of(const HomeController& node);
    // Registered on the job channel and taking jobs.
    [[nodiscard]] bool ready() const { return channel == ChannelState::registered && !pausedReason; }
};

// What the node did today (local time), for the status line and the status command.
struct NodeDay {
    int sent = 0;
    int failed = 0;
    int declined = 0;

    bool operator==(const NodeDay&) const = default;
};

// The service manager's one-line status: "On, 3 jobs running, 412 sent today"; no identity, no
// address and nothing secret.
[[nodiscard]] QString statusLine(const NodeReport& report, const NodeDay& today);

} // namespace qn
