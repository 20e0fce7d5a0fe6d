#pragma once

#include "core/async/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stdexcept>

class QWebSocket;

namespace qn {

class WebSocketError : public std::runtime_error {
public:
    // What failed: the channel itself, or the proxy that carries it (it could not be reached or
    // used, refused the login, or refused the tunnel to the backend).
    enum class Cause { channel, proxyUnreachable, proxyLogin, proxyRefused };

    explicit WebSocketError(const std::string& what, Cause cause = Cause::channel)
        : std::runtime_error(what)
        , m_cause(cause)
    {
    }

    [[nodiscard]] Cause cause() const { return m_cause; }
    [[nodiscard]] bool proxyFailed() const { return m_cause != Cause::channel; }

private:
    Cause m_cause;
};

// What a connection publishes. Events reach listeners on a later turn of the event loop. `done`
// ends the stream. How the connection ended is kept, so a listener that comes late can still tell
// (an event published while nobody listens is otherwise lost).
class WebSocketStream final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the connection has ended (by either side) or failed, as far as the service knows now.
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] const QString& failure() const { return m_failure; }
    void markEnded(const QString& failure = {})
    {
        m_ended = true;
        if (m_failure.isEmpty())
            m_failure = failure;
    }

signals:
    void message(const QString& frame);
    void error(const QString& error);
    void done();

private:
    bool m_ended = false;
    QString m_failure;
};

// One WebSocket connection to the job channel. Not reused once closed: the owner creates a new
// service for the next attempt.
class WebSocketService final : public QObject {
    Q_OBJECT
public:
    explicit WebSocketService(QObject* parent = nullptr);
    ~WebSocketService() override;

    // How long a handshake may go unanswered (a server that accepts the connection and stays silent).
    static constexpr std::chrono::seconds kHandshakeLimit{30};
    // The most a message (and a frame) from the server may hold: the backend's messages are a few
    // hundred bytes; a larger one closes the channel (as too big) before it is read into memory.
    static constexpr qint64 kMaxIncomingMessage = 1024 * 1024;
    // While open, a ping goes out every kPingInterval; a ping that neither a pong nor any frame
    // answers before the next one is due means the line is dead (a laptop that slept, a network
    // that changed, a NAT that forgot the connection): the connection is closed and its listeners
    // see an error. So a dead line is noticed within two intervals.
    static constexpr std::chrono::seconds kPingInterval{30};

    // Completes when the connection is open. On failure (also a handshake unanswered for
    // kHandshakeLimit on the installed clock) writes "WebSocketService: Failed to connect <error>"
    // through Log::error and throws WebSocketError. The connection goes the way the proxy rules
    // say: through an HTTP proxy always as a CONNECT tunnel (never an upgrade the proxy forwards),
    // through a SOCKS5 proxy with the host's name; never direct when the proxy fails.
    QCoro::Task<> connect(QUrl url);
    // The stream of the current connection; none before connect() and after disconnect().
    [[nodiscard]] WebSocketStream* stream() const { return m_messages; }
    // Sends one text frame (dropped without a connection). `log`: write the data through Log::info.
    void send(const QString& data, bool log = true);
    // Closes the connection and the stream; returns at once.
    void disconnect();
    // A ping now (after the system woke up, say): the line is taken for dead when nothing answers
    // it within kPingInterval.
    void checkNow();
    // Pings sent and pongs heard, for tests.
    [[nodiscard]] int pingsSent() const { return m_pingsSent; }
    [[nodiscard]] int pongsHeard() const { return m_pongsHeard; }

    [[nodiscard]] bool manuallyClosed() const { return m_manuallyClosed; }
    // Whether the connection is open now (not merely opened once).
    [[nodiscard]] bool isConnected() const;

private:
    void publish(const std::function<void(WebSocketStream*)>& event);
    void detach();
    void heard();
    void beat();
    void ping();

    QWebSocket* m_channel = nullptr;
    std::function<void()> m_endHandshake; // while a handshake waits: ends it at once
    QPointer<WebSocketStream> m_messages;
    bool m_manuallyClosed = false;
    TimerHandle m_heartbeat;
    qint64 m_lastHeardMs = 0;
    qint64 m_pingSentMs = -1; // the ping waiting for an answer, none when -1
    int m_pingsSent = 0;
    int m_pongsHeard = 0;
};

} // namespace qn
