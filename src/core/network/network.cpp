#include "core/network/network.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/crash_report.h"
#include "core/env/app_env.h"
#include "core/network/proxy_config.h"
#include "core/stack_trace.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <stdexcept>

namespace qn {

QCoro::Task<> HttpInterceptor::onRequest(HttpRequest&) { co_return; }
QCoro::Task<> HttpInterceptor::onResponse(HttpResponse&) { co_return; }
QCoro::Task<> HttpInterceptor::onError(HttpFailure&) { co_return; }

// Identifies the signed-in user on every request and signs the user out on 401.
class Network::SessionInterceptor final : public HttpInterceptor {
public:
    explicit SessionInterceptor(Network& network)
        : m_network(network)
    {
    }

    QCoro::Task<> onRequest(HttpRequest& request) override
    {
        std::optional<QString> principal;
        std::optional<CaughtError> caught;
        try {
            principal = co_await m_network.m_readPrincipal();
        } catch (...) {
            caught = CaughtError::current();
        }
        if (caught) {
            co_await CrashReport::writeCrash(QString::fromLatin1(kStoreFailureMessage), caught->trace);
            if (m_network.m_observer)
                m_network.m_observer->sessionEnded();
            m_network.runSignOut();
            throw HttpFailure(HttpFailureKind::cancel, request, QString::fromLatin1(kStoreFailureMessage));
        }
        if (principal && !request.hasHeader(QStringLiteral("Authorization"))) {
            request.setHeader(QStringLiteral("Authorization"), *principal);
            request.setHeader(QStringLiteral("x-user-principal-id"), *principal);
        }
    }

    QCoro::Task<> onError(HttpFailure& failure) override
    {
        if (failure.response() && failure.response()->statusCode == 401) {
            if (m_network.m_observer)
                m_network.m_observer->sessionEnded();
            failure = HttpFailure(HttpFailureKind::cancel, failure.request(), QString::fromLatin1(kUnauthorizedMessage));
            m_network.runSignOut();
        }
        co_return;
    }

private:
    Network& m_network;
};

Network::Network(PrincipalReader readPrincipal, QString baseUrl)
    : m_readPrincipal(std::move(readPrincipal))
    , m_baseUrl(baseUrl.isEmpty() ? appEnv().baseUrl() : std::move(baseUrl))
{
}

Network::~Network() = default;

QCoro::Task<> Network::initialize()
{
    if (m_client)
        co_return;
    m_client = std::make_unique<QNetworkAccessManager>();
    m_client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    ProxyConfig::route(*m_client);
    if (const RequestLogger& logger = requestLogger())
        m_interceptors.push_back(logger());
    m_interceptors.push_back(std::make_unique<SessionInterceptor>(*this));
    co_return;
}

void Network::abortAll()
{
    // Each abort finishes its call at once, and its waiter may start another: taken one at a time.
    while (!m_pending.isEmpty()) {
        const QPointer<QNetworkReply> reply = m_pending.takeFirst();
        if (reply && reply->isRunning())
            reply->abort();
    }
}

int Network::pendingCalls() const
{
    int count = 0;
    for (const QPointer<QNetworkReply>& reply : m_pending)
        count += reply && reply->isRunning() ? 1 : 0;
    return count;
}

void Network::runSignOut()
{
    // The caller gets its failure at once; the sign-out goes on without it.
    if (m_signOut)
        spawn(m_signOut());
}

QUrl Network::resolve(const QString& path) const { return QUrl(m_baseUrl + path); }

HttpRequest Network::makeRequest(QByteArray method, QUrl url) const
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.setHeader(QStringLiteral("user-agent"), QString::fromLatin1(kUserAgent));
    return request;
}

QCoro::Task<HttpResponse> Network::get(QString path, nlohmann::ordered_json query)
{
    QUrl url = resolve(path);
    if (query.is_object() && !query.empty()) {
        QUrlQuery q(url);
        for (const auto& [key, value] : query.items())
            q.addQueryItem(QString::fromStdString(key),
                           QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()));
        url.setQuery(q);
    }
    co_return co_await send(makeRequest("GET", url));
}

QCoro::Task<HttpResponse> Network::post(QString path, nlohmann::ordered_json body)
{
    HttpRequest request = makeRequest("POST", resolve(path));
    request.body = std::move(body);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> Network::getBytes(QString path)
{
    HttpRequest request = makeRequest("GET", resolve(path));
    request.rawBytes = true;
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> Network::twitterGet(QUrl url, std::vector<std::pair<QString, QString>> headers)
{
    HttpRequest request = makeRequest("GET", std::move(url));
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> Network::twitterPost(QUrl url, std::vector<std::pair<QString, QString>> headers)
{
    HttpRequest request = makeRequest("POST", std::move(url));
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> Network::send(HttpRequest request)
{
    if (!m_client)
        throw std::logic_error("Network used before initialize()");
    for (const auto& interceptor : m_interceptors)
        co_await interceptor->onRequest(request);

    std::optional<HttpFailure> failure;
    std::optional<HttpResponse> response;
    const std::shared_ptr<HttpObserver> observer = m_observer;
    if (observer)
        observer->requestStarted(request);
    try {
        response = co_await perform(request);
    } catch (const HttpFailure& f) {
        failure = f;
    }
    if (observer)
        observer->requestEnded(request, response ? response->statusCode : (failure && failure->response() ? failure->response()->statusCode : 0));
    if (failure) {
        for (const auto& interceptor : m_interceptors)
            co_await interceptor->onError(*failure);
        throw *failure;
    }
    for (const auto& interceptor : m_interceptors)
        co_await interceptor->onResponse(*response);
    co_return std::move(*response);
}

namespace {

struct Pending {
    QPointer<QNetworkReply> reply;
    bool connected = false;
    bool finished = false;
    bool timedOut = false;
    // Something of the call moved since the last look (sent, headers or body arrived).
    bool moved = false;
    bool silent = false;
};

bool isJson(const QByteArray& contentType)
{
    const QByteArray type = contentType.toLower();
    return type.contains("application/json") || type.contains("+json") || type.contains("text/json");
}

} // namespace

nlohmann::ordered_json Network::decodeBody(const QByteArray& bytes, const QByteArray& contentType)
{
    if (bytes.isEmpty())
        return nullptr;
    if (isJson(contentType)) {
        nlohmann::ordered_json data = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        // A body that claims JSON and is not stays text: the reader that expected an object
        // reports the wrong shape.
        if (!data.is_discarded())
            return data;
    }
    return QString::fromUtf8(bytes).toStdString();
}

QCoro::Task<HttpResponse> Network::perform(HttpRequest request)
{
    // The client asks the proxy rules itself; asked here too, a proxy that cannot be used fails
    // the call with its reason, and the connection probe below knows where the call goes.
    const ProxyRoute route = ProxyConfig::current().routeFor(request.url);
    if (route.kind == ProxyRoute::Kind::unusable)
        throw HttpFailure(HttpFailureKind::connectionError, request, QStringLiteral("The proxy setting cannot be used: ") + route.problem);
    QNetworkRequest qrequest(request.url);
    for (const auto& [name, value] : request.headers)
        qrequest.setRawHeader(name.toUtf8(), value.toUtf8());
    QByteArray payload;
    if (request.body) {
        payload = QByteArray::fromStdString(request.body->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        if (!request.hasHeader(QStringLiteral("content-type")))
            qrequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    }
    QNetworkReply* reply = m_client->sendCustomRequest(qrequest, request.method, payload);
    m_pending.removeAll(nullptr);
    m_pending.append(reply);

    // The connection phase is limited; after it, a slow answer is waited for as long as something of
    // it keeps arriving. An answer that never comes must end too: the platform's client keeps six
    // connections per server, so six unanswered calls would hold up every later call for good.
    auto pending = std::make_shared<Pending>();
    pending->reply = reply;
    const auto markConnected = [pending] { pending->connected = pending->moved = true; };
    const auto markMoved = [pending] { pending->moved = true; };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, markConnected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, markConnected);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, markConnected);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, markMoved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, markMoved);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, markMoved);
    if (request.url.scheme() == QLatin1String("http")) {
        // Over plain HTTP this Qt reports nothing between starting to connect and the answer, so a
        // probe connection to the same address tells when the server accepts connections: the
        // proxy's, when a proxy carries the call (the probe never goes where the call does not).
        auto* probe = new QTcpSocket(reply);
        probe->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(probe, &QTcpSocket::connected, reply, [pending, probe] {
            pending->connected = true;
            probe->abort();
        });
        if (route.viaProxy())
            probe->connectToHost(route.host, route.port);
        else
            probe->connectToHost(request.url.host(), static_cast<quint16>(request.url.port(80)));
    }
    spawn([](std::shared_ptr<Pending> p) -> QCoro::Task<> {
        co_await Clock::current().sleep(kConnectTimeout);
        if (p->finished || !p->reply)
            co_return;
        if (!p->connected) {
            p->timedOut = true;
            p->reply->abort();
            co_return;
        }
        for (;;) {
            p->moved = false;
            co_await Clock::current().sleep(kSilenceTimeout);
            if (p->finished || !p->reply)
                co_return;
            if (!p->moved) {
                p->silent = true;
                p->reply->abort();
                co_return;
            }
        }
    }(pending));

    co_await qCoro(reply).waitForFinished();
    m_pending.removeAll(reply);
    pending->finished = true;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });

    if (pending->timedOut)
        throw HttpFailure(HttpFailureKind::connectionTimeout, request,
                          QStringLiteral("The connection took longer than %1 seconds").arg(kConnectTimeout.count()));
    if (pending->silent)
        throw HttpFailure(HttpFailureKind::receiveTimeout, request,
                          QStringLiteral("Nothing of the answer arrived for %1 seconds").arg(kSilenceTimeout.count()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const bool cancelled = reply->error() == QNetworkReply::OperationCanceledError;
        throw HttpFailure(cancelled ? HttpFailureKind::cancel : HttpFailureKind::connectionError, request, reply->errorString());
    }

    HttpResponse response;
    response.request = request;
    response.statusCode = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        auto it = std::find_if(response.headers.begin(), response.headers.end(), [&](const auto& h) { return h.first == key; });
        if (it == response.headers.end())
            response.headers.emplace_back(key, QStringList{QString::fromLatin1(value)});
        else
            it->second << QString::fromLatin1(value);
    }
    response.bytes = reply->readAll();
    if (!request.rawBytes)
        response.data = decodeBody(response.bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (response.statusCode < 200 || response.statusCode > 299)
        throw HttpFailure(HttpFailureKind::badResponse, request,
                          QStringLiteral("The request returned an invalid status code of %1").arg(response.statusCode), response);
    co_return response;
}

} // namespace qn
