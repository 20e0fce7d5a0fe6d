#include "core/network/web_socket_service.h"

#include "core/async/clock.h"
#include "core/async/wakeup.h"
#include "core/log/log.h"
#include "core/network/proxy_config.h"
#include "core/stack_trace.h"

#include <QTimer>
#include <QWebSocket>

namespace qn {

namespace {
// The socket's error signal, named errorOccurred from Qt 6.5 on (the old name is deprecated there).
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
const auto webSocketErrorSignal = &QWebSocket::errorOccurred;
#else
const auto webSocketErrorSignal = qOverload<QAbstractSocket::SocketError>(&QWebSocket::error);
#endif
} // namespace

WebSocketService::WebSocketService(QObject* parent)
    : QObject(parent)
{
}

WebSocketService::~WebSocketService()
{
    if (m_channel) {
        QObject::disconnect(m_channel, nullptr, this, nullptr);
        m_channel->abort();
        m_channel->deleteLater();
    }
    if (m_messages)
        m_messages->deleteLater();
}

void WebSocketService::publish(const std::function<void(WebSocketStream*)>& event)
{
    // Delivered on a later turn, never inside connect() or send().
    QPointer<WebSocketStream> target = m_messages;
    QTimer::singleShot(0, target, [target, event] {
        if (target)
            event(target);
    });
}

namespace {

// What a failed handshake says of the proxy that carried it.
WebSocketError::Cause causeOf(const ProxyRoute& route, std::optional<QAbstractSocket::SocketError> error)
{
    if (route.kind == ProxyRoute::Kind::unusable)
        return WebSocketError::Cause::proxyUnreachable;
    if (!route.viaProxy() || !error)
        return WebSocketError::Cause::channel;
    switch (*error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return WebSocketError::Cause::proxyLogin;
    case QAbstractSocket::SocketAccessError: // an HTTP proxy answered the tunnel 403 or 405
    case QAbstractSocket::ProxyProtocolError:
        return WebSocketError::Cause::proxyRefused;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
        return WebSocketError::Cause::proxyUnreachable;
    default:
        return WebSocketError::Cause::channel;
    }
}

} // namespace

QCoro::Task<> WebSocketService::connect(QUrl url)
{
    m_manuallyClosed = false;
    m_messages = new WebSocketStream(this); // a previous stream is replaced, not closed

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
    QPointer<WebSocketService> self(this);
    QString failure;
    bool opened = false;
    bool finished = false;
    Wakeup handshake;
    // The handshake ends with `connected`, or with an error / a close before it.
    auto c1 = QObject::connect(socket, &QWebSocket::connected, this, [&] {
        opened = true;
        finished = true;
        handshake.notify();
    });
    std::optional<QAbstractSocket::SocketError> socketError;
    auto c2 = QObject::connect(socket, webSocketErrorSignal, this, [&](QAbstractSocket::SocketError code) {
        if (!socketError)
            socketError = code;
        failure = socket->errorString();
        finished = true;
        handshake.notify();
    });
    auto c3 = QObject::connect(socket, &QWebSocket::disconnected, this, [&] {
        if (failure.isEmpty())
            failure = socket->errorString().isEmpty() ? QStringLiteral("connection closed during the handshake") : socket->errorString();
        finished = true;
        handshake.notify();
    });
    const ProxyRoute route = ProxyConfig::current().routeFor(url);
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))) {
        failure = QStringLiteral("invalid WebSocket address: ") + url.toString();
        finished = true;
    } else if (route.kind == ProxyRoute::Kind::unusable) {
        failure = QStringLiteral("the proxy setting cannot be used: ") + route.problem;
        finished = true;
    } else {
        socket->setProxy(route.toQt());
        socket->open(url);
    }
    // A server that takes the connection and never answers the handshake: the socket would wait for ever.
    TimerHandle limit = Clock::current().periodic(kHandshakeLimit, [&] {
        if (finished)
            return;
        failure = QStringLiteral("no answer to the handshake within %1 s").arg(kHandshakeLimit.count());
        finished = true;
        handshake.notify();
    });
    // An end asked for meanwhile (disconnect) does not wait for the server's answer or the limit.
    bool endedMeanwhile = false;
    m_endHandshake = [&] {
        endedMeanwhile = true;
        finished = true;
        handshake.notify();
    };
    while (!finished)
        co_await handshake.wait();
    limit.cancel();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    if (!self)
        co_return;
    m_endHandshake = nullptr;
    if (endedMeanwhile) {
        opened = false;
        failure = QStringLiteral("the channel was closed during the handshake");
    }
    if (!opened) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        const WebSocketError::Cause cause = causeOf(route, socketError);
        if (cause != WebSocketError::Cause::channel && !failure.contains(QLatin1String("proxy"), Qt::CaseInsensitive))
            failure += QStringLiteral(" (through the ") + route.forLog() + QLatin1Char(')');
        const QString text = QStringLiteral("WebSocketService: Failed to connect ") + failure;
        Log::error(text, currentStackTrace());
        throw WebSocketError(failure.toStdString(), cause);
    }

    m_channel = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
        heard();
        publish([frame](WebSocketStream* s) { emit s->message(frame); });
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& frame) {
        heard();
        const QString text = QString::fromUtf8(frame);
        publish([text](WebSocketStream* s) { emit s->message(text); });
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this](quint64, const QByteArray&) {
        ++m_pongsHeard;
        heard();
    });
    m_lastHeardMs = Clock::current().steadyMs();
    m_heartbeat = Clock::current().periodic(kPingInterval, [this] { beat(); });
    // The first error ends the subscription: listeners see it and no end of stream follows.
    QObject::connect(socket, webSocketErrorSignal, this, [this, socket](QAbstractSocket::SocketError) {
        const QString error = socket->errorString();
        QObject::disconnect(socket, nullptr, this, nullptr);
        if (m_messages)
            m_messages->markEnded(error);
        publish([error](WebSocketStream* s) { emit s->error(error); });
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] {
        if (m_messages)
            m_messages->markEnded();
        publish([](WebSocketStream* s) { emit s->done(); });
    });
    // The peer may have closed already while this coroutine waited for its turn.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        m_messages->markEnded();
        publish([](WebSocketStream* s) { emit s->done(); });
    }
}

bool WebSocketService::isConnected() const { return m_channel && m_channel->state() == QAbstractSocket::ConnectedState; }

void WebSocketService::heard()
{
    m_lastHeardMs = Clock::current().steadyMs();
    m_pingSentMs = -1;
}

void WebSocketService::ping()
{
    if (!m_channel)
        return;
    ++m_pingsSent;
    m_pingSentMs = Clock::current().steadyMs();
    m_channel->ping();
}

void WebSocketService::beat()
{
    if (!m_channel)
        return;
    if (m_pingSentMs < 0) {
        ping();
        return;
    }
    // The last ping is unanswered, and nothing else came either: the line is dead.
    const QString error = QStringLiteral("no sign of life from the job channel for %1 s").arg((Clock::current().steadyMs() - m_lastHeardMs) / 1000);
    m_heartbeat.cancel();
    QWebSocket* socket = std::exchange(m_channel, nullptr);
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    if (m_messages)
        m_messages->markEnded(error);
    publish([error](WebSocketStream* s) { emit s->error(error); });
}

void WebSocketService::checkNow()
{
    if (!m_channel)
        return;
    // The next beat is a full interval from now, and finds this ping unanswered or answered.
    m_heartbeat = Clock::current().periodic(kPingInterval, [this] { beat(); });
    ping();
}

void WebSocketService::send(const QString& data, bool log)
{
    if (log && Log::consoleEnabled()) // a result frame can be megabytes: no copy for a line nobody sees
        Log::info(QStringLiteral("WebSocketService: Sending data: ") + data);
    if (m_channel)
        m_channel->sendTextMessage(data);
}

void WebSocketService::disconnect()
{
    m_manuallyClosed = true;
    m_heartbeat.cancel();
    if (const std::function<void()> end = std::exchange(m_endHandshake, nullptr))
        end(); // its socket is aborted as the handshake ends
    if (m_channel) {
        QObject::disconnect(m_channel, nullptr, this, nullptr);
        m_channel->close();
        m_channel->deleteLater();
        m_channel = nullptr;
    }
    if (m_messages) {
        m_messages->markEnded();
        publish([](WebSocketStream* s) {
            emit s->done();
            s->deleteLater();
        });
        m_messages = nullptr;
    }
}

} // namespace qn
