#pragma once

#include "core/network/http_interceptor.h"
#include "core/network/http_types.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace qn {

// What the HTTP client tells the rest of the application about its calls. The composition root
// wires it to the screens (the loading overlay goes when a call ends the session); the client
// itself knows no screen.
class HttpObserver {
public:
    virtual ~HttpObserver() = default;
    virtual void requestStarted(const HttpRequest& request) { (void)request; }
    // `statusCode`: the answer's status, or 0 when none came.
    virtual void requestEnded(const HttpRequest& request, int statusCode)
    {
        (void)request;
        (void)statusCode;
    }
    // A call ended the session (a 401, or a secure store that cannot be read): the sign-out follows.
    virtual void sessionEnded() {}
};

// The application's one HTTP client: the backend's base URL, a fixed user-agent, a 30-second limit
// on the connection phase, JSON bodies, and the interceptor chain (request logger, then the session
// stage that adds the principal headers and signs the user out on 401).
class Network {
public:
    static constexpr std::chrono::seconds kConnectTimeout{30};
    // After the connection phase, an answer is waited for as long as something of it keeps
    // arriving; a call of which nothing at all arrives for this long fails.
    static constexpr std::chrono::seconds kSilenceTimeout{60};
    static constexpr const char* kUserAgent = "quenlo-http/4.0.6";
    static constexpr const char* kStoreFailureMessage = "Failed to read principalId from secure storage";
    static constexpr const char* kUnauthorizedMessage = "Your session has ended. Please sign in again.";

    using SignOut = std::function<QCoro::Task<>()>;
    // Reads the signed-in user's principal, none when nobody is signed in; throws when the store
    // that keeps it cannot be read. Given by whoever makes the client: the store is above it.
    using PrincipalReader = std::function<QCoro::Task<std::optional<QString>>()>;

    // `baseUrl`: the REST API's base (the environment's baseUrl unless given).
    explicit Network(PrincipalReader readPrincipal, QString baseUrl = {});
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Builds the client; performs no input or output.
    QCoro::Task<> initialize();

    // The sign-out run on a 401 and when the secure store cannot be read.
    void setSignOut(SignOut signOut) { m_signOut = std::move(signOut); }
    // Who hears of the calls (none by default).
    void setObserver(std::shared_ptr<HttpObserver> observer) { m_observer = std::move(observer); }

    // What makes the first interceptor of every client: the HTTP request logger, which sets itself
    // here when the library loads (it sits above the HTTP client).
    using RequestLogger = std::function<std::unique_ptr<HttpInterceptor>()>;
    static void setRequestLogger(RequestLogger logger) { requestLogger() = std::move(logger); }

    [[nodiscard]] QCoro::Task<HttpResponse> get(QString path, nlohmann::ordered_json query = nlohmann::ordered_json::object());
    [[nodiscard]] QCoro::Task<HttpResponse> post(QString path, nlohmann::ordered_json body);
    [[nodiscard]] QCoro::Task<HttpResponse> getBytes(QString path);
    [[nodiscard]] QCoro::Task<HttpResponse> twitterGet(QUrl url, std::vector<std::pair<QString, QString>> headers);
    [[nodiscard]] QCoro::Task<HttpResponse> twitterPost(QUrl url, std::vector<std::pair<QString, QString>> headers);

    // Any request through the whole chain. Throws HttpFailure.
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request);

    // Aborts every call still waiting for its answer (each fails as cancelled): the way out of the
    // process, whose calls must not outlive the application object in the client's threads.
    void abortAll();
    // Calls waiting for their answer now.
    [[nodiscard]] int pendingCalls() const;

    [[nodiscard]] const QString& baseUrl() const { return m_baseUrl; }

    // A response body as the readers get it: JSON when the content type says so and the bytes parse,
    // else the bytes as UTF-8 text; null when empty. Never throws.
    [[nodiscard]] static nlohmann::ordered_json decodeBody(const QByteArray& bytes, const QByteArray& contentType);

private:
    class SessionInterceptor;

    static RequestLogger& requestLogger()
    {
        static RequestLogger logger;
        return logger;
    }

    [[nodiscard]] HttpRequest makeRequest(QByteArray method, QUrl url) const;
    [[nodiscard]] QUrl resolve(const QString& path) const;
    [[nodiscard]] QCoro::Task<HttpResponse> perform(HttpRequest request);
    void runSignOut();

    PrincipalReader m_readPrincipal;
    QString m_baseUrl;
    SignOut m_signOut;
    std::shared_ptr<HttpObserver> m_observer;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QList<QPointer<QNetworkReply>> m_pending; // the calls waiting for their answer
    std::vector<std::unique_ptr<HttpInterceptor>> m_interceptors;
};

} // namespace qn
