#include "feature/node/job_channel.h"

#include "core/async/spawn.h"
#include "core/diagnostics/file_logger.h"
#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/network/proxy_config.h"
#include "core/network/web_socket_service.h"
#include "core/platform/system_events.h"
#include "core/stack_trace.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace qn {

namespace {

// Notices of the node: in the user's language on the screens, in English in the logs.
constexpr const char* kNoSession = QT_TRANSLATE_NOOP("Node", "Sign in again to switch the node on: no signed-in account was found.");
constexpr const char* kRetrying = QT_TRANSLATE_NOOP("Node", "Retrying WebSocket connection in %1 seconds... (attempt %2)");

} // namespace

JobChannel::JobChannel(AuthLocalDataSource& authLocal, QString wsUrl)
    : m_authLocal(authLocal)
    , m_wsUrl(wsUrl.isEmpty() ? appEnv().wsUrl() : std::move(wsUrl))
{
    // A new proxy setting: a node that is on opens its channel again, the new way, at once.
    connect(&ProxyConfig::current(), &ProxyConfig::changed, this, [this] {
        if (!m_wantOn || (!m_service && !m_connecting && !m_retryTimer.isActive()))
            return;
        m_retryTimer.cancel();
        m_attempts = 0;
        spawn(reconnect(m_turn));
    });
}

JobChannel::~JobChannel()
{
    ++m_turn;
    closeChannel();
}

QUrl JobChannel::channelAddress(const QString& wsUrl, const QString& principal)
{
    QUrl base(wsUrl);
    if (base.path().isEmpty())
        base.setPath(QStringLiteral("/"));
    // The query's value is "Bearer", a space and the principal, the space percent-encoded.
    base.setQuery(QStringLiteral("principalId=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Bearer ") + principal)),
                  QUrl::StrictMode);
    return base;
}

int JobChannel::_getRetryDelay(int attempt)
{
    switch (attempt) {
    case 1:
        return 5;
    case 2:
        return 10;
    case 3:
        return 30;
    default:
        // In 64 bits: attempt × 30 leaves the int range from attempt 71,582,791 on.
        return static_cast<int>(std::clamp<qint64>(qint64{attempt} * 30 - 60, 5, 120));
    }
}

namespace {

// What the node says of a proxy that failed the channel (none: the channel itself failed).
std::optional<QString> proxyReason(WebSocketError::Cause cause)
{
    switch (cause) {
    case WebSocketError::Cause::proxyUnreachable:
        return QString::fromLatin1(nodeReason::proxyUnreachable);
    case WebSocketError::Cause::proxyLogin:
        return QString::fromLatin1(nodeReason::proxyLogin);
    case WebSocketError::Cause::proxyRefused:
        return QString::fromLatin1(nodeReason::proxyRefused);
    case WebSocketError::Cause::channel:
        break;
    }
    return std::nullopt;
}

} // namespace

void JobChannel::refreshStatus()
{
    NodeStatus next;
    if (!m_wantOn)
        next = NodeStatus::off();
    else if (m_service)
        next = m_pause ? NodeStatus::paused(*m_pause) : NodeStatus::on();
    else if (m_connecting)
        next = NodeStatus::connecting();
    else if (m_offline)
        next = NodeStatus::offline(QString::fromLatin1(nodeReason::noNetwork)); // and retrying, at the longest wait
    else if (m_retryTimer.isActive())
        next = m_proxyFailure ? NodeStatus::offline(*m_proxyFailure) : NodeStatus::retrying(m_retryReason);
    else
        next = NodeStatus::connecting(); // between two steps of a switch or a retry
    if (next == m_status)
        return;
    m_status = std::move(next);
    emit statusChanged(m_status);
}

void JobChannel::closeChannel()
{
    if (const auto service = std::exchange(m_service, nullptr))
        service->disconnect();
    if (const auto connecting = std::exchange(m_connecting, nullptr))
        connecting->disconnect();
}

bool JobChannel::send(const QString& frame, bool log)
{
    if (!m_service)
        return false;
    m_service->send(frame, log);
    return true;
}

bool JobChannel::registered() const { return m_service && m_service->isConnected() && m_clientId.has_value(); }

QCoro::Task<> JobChannel::readPrincipal()
{
    try {
        m_principal = (co_await m_authLocal.readSecureData(StorageKeys::principalId)).value_or(QString());
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("onStart: the signed-in principal could not be read ") + exceptionText(e), currentStackTrace());
    }
}

QCoro::Task<bool> JobChannel::setActive(bool active)
{
    const quint64 turn = ++m_turn;
    m_wantOn = active;
    std::optional<CaughtError> caught;
    try {
        m_retryTimer.cancel();
        closeChannel();
        m_clientId.reset();
        if (!active)
            m_attempts = 0;
        refreshStatus();
        if (active) {
            // The node's identity is the signed-in session's, read afresh: never a user record
            // that a refresh still under way could bring back after a sign-out.
            const std::optional<QString> principal = co_await m_authLocal.readSecureData(StorageKeys::principalId);
            if (!current(turn))
                co_return false;
            m_principal = principal.value_or(QString());
            if (m_principal.isEmpty()) {
                Log::warning(QStringLiteral("setActive: no principal is stored; the node stays off"));
                m_wantOn = false;
                refreshStatus();
                emit notice(QCoreApplication::translate("Node", kNoSession));
                co_return false;
            }
            const std::weak_ptr<int> alive = m_alive;
            co_await openChannel(turn);
            co_return !alive.expired() && current(turn); // the channel may have ended meanwhile
        }
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (caught && current(turn)) {
        Log::error(QStringLiteral("Error in setActive: ") + caught->text, caught->trace);
        m_wantOn = false;
        closeChannel();
        refreshStatus();
    }
    co_return false;
}

QCoro::Task<> JobChannel::connectWebSocket() { co_await openChannel(m_turn); }

QCoro::Task<> JobChannel::openChannel(quint64 turn)
{
    auto service = std::make_shared<WebSocketService>();
    m_connecting = service;
    refreshStatus();
    // The channel may end while a step waits (its end closes a handshake under way, which then
    // comes back here): nothing of it is touched after that.
    const std::weak_ptr<int> alive = m_alive;
    std::optional<CaughtError> caught;
    std::optional<QString> proxyFailure;
    try {
        co_await service->connect(channelAddress(m_wsUrl, m_principal));
        if (alive.expired())
            co_return;
        if (!current(turn)) {
            service->disconnect(); // the switch was turned meanwhile: an orphan
            co_return;
        }
        // Listening at once: a channel that the server closes right after the upgrade is noticed.
        subscribe(service, turn);
        const std::optional<TwitterEntity> twitter = co_await m_authLocal.getTwitterSession();
        if (alive.expired())
            co_return;
        if (!current(turn)) {
            service->disconnect();
            co_return;
        }
        if (!service->isConnected())
            co_return; // ended meanwhile: its end handler takes it from here
        Json registration = Json::object();
        registration["principal_id"] = m_principal.toStdString();
        if (twitter)
            registration["twitter_id"] = twitter->userName.toStdString();
        service->send(QString::fromStdString(registration.dump()));
        co_await FileLogger::logWebsocket(QStringLiteral("WebSocket connected successfully"));
        if (alive.expired())
            co_return;
        if (!current(turn)) {
            service->disconnect();
            co_return;
        }
        if (!service->isConnected())
            co_return;
        if (m_connecting == service)
            m_connecting.reset();
        m_attemptsBeforeConnect = m_attempts;
        m_connectedAtMs = Clock::current().steadyMs();
        m_attempts = 0;
        m_service = service;
        refreshStatus();
        if (m_listener)
            co_await m_listener->onChannelOpened();
    } catch (const WebSocketError& e) {
        caught = CaughtError::of(e);
        proxyFailure = proxyReason(e.cause());
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    if (alive.expired())
        co_return;
    m_proxyFailure = proxyFailure;
    if (caught) {
        if (m_connecting == service)
            m_connecting.reset();
        if (m_service != service)
            service->disconnect(); // the new service is dropped
        if (!current(turn))
            co_return; // switched meanwhile: no retry for an old switch
        co_await FileLogger::logWebsocket(QStringLiteral("connectWebSocket error ") + caught->text, QStringLiteral("ERROR"));
        Log::error(QStringLiteral("connectWebSocket error ") + caught->text, caught->trace);
        m_retryReason = QString::fromLatin1(nodeReason::channelFailed);
        co_await retry(turn);
    }
}

void JobChannel::subscribe(const std::shared_ptr<WebSocketService>& service, quint64 turn)
{
    WebSocketStream* stream = service->stream();
    if (!stream)
        return;
    connect(stream, &WebSocketStream::message, this, [this](const QString& frame) { spawn(onFrame(frame)); });
    std::weak_ptr<WebSocketService> weak = service;
    connect(stream, &WebSocketStream::error, this, [this, weak, turn](const QString& error) {
        if (auto s = weak.lock())
            spawn(onChannelError(s, turn, error));
    });
    connect(stream, &WebSocketStream::done, this, [this, weak, turn] {
        if (auto s = weak.lock())
            spawn(onChannelEnd(s, turn));
    });
}

QCoro::Task<> JobChannel::onFrame(QString frame)
{
    if (frame.isEmpty())
        co_return;
    // The line is built only where a console takes it (a flood of frames costs no copies otherwise).
    if (Log::consoleEnabled() && !frame.contains(QStringLiteral("SpeedTestComplete")))
        Log::info(QStringLiteral("WebSocket Message: ") + frame);
    const QByteArray utf8 = frame.toUtf8();
    Json message = Json::parse(utf8.constBegin(), utf8.constEnd()); // throws on garbage: a crash record
    if (!message.is_object())
        throw std::invalid_argument("WebSocket message is not a JSON object: " + frame.left(200).toStdString());
    if (m_listener)
        co_await m_listener->onWebsocketMessage(std::move(message));
}

bool JobChannel::registrationConfirmed(const Json& message)
{
    const auto success = message.find("success");
    const auto text = message.find("message");
    if (success == message.end() || !success->is_boolean() || !success->get<bool>() || text == message.end() || !text->is_string()
        || text->get<std::string>() != "Registration successful")
        return false;
    const auto clientId = message.find("clientId");
    m_clientId = clientId == message.end() || clientId->is_null()
        ? QStringLiteral("null")
        : (clientId->is_string() ? QString::fromStdString(clientId->get<std::string>()) : QString::fromStdString(clientId->dump()));
    emit registrationAccepted();
    return true;
}

QCoro::Task<> JobChannel::onChannelError(std::shared_ptr<WebSocketService> service, quint64 turn, QString error)
{
    co_await FileLogger::logWebsocket(QStringLiteral("WebSocket Error: ") + error, QStringLiteral("ERROR"));
    Log::error(QStringLiteral("WebSocket Error: ") + error);
    co_await channelLost(std::move(service), turn);
}

QCoro::Task<> JobChannel::onChannelEnd(std::shared_ptr<WebSocketService> service, quint64 turn)
{
    if (service->manuallyClosed()) {
        co_await FileLogger::logWebsocket(QStringLiteral("WebSocket connection closed"));
        Log::info(QStringLiteral("WebSocket connection closed"));
        co_return;
    }
    const QString text = QStringLiteral("WebSocket connection closed unexpectedly. Trying to reconnect...");
    co_await FileLogger::logWebsocket(text, QStringLiteral("WARNING"));
    Log::warning(text);
    co_await channelLost(std::move(service), turn);
}

QCoro::Task<> JobChannel::channelLost(std::shared_ptr<WebSocketService> service, quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    const bool wasUp = service == m_service;
    if (!wasUp && service != m_connecting)
        co_return; // a channel that is no longer the node's
    if (m_connecting == service)
        m_connecting.reset();
    service->disconnect();
    // A channel that lived a while was a working one: the next try waits the shortest delay. One
    // that ended at once (a server that closes every connection) counts as a failed attempt.
    const bool stable = wasUp && Clock::current().steadyMs() - m_connectedAtMs >= qint64{kStableChannel.count()} * 1000;
    m_attempts = wasUp ? (stable ? 0 : m_attemptsBeforeConnect) : m_attempts;
    m_service.reset();
    m_clientId.reset();
    m_retryReason = QString::fromLatin1(nodeReason::channelLost);
    co_await retry(turn); // which says so: retrying, or offline

}

QCoro::Task<> JobChannel::_retryConnection() { co_await retry(m_turn); }

QCoro::Task<> JobChannel::retry(quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    const int attempt = m_attempts + 1;
    // Without a network, as the system sees it, the node keeps trying at the longest wait, and at
    // once when a network is back: the system's word can be wrong (containers, VPNs and machines
    // without a network manager say "local only" while the backend answers).
    const int delay = _getRetryDelay(m_offline ? kLongestWaitAttempt : attempt);
    if (m_offline)
        Log::info(QStringLiteral("No network, as the system sees it: the job channel is tried again every %1 seconds, and at once when "
                                 "the network is back")
                      .arg(delay));
    Log::warning(QString::fromLatin1(kRetrying).arg(delay).arg(attempt));
    m_attempts = attempt;
    m_retryTimer = Clock::current().periodic(std::chrono::seconds(delay), [this, turn] {
        m_retryTimer.cancel(); // fires once
        spawn(reconnect(turn));
    });
    refreshStatus();
    emit notice(QCoreApplication::translate("Node", kRetrying).arg(delay).arg(attempt));
}

QCoro::Task<> JobChannel::reconnect(quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    closeChannel();
    co_await openChannel(turn);
}

JobChannel::NetworkWatch JobChannel::networkWatchFor(const QString& wsUrl)
{
    // The system's network state says nothing about a backend on the loopback: a machine without a
    // network still reaches it.
    const QString host = QUrl(wsUrl).host();
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
    return loopback ? NetworkWatch::off : NetworkWatch::on;
}

void JobChannel::watchSystem(SystemEvents& events, NetworkWatch network)
{
    connect(&events, &SystemEvents::resumed, this, [this] { onResumed(); });
    if (network == NetworkWatch::on) {
        m_offline = !events.online();
        connect(&events, &SystemEvents::onlineChanged, this, [this](bool online) { onOnlineChanged(online); });
    }
    refreshStatus();
}

void JobChannel::setPause(std::optional<QString> reason)
{
    m_pause = std::move(reason);
    refreshStatus();
}

void JobChannel::onResumed()
{
    // After a sleep the channel may be dead without anyone having said so: a ping tells at once.
    if (m_service && m_service->isConnected()) {
        m_service->checkNow();
    } else if (m_wantOn && m_retryTimer.isActive() && !m_offline) {
        m_retryTimer.cancel(); // the wait meant for a failing server has no meaning after a sleep
        spawn(reconnect(m_turn));
    }
}

void JobChannel::onOnlineChanged(bool online)
{
    if (m_offline == !online)
        return;
    m_offline = !online;
    Log::info(online ? QStringLiteral("The network is back") : QStringLiteral("The network is gone"));
    if (!online) {
        refreshStatus(); // the next waits are the longest; the node goes on trying
        return;
    }
    if (m_wantOn && !m_service && !m_connecting) {
        m_retryTimer.cancel();
        spawn(reconnect(m_turn));
    } else if (m_service) {
        m_service->checkNow(); // a channel that seems up may have died with the old network
    }
}

void JobChannel::signOut()
{
    ++m_turn;
    m_wantOn = false;
    m_retryTimer.cancel();
    closeChannel();
    m_principal.clear();
    m_clientId.reset();
    m_attempts = 0;
    refreshStatus();
}

} // namespace qn
