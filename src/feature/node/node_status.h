#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace qn {

// What the node is doing, as one value: the only answer to "is the node on?" that the tray, the
// screens and the headless runner read. The job channel works it out and emits it; nothing
// derives it again from the channel's parts.
//
//   off         the user has not switched the node on (or switched it off, or signed out)
//   connecting  switched on, and a channel is being opened
//   on          the channel is up and registered: jobs may come
//   retrying    switched on, the last channel failed or was lost: the next attempt waits its back-off
//   offline     switched on, no channel, and the system sees no network: the next attempt waits the
//               longest back-off, or the network's return
//   paused      the channel is up, but one of the user's limits holds: jobs that come are declined
struct NodeStatus {
    enum class Kind { off, connecting, on, retrying, offline, paused };

    Kind kind = Kind::off;
    // Why, where there is one: what the retry follows, why the node is offline, which limit pauses
    // it. Reasons are plain texts in English (the logs write them as they are, the screens look
    // them up in the "Reasons" translations), so a new cause needs no new kind: a proxy that cannot
    // be reached is one more reason of `offline`.
    std::optional<QString> reason;

    [[nodiscard]] static NodeStatus off() { return {}; }
    [[nodiscard]] static NodeStatus connecting() { return {Kind::connecting, std::nullopt}; }
    [[nodiscard]] static NodeStatus on() { return {Kind::on, std::nullopt}; }
    [[nodiscard]] static NodeStatus retrying(QString reason) { return {Kind::retrying, std::move(reason)}; }
    [[nodiscard]] static NodeStatus offline(QString reason) { return {Kind::offline, std::move(reason)}; }
    [[nodiscard]] static NodeStatus paused(QString reason) { return {Kind::paused, std::move(reason)}; }

    // The user wants the node on: every kind but off.
    [[nodiscard]] bool isSwitchedOn() const { return kind != Kind::off; }
    // A channel is up: on or paused.
    [[nodiscard]] bool isConnected() const { return kind == Kind::on || kind == Kind::paused; }
    // Switched on without a channel yet: what the screens show as "connecting".
    [[nodiscard]] bool isConnecting() const { return isSwitchedOn() && !isConnected(); }
    // The limit that pauses the node, while it is paused.
    [[nodiscard]] std::optional<QString> pausedBy() const { return kind == Kind::paused ? reason : std::nullopt; }
    // Why the node is offline, while it is.
    [[nodiscard]] std::optional<QString> offlineBy() const { return kind == Kind::offline ? reason : std::nullopt; }

    // "off", "connecting", "on", "retrying", "offline", "paused", with the reason after a colon
    // where there is one ("paused: on battery power"): how logs and the headless runner write it.
    [[nodiscard]] QString text() const;

    bool operator==(const NodeStatus&) const = default;
};

// The reasons the node gives for what it is doing.
namespace nodeReason {
// Paused: by one of the user's limits, or while the node stops.
inline constexpr const char* onBattery = QT_TRANSLATE_NOOP("Reasons", "on battery power");
inline constexpr const char* metered = QT_TRANSLATE_NOOP("Reasons", "on a metered connection");
inline constexpr const char* stopping = QT_TRANSLATE_NOOP("Reasons", "the node is stopping");
// The job channel's.
inline constexpr const char* channelFailed = QT_TRANSLATE_NOOP("Reasons", "the job channel could not be opened");
inline constexpr const char* channelLost = QT_TRANSLATE_NOOP("Reasons", "the job channel was lost");
inline constexpr const char* noNetwork = QT_TRANSLATE_NOOP("Reasons", "no network");
// The proxy that carries the channel (the user's, or the system's) failed it: the node is offline
// while it waits to try again, and never goes direct.
inline constexpr const char* proxyUnreachable = QT_TRANSLATE_NOOP("Reasons", "proxy unreachable");
inline constexpr const char* proxyLogin = QT_TRANSLATE_NOOP("Reasons", "the proxy refused the login");
inline constexpr const char* proxyRefused = QT_TRANSLATE_NOOP("Reasons", "the proxy refused the connection");
} // namespace nodeReason

} // namespace qn
