// HomeController: switching the node, the job channel connection and message dispatch.
#include "feature/node/home_controller.h"

#include "core/async/spawn.h"
#include "core/env/app_env.h"
#include "core/diagnostics/file_logger.h"
#include "core/log/log.h"
#include "core/network/web_socket_service.h"
#include "core/platform/system_events.h"
#include "core/stack_trace.h"
#include "core/storage/app_settings.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>

namespace qn {

using namespace std::chrono_literals;

namespace {

// Notices of the node: in the user's language on the screens, in English in the logs.
constexpr const char* kNoSession = QT_TRANSLATE_NOOP("Node", "Sign in again to switch the node on: no signed-in account was found.");
constexpr const char* kRetrying = QT_TRANSLATE_NOOP("Node", "Retrying WebSocket connection in %1 seconds... (attempt %2)");

} // namespace

HomeController::HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl)
    : BaseController(HomeState{})
    , m_repository(repository)
    , m_scrapService(scrapService)
    , m_authLocal(authLocal)
    , m_wsUrl(wsUrl.isEmpty() ? appEnv().wsUrl() : std::move(wsUrl))
{
    // The screens' part follows the state, and is passed on only when it changed.
    connect(this, &BaseControllerSignals::changed, this, [this] {
        HomeScreenState next(state());
        if (next == m_screenState)
            return;
        m_screenState = std::move(next);
        emit screenChanged();
    });
}

QMetaObject::Connection HomeController::listenScreen(QObject* context, std::function<void(const HomeScreenState&)> listener)
{
    return connect(this, &HomeController::screenChanged, context, [this, listener = std::move(listener)] { listener(m_screenState); });
}

HomeController::~HomeController()
{
    ++m_turn;
    closeChannel();
}

QUrl HomeController::channelAddress(const QString& wsUrl, const QString& principal)
{
    QUrl base(wsUrl);
    if (base.path().isEmpty())
        base.setPath(QStringLiteral("/"));
    // The query's value is "Bearer", a space and the principal, the space percent-encoded.
    base.setQuery(QStringLiteral("principalId=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Bearer ") + principal)),
                  QUrl::StrictMode);
    return base;
}

int HomeController::_getRetryDelay(int attempt)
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

void HomeController::closeChannel()
{
    if (const auto service = state().webSocketService)
        service->disconnect();
    if (const auto connecting = std::exchange(m_connecting, nullptr))
        connecting->disconnect();
}

QCoro::Task<> HomeController::setActive(bool active, std::shared_ptr<EmbeddedWebView> webView)
{
    const quint64 turn = ++m_turn;
    m_wantOn = active;
    QString failure;
    QString trace;
    try {
        m_speedReportTimer.cancel();
        m_retryTimer.cancel();
        closeChannel();
        m_scrapService.stopAll();
        dropWaitingResults(QString::fromLatin1(active ? QT_TRANSLATE_NOOP("Reasons", "the node was switched on anew") : QT_TRANSLATE_NOOP("Reasons", "the node was switched off")));
        emitState(state().setOff());
        if (active) {
            m_lastWebView = webView;
            update({.webViewController = webView, .wsStatus = RequestStatus::loading});
            // The node's identity is the signed-in session's, read afresh: never a user record
            // that a refresh still under way could bring back after a sign-out.
            const std::optional<QString> principal = co_await m_authLocal.readSecureData(StorageKeys::principalId);
            if (!current(turn))
                co_return;
            m_principal = principal.value_or(QString());
            if (m_principal.isEmpty()) {
                Log::warning(QStringLiteral("setActive: no principal is stored; the node stays off"));
                m_wantOn = false;
                emitState(state().setOff().copyWith({.snackbarMessage = QCoreApplication::translate("Node", kNoSession)}));
                co_return;
            }
            co_await openChannel(turn);
            if (!current(turn))
                co_return;
            _startUserDataAutoRefresh();
            m_speedReportTimer = Clock::current().periodic(60s, [this] { spawn(sendSpeedTestMessage()); });
        } else {
            update({.reconnectAttempts = 0});
        }
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty() && current(turn)) {
        Log::error(QStringLiteral("Error in setActive: ") + failure, trace);
        m_wantOn = false;
        closeChannel();
        emitState(state().setOff());
    }
}

QCoro::Task<> HomeController::connectWebSocket() { co_await openChannel(m_turn); }

QCoro::Task<> HomeController::openChannel(quint64 turn)
{
    auto service = std::make_shared<WebSocketService>();
    m_connecting = service;
    QString failure;
    QString trace;
    try {
        co_await service->connect(channelAddress(m_wsUrl, m_principal));
        if (!current(turn)) {
            service->disconnect(); // the switch was turned meanwhile: an orphan
            co_return;
        }
        // Listening at once: a channel that the server closes right after the upgrade is noticed.
        subscribe(service, turn);
        const std::optional<TwitterEntity> twitter = co_await m_authLocal.getTwitterSession();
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
        if (!current(turn)) {
            service->disconnect();
            co_return;
        }
        if (!service->isConnected())
            co_return;
        if (m_connecting == service)
            m_connecting.reset();
        m_attemptsBeforeConnect = state().reconnectAttempts;
        m_connectedAtMs = Clock::current().steadyMs();
        update({.isActive = true, .reconnectAttempts = 0, .webSocketService = service, .wsStatus = RequestStatus::success});
        // A reconnection does not measure again unless the last measurement is old.
        const bool measure = !m_lastSpeedTestMs || Clock::current().steadyMs() - *m_lastSpeedTestMs >= qint64{kSpeedTestPeriod.count()} * 1000;
        if (measure)
            co_await checkSpeedTest();
        if (!current(turn) || state().webSocketService != service)
            co_return;
        co_await sendSpeedTestMessage();
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty()) {
        if (m_connecting == service)
            m_connecting.reset();
        if (state().webSocketService != service)
            service->disconnect(); // the new service is dropped
        if (!current(turn))
            co_return; // switched meanwhile: no retry for an old switch
        co_await FileLogger::logWebsocket(QStringLiteral("connectWebSocket error ") + failure, QStringLiteral("ERROR"));
        Log::error(QStringLiteral("connectWebSocket error ") + failure, trace);
        co_await retry(turn);
    }
}

void HomeController::subscribe(const std::shared_ptr<WebSocketService>& service, quint64 turn)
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

QCoro::Task<> HomeController::onFrame(QString frame)
{
    if (frame.isEmpty())
        co_return;
    if (!frame.contains(QStringLiteral("SpeedTestComplete")))
        Log::info(QStringLiteral("WebSocket Message: ") + frame);
    const QByteArray utf8 = frame.toUtf8();
    Json message = Json::parse(utf8.constBegin(), utf8.constEnd()); // throws on garbage: a crash record
    if (!message.is_object())
        throw std::invalid_argument("WebSocket message is not a JSON object: " + frame.left(200).toStdString());
    spawn(onWebsocketMessage(std::move(message)));
}

QCoro::Task<> HomeController::onWebsocketMessage(Json message)
{
    const auto success = message.find("success");
    const auto text = message.find("message");
    if (success != message.end() && success->is_boolean() && success->get<bool>() && text != message.end() && text->is_string()
        && text->get<std::string>() == "Registration successful") {
        const auto clientId = message.find("clientId");
        const QString id = clientId == message.end() || clientId->is_null()
            ? QStringLiteral("null")
            : (clientId->is_string() ? QString::fromStdString(clientId->get<std::string>()) : QString::fromStdString(clientId->dump()));
        update({.wsClientId = id});
        sendWaitingResults();
    }
    const auto function = message.find("function");
    const bool isText = function != message.end() && function->is_string();
    if (isText && function->get<std::string>() == "TWITTER_SCRAPE")
        co_await handleJobMessage(message);
    if (isText && function->get<std::string>() == "JobComplete")
        co_await handleJobComplete(message);
}

QCoro::Task<> HomeController::onChannelError(std::shared_ptr<WebSocketService> service, quint64 turn, QString error)
{
    co_await FileLogger::logWebsocket(QStringLiteral("WebSocket Error: ") + error, QStringLiteral("ERROR"));
    Log::error(QStringLiteral("WebSocket Error: ") + error);
    co_await channelLost(std::move(service), turn);
}

QCoro::Task<> HomeController::onChannelEnd(std::shared_ptr<WebSocketService> service, quint64 turn)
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

QCoro::Task<> HomeController::channelLost(std::shared_ptr<WebSocketService> service, quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    const bool wasUp = service == state().webSocketService;
    if (!wasUp && service != m_connecting)
        co_return; // a channel that is no longer the node's
    if (m_connecting == service)
        m_connecting.reset();
    service->disconnect();
    // A channel that lived a while was a working one: the next try waits the shortest delay. One
    // that ended at once (a server that closes every connection) counts as a failed attempt.
    const bool stable = wasUp && Clock::current().steadyMs() - m_connectedAtMs >= qint64{kStableChannel.count()} * 1000;
    const int attempts = wasUp ? (stable ? 0 : m_attemptsBeforeConnect) : state().reconnectAttempts;
    emitState(state().channelLost().copyWith({.reconnectAttempts = attempts}));
    co_await retry(turn);
}

QCoro::Task<> HomeController::_retryConnection() { co_await retry(m_turn); }

QCoro::Task<> HomeController::retry(quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    if (m_offline) {
        // No attempt is spent while there is no network: the node reconnects when it is back.
        Log::info(QStringLiteral("No network: the job channel is opened again when the network is back"));
        co_return;
    }
    const int attempt = state().reconnectAttempts + 1;
    const int delay = _getRetryDelay(attempt);
    Log::warning(QString::fromLatin1(kRetrying).arg(delay).arg(attempt));
    update({.snackbarMessage = QCoreApplication::translate("Node", kRetrying).arg(delay).arg(attempt), .reconnectAttempts = attempt});
    m_retryTimer = Clock::current().periodic(std::chrono::seconds(delay), [this, turn] {
        m_retryTimer.cancel(); // fires once
        spawn(reconnect(turn));
    });
    co_return;
}

QCoro::Task<> HomeController::reconnect(quint64 turn)
{
    if (!current(turn) || !m_wantOn)
        co_return;
    // The jobs stay: results that finish while the channel is down wait for the next registration.
    closeChannel();
    update({.webSocketService = std::shared_ptr<WebSocketService>(), .wsStatus = RequestStatus::loading});
    co_await openChannel(turn);
}

void HomeController::watchSystem(SystemEvents& events)
{
    m_offline = !events.online();
    m_events = &events;
    connect(&events, &SystemEvents::resumed, this, [this] { onResumed(); });
    connect(&events, &SystemEvents::onlineChanged, this, [this](bool online) { onOnlineChanged(online); });
    connect(&events, &SystemEvents::onBatteryChanged, this, [this] { refreshPause(); });
    connect(&events, &SystemEvents::meteredChanged, this, [this] { refreshPause(); });
    connect(&events, &QObject::destroyed, this, [this] { m_events = nullptr; });
    refreshPause();
}

NodeLimits NodeLimits::fromSettings(const AppSettings& settings)
{
    return {settings.pauseOnBattery(), settings.pauseOnMetered(), settings.maxJobWindows()};
}

void HomeController::setLimits(const NodeLimits& limits)
{
    m_limits = limits;
    m_scrapService.setWindowLimit(limits.maxJobWindows);
    refreshPause();
}

void HomeController::refreshPause()
{
    std::optional<QString> reason;
    if (m_draining)
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the node is stopping"));
    else if (m_events && m_limits.pauseOnBattery && m_events->onBattery())
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "on battery power"));
    else if (m_events && m_limits.pauseOnMetered && m_events->metered())
        reason = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "on a metered connection"));
    if (reason == state().pausedReason)
        return;
    Log::info(reason ? QStringLiteral("The node is paused: ") + *reason : QStringLiteral("The node takes jobs again"));
    // Only this field: a notice that waits to be shown stays.
    changeState([&](HomeState& s) {
        s.pausedReason = reason;
        return true;
    });
}

void HomeController::drain()
{
    m_draining = true;
    refreshPause();
}

void HomeController::onResumed()
{
    // After a sleep the channel may be dead without anyone having said so: a ping tells at once.
    if (const auto service = state().webSocketService; service && service->isConnected()) {
        service->checkNow();
    } else if (m_wantOn && m_retryTimer.isActive() && !m_offline) {
        m_retryTimer.cancel(); // the wait meant for a failing server has no meaning after a sleep
        spawn(reconnect(m_turn));
    }
    spawn(_getUserDataOnce(false)); // the earnings and the chart moved on meanwhile
}

void HomeController::onOnlineChanged(bool online)
{
    if (m_offline == !online)
        return;
    m_offline = !online;
    Log::info(online ? QStringLiteral("The network is back") : QStringLiteral("The network is gone"));
    if (!online) {
        m_retryTimer.cancel(); // the attempt would fail: none is spent until the network is back
        return;
    }
    if (m_wantOn && !state().webSocketService && !m_connecting) {
        m_retryTimer.cancel();
        spawn(reconnect(m_turn));
    } else if (const auto service = state().webSocketService) {
        service->checkNow(); // a channel that seems up may have died with the old network
    }
}

QCoro::Task<> HomeController::signOut()
{
    ++m_turn;
    ++m_session;
    m_wantOn = false;
    m_retryTimer.cancel();
    m_speedReportTimer.cancel();
    m_userDataRefreshTimer.cancel();
    m_speedTestTimer.cancel();
    closeChannel();
    m_scrapService.stopAll();
    dropWaitingResults(QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the user signed out")));
    m_principal.clear();
    m_lastWebView.reset();
    m_lastSpeedTestMs.reset();
    emitState(HomeState{});
    co_return;
}

} // namespace qn
