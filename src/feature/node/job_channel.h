#pragma once

#include "core/async/clock.h"
#include "feature/node/node_status.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace qn {

class AuthLocalDataSource;
class SystemEvents;
class WebSocketService;

// The node's line to the backend: opens the WebSocket job channel when the node is switched on,
// registers on it, hands every message on, notices when it fails or dies (liveness pings, a
// machine that woke up, a network that went or came back) and opens it again after a back-off.
// It knows nothing of jobs: what the messages mean is its listener's business. What it is doing
// is one NodeStatus, emitted whenever it changes.
//
// Every step that waits (the keychain, the handshake, the listener's work on a new channel) checks
// on waking that the switch it started under is still the current one: a step of a switch that has
// been turned since ends there, and a channel it opened is closed.
class JobChannel final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // What the node does with its channel.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The node's whole handling of one message (a JSON object); the frame's task awaits it, and
        // what it throws is that frame's crash record.
        virtual QCoro::Task<> onWebsocketMessage(Json message) = 0;
        // A channel came up and its registration was sent; the switch (or the reconnection) that
        // opened it completes once this has.
        virtual QCoro::Task<> onChannelOpened() = 0;
    };

    // `wsUrl`: the channel's base address (the environment's unless given).
    explicit JobChannel(AuthLocalDataSource& authLocal, QString wsUrl = {});
    ~JobChannel() override;

    void setListener(Listener* listener) { m_listener = listener; }

    // The channel's address for `principal`: the base address (given the path "/" when it has none:
    // a request target is never empty) with "?principalId=Bearer%20<principal>".
    [[nodiscard]] static QUrl channelAddress(const QString& wsUrl, const QString& principal);
    // The back-off before attempt `attempt` (1 or more), in seconds: 5, 10, 30, 60, 90, then 120.
    [[nodiscard]] static int _getRetryDelay(int attempt);

    // The user's switch. On: the signed-in principal read afresh, the channel opened and registered
    // (or a retry scheduled). Off: the channel closed and every retry cancelled. Either way what the
    // last switch started ends first. True when the node is on under this switch once it returns.
    QCoro::Task<bool> setActive(bool active);
    // Opens a channel under the current switch (the switch's own step; tests call it too).
    QCoro::Task<> connectWebSocket();
    // Schedules the next attempt after the back-off, under the current switch.
    QCoro::Task<> _retryConnection();
    // Sign-out: off, and the principal forgotten.
    void signOut();
    // Reads the signed-in principal (the node's identity before it is first switched on).
    QCoro::Task<> readPrincipal();

    // One frame: logged, decoded (it must be a JSON object) and handed to the listener, whose work
    // it awaits. Throws for a frame that is not a JSON object.
    QCoro::Task<> onFrame(QString frame);
    // Whether `message` confirms the registration; if so, the client id it carries is the channel's
    // from now on (the text "null" when it carries none).
    bool registrationConfirmed(const Json& message);

    // Follows the machine: after a wake-up the channel is checked at once; while the system sees no
    // network the node tries again at the longest wait only (the status says "offline"), and
    // reconnects as soon as one is back. NetworkWatch::off: the system's network says nothing of the
    // backend's (one on this machine's loopback).
    enum class NetworkWatch { on, off };
    void watchSystem(SystemEvents& events, NetworkWatch network = NetworkWatch::on);
    // Off for a channel address on this machine's loopback, on for any other.
    [[nodiscard]] static NetworkWatch networkWatchFor(const QString& wsUrl);
    // One of the user's limits holds (its reason), or none: the status says "paused" while the
    // channel is up.
    void setPause(std::optional<QString> reason);
    [[nodiscard]] const std::optional<QString>& pausedReason() const { return m_pause; }

    [[nodiscard]] const NodeStatus& status() const { return m_status; }
    // The node's identity: the principal of the signed-in session, or "" when nobody is signed in.
    [[nodiscard]] const QString& principalId() const { return m_principal; }
    // The client id of the registration the server confirmed on the open channel.
    [[nodiscard]] const std::optional<QString>& wsClientId() const { return m_clientId; }
    // Consecutive failed attempts: they set the back-off.
    [[nodiscard]] int reconnectAttempts() const { return m_attempts; }
    // The open channel, if any.
    [[nodiscard]] const std::shared_ptr<WebSocketService>& service() const { return m_service; }
    [[nodiscard]] bool offline() const { return m_offline; }
    [[nodiscard]] bool retryPending() const { return m_retryTimer.isActive(); }
    // Sends one frame over the open channel, if there is one (`log`: the frame through Log::info).
    // Returns whether there was one.
    bool send(const QString& frame, bool log = true);
    // Whether a frame sent now reaches a registered node: the channel is up and its registration confirmed.
    [[nodiscard]] bool registered() const;

    // How long a channel must have lived for its end to count as a dropped line rather than a
    // failed attempt (a server that closes every connection at once is backed off from).
    static constexpr std::chrono::seconds kStableChannel{60};
    // The first attempt whose wait is the longest (120 s): every wait while the system sees no network.
    static constexpr int kLongestWaitAttempt = 6;

signals:
    void statusChanged(const NodeStatus& status);
    // The server confirmed the registration on the open channel (its client id is known now).
    void registrationAccepted();
    // A notice for the user (a retry that is scheduled, a switch that found nobody signed in).
    void notice(const QString& text);

private:
    // Whether a step that started under switch `turn` may go on.
    [[nodiscard]] bool current(quint64 turn) const { return turn == m_turn; }
    QCoro::Task<> openChannel(quint64 turn);
    QCoro::Task<> reconnect(quint64 turn);
    QCoro::Task<> retry(quint64 turn);
    void onResumed();
    void onOnlineChanged(bool online);
    // Closes the open channel and the one being opened, and forgets both.
    void closeChannel();
    void subscribe(const std::shared_ptr<WebSocketService>& service, quint64 turn);
    QCoro::Task<> onChannelError(std::shared_ptr<WebSocketService> service, quint64 turn, QString error);
    QCoro::Task<> onChannelEnd(std::shared_ptr<WebSocketService> service, quint64 turn);
    // The open channel (or the one being opened) is gone: forgotten, and a reconnection scheduled.
    QCoro::Task<> channelLost(std::shared_ptr<WebSocketService> service, quint64 turn);
    // The status from what the channel holds now, emitted when it changed.
    void refreshStatus();

    AuthLocalDataSource& m_authLocal;
    Listener* m_listener = nullptr;
    QString m_wsUrl;
    QString m_principal;
    quint64 m_turn = 0; // the switch: every setActive and sign-out turns it
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // for steps that outlive the channel
    bool m_wantOn = false;
    bool m_offline = false;
    std::shared_ptr<WebSocketService> m_service;    // the open channel
    std::shared_ptr<WebSocketService> m_connecting; // the channel of the connection under way
    std::optional<QString> m_clientId;
    int m_attempts = 0;
    int m_attemptsBeforeConnect = 0;
    qint64 m_connectedAtMs = 0;
    QString m_retryReason; // why the next attempt is needed
    std::optional<QString> m_proxyFailure; // the last attempt failed at the proxy: offline, not retrying
    std::optional<QString> m_pause;
    TimerHandle m_retryTimer;
    NodeStatus m_status;
};

} // namespace qn
