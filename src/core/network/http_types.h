#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qn {

// One HTTP call as the interceptors and the caller see it.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // In the order set; names compare case-insensitively.
    std::vector<std::pair<QString, QString>> headers;
    // Sent as JSON when present.
    std::optional<nlohmann::ordered_json> body;
    // The response body is kept as raw bytes, not decoded.
    bool rawBytes = false;

    [[nodiscard]] bool hasHeader(const QString& name) const;
    [[nodiscard]] std::optional<QString> header(const QString& name) const;
    void setHeader(const QString& name, const QString& value);
};

struct HttpResponse {
    HttpRequest request;
    int statusCode = 0;
    std::vector<std::pair<QString, QStringList>> headers;
    // The decoded body: JSON when the server said so, else the body's text (null when empty).
    // Empty for a raw byte body.
    nlohmann::ordered_json data;
    QByteArray bytes;
};

enum class HttpFailureKind { connectionTimeout, receiveTimeout, badResponse, cancel, connectionError, unknown };

// A failed call: no connection, the connection phase timed out, cancelled, or a status outside
// 200–299 (then `response` holds what arrived).
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, HttpRequest request, QString message, std::optional<HttpResponse> response = std::nullopt);

    [[nodiscard]] HttpFailureKind kind() const { return m_kind; }
    [[nodiscard]] const HttpRequest& request() const { return m_request; }
    [[nodiscard]] const std::optional<HttpResponse>& response() const { return m_response; }
    [[nodiscard]] const QString& message() const { return m_message; }
    // "HttpFailure [bad response]: <message>"
    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }

private:
    HttpFailureKind m_kind;
    HttpRequest m_request;
    QString m_message;
    std::optional<HttpResponse> m_response;
    std::string m_text;
};

} // namespace qn
