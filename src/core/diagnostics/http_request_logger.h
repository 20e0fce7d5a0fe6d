#pragma once

#include "core/network/http_interceptor.h"

#include <QString>

namespace qn {

// How much the HTTP request logger writes. The client uses `body`, which writes everything.
enum class HttpLogLevel { none, basic, headers, body };

// The first stage of the HTTP client: writes each request and response to the console (trace) and
// each failed call through Log::error. Never changes or stops a call. Credentials are masked: the
// "Authorization" value, and the "oauth_token"/"oauth_token_secret" values of the X token replies.
class HttpRequestLogger final : public HttpInterceptor {
public:
    static constexpr const char* kMask = "********";

    explicit HttpRequestLogger(HttpLogLevel level = HttpLogLevel::body)
        : m_level(level)
    {
    }

    QCoro::Task<> onRequest(HttpRequest& request) override;
    QCoro::Task<> onResponse(HttpResponse& response) override;
    QCoro::Task<> onError(HttpFailure& failure) override;

    // The texts written by the three stages.
    [[nodiscard]] static QString requestText(const HttpRequest& request);
    [[nodiscard]] static QString responseText(const HttpResponse& response);
    [[nodiscard]] static QString errorText(const HttpFailure& failure);

    [[nodiscard]] static QString stringifyHeaders(const std::vector<std::pair<QString, QString>>& headers);
    [[nodiscard]] static QString stringifyHeaders(const std::vector<std::pair<QString, QStringList>>& headers);

    [[nodiscard]] HttpLogLevel level() const { return m_level; }

private:
    HttpLogLevel m_level;
};

} // namespace qn
