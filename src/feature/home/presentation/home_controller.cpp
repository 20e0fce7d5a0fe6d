// HomeController: switching the node, the job channel connection and message dispatch.
#include "feature/home/presentation/home_controller.h"

#include "app/core/async/spawn.h"
#include "app/core/env/app_env.h"
#include "app/core/logger/file_logger.h"
#include "app/core/logger/log.h"
#include "app/core/network/web_socket_service.h"
#include "app/core/stack_trace.h"
#include "feature/app/data/auth_local_data_source.h"

#include <QUrl>

#include <algorithm>

namespace qn {

using namespace std::chrono_literals;

HomeController::HomeController(HomeRepository& repository, ScrapService& scrapService, AuthLocalDataSource& authLocal, QString wsUrl)
    : BaseController(HomeState{})
    , m_repository(repository)
    , m_scrapService(scrapService)
    , m_authLocal(authLocal)
    , m_wsUrl(wsUrl.isEmpty() ? appEnv().wsUrl() : std::move(wsUrl))
{
}

HomeController::~HomeController()
{
    if (state().webSocketService)
        state().webSocketService->disconnect();
}

QString HomeController::principalId() const
{
    return state().userDataEntity ? state().userDataEntity->userPrincipalId : QString();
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

QCoro::Task<> HomeController::setActive(bool active, std::shared_ptr<EmbeddedWebView> webView)
{
    QString failure;
    QString trace;
    try {
        m_speedReportTimer.cancel();
        m_retryTimer.cancel();
        if (state().webSocketService)
            state().webSocketService->disconnect();
        emitState(state().setOff());
        if (active) {
            m_lastWebView = webView;
            update({.webViewController = webView, .wsStatus = RequestStatus::loading});
            co_await connectWebSocket();
            _startUserDataAutoRefresh();
            m_speedReportTimer = Clock::current().periodic(60s, [this] { spawn(sendSpeedTestMessage()); });
        } else {
            update({.reconnectAttempts = 0});
        }
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty()) {
        Log::error(QStringLiteral("Error in setActive: ") + failure, trace);
        emitState(state().setOff());
    }
}

QCoro::Task<> HomeController::connectWebSocket()
{
    auto service = std::make_shared<WebSocketService>();
    QString failure;
    QString trace;
    try {
        const QUrl address(m_wsUrl + QStringLiteral("?principalId=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Bearer ") + principalId())));
        co_await service->connect(address);
        const std::optional<TwitterEntity> twitter = co_await m_authLocal.getTwitterSession();
        Json registration = Json::object();
        registration["principal_id"] = principalId().toStdString();
        if (twitter)
            registration["twitter_id"] = twitter->userName.toStdString();
        service->send(QString::fromStdString(registration.dump()));
        subscribe(service);
        co_await FileLogger::logWebsocket(QStringLiteral("WebSocket connected successfully"));
        update({.isActive = true, .reconnectAttempts = 0, .webSocketService = service, .wsStatus = RequestStatus::success});
        co_await checkSpeedTest();
        co_await sendSpeedTestMessage();
    } catch (const std::exception& e) {
        failure = exceptionText(e);
        trace = currentStackTrace();
    }
    if (!failure.isEmpty()) {
        co_await FileLogger::logWebsocket(QStringLiteral("connectWebSocket error ") + failure, QStringLiteral("ERROR"));
        Log::error(QStringLiteral("connectWebSocket error ") + failure, trace);
        if (service->isConnected() && state().webSocketService != service)
            service->disconnect(); // the new service is dropped
        co_await _retryConnection();
    }
}

void HomeController::subscribe(const std::shared_ptr<WebSocketService>& service)
{
    WebSocketStream* stream = service->stream();
    if (!stream)
        return;
    connect(stream, &WebSocketStream::message, this, [this](const QString& frame) { spawn(onFrame(frame)); });
    connect(stream, &WebSocketStream::error, this, [this](const QString& error) { spawn(onChannelError(error)); });
    std::weak_ptr<WebSocketService> weak = service;
    connect(stream, &WebSocketStream::done, this, [this, weak] {
        if (auto s = weak.lock())
            spawn(onChannelEnd(s));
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
    }
    const auto function = message.find("function");
    const bool isText = function != message.end() && function->is_string();
    if (isText && function->get<std::string>() == "TWITTER_SCRAPE")
        co_await handleJobMessage(message);
    if (isText && function->get<std::string>() == "JobComplete")
        co_await handleJobComplete(message);
}

QCoro::Task<> HomeController::onChannelError(QString error)
{
    co_await FileLogger::logWebsocket(QStringLiteral("WebSocket Error: ") + error, QStringLiteral("ERROR"));
    Log::error(QStringLiteral("WebSocket Error: ") + error);
    if (state().webSocketService)
        state().webSocketService->disconnect();
    emitState(state().setOff());
    co_await _retryConnection();
}

QCoro::Task<> HomeController::onChannelEnd(std::shared_ptr<WebSocketService> service)
{
    if (service->manuallyClosed()) {
        co_await FileLogger::logWebsocket(QStringLiteral("WebSocket connection closed"));
        Log::info(QStringLiteral("WebSocket connection closed"));
        co_return;
    }
    const QString text = QStringLiteral("WebSocket connection closed unexpectedly. Trying to reconnect...");
    co_await FileLogger::logWebsocket(text, QStringLiteral("WARNING"));
    Log::warning(text);
    co_await Clock::current().sleep(5s);
    co_await setActive(true, m_lastWebView);
}

QCoro::Task<> HomeController::_retryConnection()
{
    const int attempt = state().reconnectAttempts + 1;
    const int delay = _getRetryDelay(attempt);
    const QString text = QStringLiteral("Retrying WebSocket connection in %1 seconds... (attempt %2)").arg(delay).arg(attempt);
    Log::warning(text);
    update({.snackbarMessage = text, .reconnectAttempts = attempt});
    m_retryTimer = Clock::current().periodic(std::chrono::seconds(delay), [this] { spawn(setActive(true, m_lastWebView)); });
    co_return;
}

} // namespace qn
